// Plugins that the page must not be able to use: each refuses every call with its fixed text.
#pragma once

#include <string_view>

#include "webhost/plugin.hpp"

namespace qb::app {

inline constexpr std::string_view k_internal_lan_refusal =
    "Internal LAN methods are unavailable to WebView commands";
inline constexpr std::string_view k_fold_refusal = "The fold layout bridge has no commands";
inline constexpr std::string_view k_internal_export_refusal =
    "Internal export methods are unavailable to WebView commands";

bool reject_internal_lan_call(webhost::App& app, webhost::Call& call);
bool reject_fold_call(webhost::App& app, webhost::Call& call);
bool reject_internal_export_call(webhost::App& app, webhost::Call& call);

webhost::Plugin make_fold_plugin();
webhost::Plugin make_lan_internal_plugin();
webhost::Plugin make_file_export_internal_plugin();

}  // namespace qb::app
