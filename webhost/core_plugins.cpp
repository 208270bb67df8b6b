#include "webhost/core_plugins.hpp"

#include <array>

#include "webhost/application.hpp"
#include "webhost/command_table.hpp"

namespace qb::webhost {
namespace {

// Every core plugin's row answers with the call alone; a plugin with no rows that answer has
// only names (its commands are granted and answered "not found").
using CoreCommand = CommandRow<void (*)(App&, Call&)>;

template <Json (*answer)(const PackageInfo&)>
void answer_package(App& app, Call& call) {
    call.resolve(answer(app.package()));
}

Json package_identifier(const PackageInfo& package) {
    return Json(package.identifier);
}

Json package_name(const PackageInfo& package) {
    return Json(package.product_name);
}

Json package_version(const PackageInfo& package) {
    return Json(package.version.text());
}

Json framework_version(const PackageInfo& /*package*/) {
    return Json(std::string(k_framework_version));
}

// The program does not know which package format installed it.
Json no_bundle_type(const PackageInfo& /*package*/) {
    return Json(nullptr);
}

// The host opens the windows of its configuration once and offers no way to open more.
Json one_window_set(const PackageInfo& /*package*/) {
    return Json(false);
}

constexpr auto k_app_commands = std::to_array<CoreCommand>({
    {"identifier", answer_package<package_identifier>},
    {"name", answer_package<package_name>},
    {"version", answer_package<package_version>},
    {"framework_version", answer_package<framework_version>},
    {"bundle_type", answer_package<no_bundle_type>},
    {"supports_multiple_windows", answer_package<one_window_set>},
    {"register_listener"},
    {"remove_listener"},
});

const WindowConfig* window_config(const App& app, std::string_view label) {
    for (const WindowConfig& config : app.context().windows) {
        if (config.label == label) {
            return &config;
        }
    }
    return nullptr;
}

void answer_all_windows(App& app, Call& call) {
    Json labels = Json::array();
    for (const WindowConfig& config : app.context().windows) {
        if (app.window(config.label)) {
            labels.push_back(config.label);
        }
    }
    call.resolve(labels);
}

// Read-only queries of the calling window's state; nothing here changes a window.
template <Json (*answer)(const WindowConfig&, const Window&)>
void answer_window_query(App& app, Call& call) {
    const std::shared_ptr<Window>& window = call.window();
    const WindowConfig* config = window ? window_config(app, window->label()) : nullptr;
    if (config == nullptr) {
        call.reject_text("command " + call.name() + " needs a calling window");
        return;
    }
    call.resolve(answer(*config, *window));
}

// What the window was configured with: it never changes at run time.
Json configured_title(const WindowConfig& config, const Window& /*window*/) {
    return Json(config.title);
}

Json configured_resizable(const WindowConfig& config, const Window& /*window*/) {
    return Json(config.resizable);
}

Json always_true(const WindowConfig& /*config*/, const Window& /*window*/) {
    return Json(true);
}

Json always_false(const WindowConfig& /*config*/, const Window& /*window*/) {
    return Json(false);
}

// Sizes and positions are physical pixels, as {width, height} and {x, y}.
Json inner_size(const WindowConfig& /*config*/, const Window& window) {
    const platform::WindowGeometry shape = window.state().geometry;
    return Json{{"width", shape.inner_width}, {"height", shape.inner_height}};
}

Json outer_size(const WindowConfig& /*config*/, const Window& window) {
    const platform::WindowGeometry shape = window.state().geometry;
    return Json{{"width", shape.outer_width}, {"height", shape.outer_height}};
}

Json inner_position(const WindowConfig& /*config*/, const Window& window) {
    const platform::WindowGeometry shape = window.state().geometry;
    return Json{{"x", shape.inner_x}, {"y", shape.inner_y}};
}

Json outer_position(const WindowConfig& /*config*/, const Window& window) {
    const platform::WindowGeometry shape = window.state().geometry;
    return Json{{"x", shape.outer_x}, {"y", shape.outer_y}};
}

Json scale_factor(const WindowConfig& /*config*/, const Window& window) {
    return Json(window.state().geometry.scale_factor);
}

Json is_maximized(const WindowConfig& /*config*/, const Window& window) {
    return Json(window.state().geometry.maximized);
}

Json is_fullscreen(const WindowConfig& /*config*/, const Window& window) {
    return Json(window.state().geometry.fullscreen);
}

Json is_visible(const WindowConfig& /*config*/, const Window& window) {
    return Json(window.state().visible);
}

Json is_focused(const WindowConfig& /*config*/, const Window& window) {
    return Json(window.state().focused);
}

Json is_minimized(const WindowConfig& /*config*/, const Window& window) {
    return Json(window.state().minimized);
}

constexpr auto k_window_commands = std::to_array<CoreCommand>({
    {"get_all_windows", answer_all_windows},
    {"is_visible", answer_window_query<is_visible>},
    {"is_focused", answer_window_query<is_focused>},
    {"is_minimized", answer_window_query<is_minimized>},
    {"is_maximized", answer_window_query<is_maximized>},
    {"is_fullscreen", answer_window_query<is_fullscreen>},
    {"title", answer_window_query<configured_title>},
    {"is_resizable", answer_window_query<configured_resizable>},
    {"is_decorated", answer_window_query<always_true>},
    {"is_closable", answer_window_query<always_true>},
    {"is_maximizable", answer_window_query<always_true>},
    {"is_minimizable", answer_window_query<always_true>},
    {"is_enabled", answer_window_query<always_true>},
    {"is_always_on_top", answer_window_query<always_false>},
    {"inner_size", answer_window_query<inner_size>},
    {"outer_size", answer_window_query<outer_size>},
    {"inner_position", answer_window_query<inner_position>},
    {"outer_position", answer_window_query<outer_position>},
    {"scale_factor", answer_window_query<scale_factor>},
    {"activity_name"},
    {"available_monitors"},
    {"current_monitor"},
    {"cursor_position"},
    {"internal_toggle_maximize"},
    {"monitor_from_point"},
    {"primary_monitor"},
    {"scene_identifier"},
    {"theme"},
});

// The core plugins that no code here answers: their commands are only granted.
constexpr auto k_event_commands = std::to_array<CoreCommand>({
    {"emit"},
    {"emit_to"},
    {"listen"},
    {"unlisten"},
});

constexpr auto k_image_commands = std::to_array<CoreCommand>({
    {"from_bytes"},
    {"from_path"},
    {"new"},
    {"rgba"},
    {"size"},
});

constexpr auto k_menu_commands = std::to_array<CoreCommand>({
    {"append"},
    {"create_default"},
    {"get"},
    {"insert"},
    {"is_checked"},
    {"is_enabled"},
    {"items"},
    {"new"},
    {"popup"},
    {"prepend"},
    {"remove"},
    {"remove_at"},
    {"set_accelerator"},
    {"set_as_app_menu"},
    {"set_as_help_menu_for_nsapp"},
    {"set_as_window_menu"},
    {"set_as_windows_menu_for_nsapp"},
    {"set_checked"},
    {"set_enabled"},
    {"set_icon"},
    {"set_text"},
    {"text"},
});

constexpr auto k_path_commands = std::to_array<CoreCommand>({
    {"basename"},
    {"dirname"},
    {"extname"},
    {"is_absolute"},
    {"join"},
    {"normalize"},
    {"resolve"},
    {"resolve_directory"},
});

constexpr auto k_resources_commands = std::to_array<CoreCommand>({
    {"close"},
});

constexpr auto k_tray_commands = std::to_array<CoreCommand>({
    {"get_by_id"},
    {"new"},
    {"remove_by_id"},
    {"set_icon"},
    {"set_icon_as_template"},
    {"set_icon_with_as_template"},
    {"set_menu"},
    {"set_show_menu_on_left_click"},
    {"set_temp_dir_path"},
    {"set_title"},
    {"set_tooltip"},
    {"set_visible"},
});

constexpr auto k_webview_commands = std::to_array<CoreCommand>({
    {"get_all_webviews"},
    {"internal_toggle_devtools"},
    {"webview_position"},
    {"webview_size"},
});

template <const auto& table>
bool handle_from_table(App& app, Call& call) {
    const CoreCommand* row = find_command_row(table, call.command());
    if (row == nullptr || row->answer == nullptr) {
        return false;
    }
    row->answer(app, call);
    return true;
}

}  // namespace

std::map<std::string, Plugin> make_core_plugins() {
    std::map<std::string, Plugin> plugins;
    plugins["app"] = Plugin{"app", std::nullopt, nullptr, handle_from_table<k_app_commands>};
    plugins["window"] =
        Plugin{"window", std::nullopt, nullptr, handle_from_table<k_window_commands>};
    return plugins;
}

std::map<std::string, PermissionManifest> core_permission_manifests() {
    std::map<std::string, PermissionManifest> manifests;
    manifests["app"] = table_manifest(k_app_commands, DefaultSet::AllowAll);
    manifests["event"] = table_manifest(k_event_commands, DefaultSet::AllowAll);
    manifests["image"] = table_manifest(k_image_commands, DefaultSet::AllowAll);
    manifests["menu"] = table_manifest(k_menu_commands, DefaultSet::AllowAll);
    manifests["path"] = table_manifest(k_path_commands, DefaultSet::AllowAll);
    manifests["resources"] = table_manifest(k_resources_commands, DefaultSet::AllowAll);
    manifests["tray"] = table_manifest(k_tray_commands, DefaultSet::AllowAll);
    manifests["webview"] = table_manifest(k_webview_commands, DefaultSet::AllowAll);
    manifests["window"] = table_manifest(k_window_commands, DefaultSet::AllowAll);
    PermissionManifest core;
    std::vector<std::string> union_of_defaults;
    for (const auto& [plugin, manifest] : manifests) {
        union_of_defaults.push_back(plugin + ":default");
    }
    core.default_set = std::move(union_of_defaults);
    manifests["core"] = std::move(core);
    return manifests;
}

}  // namespace qb::webhost
