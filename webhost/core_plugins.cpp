#include "webhost/core_plugins.hpp"

#include "webhost/application.hpp"

namespace qb::webhost {
namespace {

bool handle_app_command(App& app, Call& call) {
    const std::string_view command = call.command();
    const PackageInfo& package = app.package();
    if (command == "identifier") {
        call.resolve(Json(package.identifier));
    } else if (command == "name") {
        call.resolve(Json(package.product_name));
    } else if (command == "version") {
        call.resolve(Json(package.version.text()));
    } else {
        return false;
    }
    return true;
}

}  // namespace

std::map<std::string, Plugin> make_core_plugins() {
    std::map<std::string, Plugin> plugins;
    plugins["app"] = Plugin{"app", std::nullopt, nullptr, handle_app_command};
    return plugins;
}

}  // namespace qb::webhost
