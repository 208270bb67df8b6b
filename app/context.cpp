/*
 * Gathers the constants, the policy text and the generated tables into the one webhost::Context
 * that build_context() returns. Parsing the version comes first and can end the build with an
 * error; after it the fields are filled in independently of one another.
 */
#include "app/context.hpp"

#include "app/desktop/window_icon.hpp"
#include "app/permission_table.hpp"
#include "app/service_host.hpp"
#include "webhost/main_window.hpp"

namespace qb::app {
namespace generated {
const webhost::AssetTable& asset_table();
}  // namespace generated

// The service origin is allowed for images, media and connections, but not for scripts, styles or
// fonts, which fall to the other sources listed.
std::string content_security_policy() {
    const std::string service_origin = std::string("https://") + service_host();
    // The bridge's calls go to the ipc: scheme, so no HTTP origin of the bridge is needed.
    return "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; "
           "img-src 'self' data: blob: "
           + service_origin + "; media-src 'self' blob: " + service_origin
           + "; font-src 'self' data:; connect-src 'self' ipc: " + service_origin
           + "; object-src 'none'; base-uri 'self'; form-action 'self'";
}

const webhost::AssetTable& embedded_assets() {
    return generated::asset_table();
}

Result<webhost::Context> build_context() {
    webhost::Context context;
    // A k_version that does not parse returns its error here, before any window is described.
    QB_TRY_ASSIGN(context.package.version, webhost::parse_semantic_version(k_version));
    context.package.product_name = k_product_name;
    context.package.identifier = k_identifier;
    context.package.package_name = "quillbrook-school";

    webhost::WindowConfig main_window;
    main_window.label = std::string(webhost::k_main_window_label);
    main_window.url = "index.html";
    main_window.title = k_product_name;
    main_window.width = 1080;
    main_window.height = 700;
    main_window.min_width = 800;
    main_window.min_height = 500;
    main_window.zoom_hotkeys = false;
    main_window.incognito = false;
    // The window is moved into the list, so set its fields above this line.
    context.windows.push_back(std::move(main_window));

    context.content_security_policy = content_security_policy();
    context.dev_server = webhost::DevServer{"127.0.0.1", 5176, "/"};
    context.web_build_output = "web/apps/school/dist";
    context.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                            "icons/icon.icns", "icons/icon.ico"};
    context.permissions = make_permission_table();
    context.assets = embedded_assets();
    // When the packed image does not unpack to exactly side * side * 4 bytes this is nullopt, and
    // the context is still built.
    context.icon = window_icon();
    return context;
}

}  // namespace qb::app
