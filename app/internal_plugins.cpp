/*
 * Builds three plugins that differ in their name and refusal text. Each pairs a setup that does
 * nothing with a handler that passes the call to webhost::reject_plugin_call().
 */
#include "app/internal_plugins.hpp"

namespace qb::app {
namespace {

// Returns success, so these plugins never make startup fail through their setup.
Result<void> setup_nothing(webhost::App& /*app*/) {
    return {};
}

}  // namespace

// The return value is that of reject_plugin_call(), handed on unchanged, as in the two handlers
// below.
bool reject_internal_lan_call(webhost::App& /*app*/, webhost::Call& call) {
    return webhost::reject_plugin_call(call, k_internal_lan_refusal);
}

bool reject_fold_call(webhost::App& /*app*/, webhost::Call& call) {
    return webhost::reject_plugin_call(call, k_fold_refusal);
}

bool reject_internal_export_call(webhost::App& /*app*/, webhost::Call& call) {
    return webhost::reject_plugin_call(call, k_internal_export_refusal);
}

webhost::Plugin make_fold_plugin() {
    return webhost::Plugin{"quillbrook-fold", std::nullopt, setup_nothing, reject_fold_call};
}

webhost::Plugin make_lan_internal_plugin() {
    return webhost::Plugin{"quillbrook-lan-internal", std::nullopt, setup_nothing,
                           reject_internal_lan_call};
}

webhost::Plugin make_file_export_internal_plugin() {
    return webhost::Plugin{"quillbrook-file-export-internal", std::nullopt, setup_nothing,
                           reject_internal_export_call};
}

}  // namespace qb::app
