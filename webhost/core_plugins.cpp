#include "webhost/core_plugins.hpp"

#include <algorithm>

#include "webhost/application.hpp"
#include "webhost/manifest.hpp"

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
    } else if (command == "framework_version") {
        call.resolve(Json(std::string(k_framework_version)));
    } else if (command == "bundle_type") {
        // The program does not know which package format installed it.
        call.resolve(Json(nullptr));
    } else if (command == "supports_multiple_windows") {
        // The host opens the windows of its configuration once and offers no way to open more.
        call.resolve(Json(false));
    } else {
        return false;
    }
    return true;
}

const WindowConfig* window_config(const App& app, std::string_view label) {
    for (const WindowConfig& config : app.context().windows) {
        if (config.label == label) {
            return &config;
        }
    }
    return nullptr;
}

// Sizes and positions are physical pixels, as {width, height} and {x, y}.
Json window_state_answer(std::string_view command, const WindowState& state) {
    const platform::WindowGeometry& shape = state.geometry;
    if (command == "inner_size") {
        return Json{{"width", shape.inner_width}, {"height", shape.inner_height}};
    }
    if (command == "outer_size") {
        return Json{{"width", shape.outer_width}, {"height", shape.outer_height}};
    }
    if (command == "inner_position") {
        return Json{{"x", shape.inner_x}, {"y", shape.inner_y}};
    }
    if (command == "outer_position") {
        return Json{{"x", shape.outer_x}, {"y", shape.outer_y}};
    }
    if (command == "scale_factor") {
        return Json(shape.scale_factor);
    }
    if (command == "is_maximized") {
        return Json(shape.maximized);
    }
    if (command == "is_fullscreen") {
        return Json(shape.fullscreen);
    }
    if (command == "is_visible") {
        return Json(state.visible);
    }
    if (command == "is_focused") {
        return Json(state.focused);
    }
    return Json(state.minimized);
}

// Read-only queries of the calling window's state; nothing here changes a window.
bool handle_window_command(App& app, Call& call) {
    const std::string_view command = call.command();
    if (command == "get_all_windows") {
        Json labels = Json::array();
        for (const WindowConfig& config : app.context().windows) {
            if (app.window(config.label)) {
                labels.push_back(config.label);
            }
        }
        call.resolve(labels);
        return true;
    }
    static constexpr std::string_view k_queries[] = {
        "is_visible",     "is_focused",     "is_minimized",     "is_maximized", "is_fullscreen",
        "title",          "is_resizable",   "is_decorated",     "is_closable",  "is_maximizable",
        "is_minimizable", "is_enabled",     "is_always_on_top", "inner_size",   "outer_size",
        "inner_position", "outer_position", "scale_factor"};
    if (std::find(std::begin(k_queries), std::end(k_queries), command) == std::end(k_queries)) {
        return false;
    }
    const std::shared_ptr<Window>& window = call.window();
    const WindowConfig* config = window ? window_config(app, window->label()) : nullptr;
    if (config == nullptr) {
        call.reject_text("command " + call.name() + " needs a calling window");
        return true;
    }
    // What the window was configured with: it never changes at run time.
    if (command == "title") {
        call.resolve(Json(config->title));
    } else if (command == "is_resizable") {
        call.resolve(Json(config->resizable));
    } else if (command == "is_decorated" || command == "is_closable" || command == "is_maximizable"
               || command == "is_minimizable" || command == "is_enabled") {
        call.resolve(Json(true));
    } else if (command == "is_always_on_top") {
        call.resolve(Json(false));
    } else {
        call.resolve(window_state_answer(command, window->state()));
    }
    return true;
}

}  // namespace

std::map<std::string, Plugin> make_core_plugins() {
    std::map<std::string, Plugin> plugins;
    plugins["app"] = Plugin{"app", std::nullopt, nullptr, handle_app_command};
    plugins["window"] = Plugin{"window", std::nullopt, nullptr, handle_window_command};
    return plugins;
}

std::map<std::string, PermissionManifest> core_permission_manifests() {
    std::map<std::string, PermissionManifest> manifests;
    manifests["app"] = command_manifest(
        {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
         "supports_multiple_windows", "version", "framework_version"},
        DefaultSet::AllowAll);
    manifests["event"] =
        command_manifest({"emit", "emit_to", "listen", "unlisten"}, DefaultSet::AllowAll);
    manifests["image"] =
        command_manifest({"from_bytes", "from_path", "new", "rgba", "size"}, DefaultSet::AllowAll);
    manifests["menu"] = command_manifest({"append",
                                          "create_default",
                                          "get",
                                          "insert",
                                          "is_checked",
                                          "is_enabled",
                                          "items",
                                          "new",
                                          "popup",
                                          "prepend",
                                          "remove",
                                          "remove_at",
                                          "set_accelerator",
                                          "set_as_app_menu",
                                          "set_as_help_menu_for_nsapp",
                                          "set_as_window_menu",
                                          "set_as_windows_menu_for_nsapp",
                                          "set_checked",
                                          "set_enabled",
                                          "set_icon",
                                          "set_text",
                                          "text"},
                                         DefaultSet::AllowAll);
    manifests["path"] = command_manifest({"basename", "dirname", "extname", "is_absolute", "join",
                                          "normalize", "resolve", "resolve_directory"},
                                         DefaultSet::AllowAll);
    manifests["resources"] = command_manifest({"close"}, DefaultSet::AllowAll);
    manifests["tray"] =
        command_manifest({"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                          "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                          "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"},
                         DefaultSet::AllowAll);
    manifests["webview"] = command_manifest(
        {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"},
        DefaultSet::AllowAll);
    manifests["window"] = command_manifest(
        {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
         "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
         "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
         "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
         "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
         "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
         "scale_factor",       "scene_identifier",   "theme",           "title"},
        DefaultSet::AllowAll);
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
