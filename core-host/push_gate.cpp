#include "core-host/push_gate.hpp"

#include <algorithm>

#include "core-host/native_push_plugin.hpp"

namespace qb::push {

bool filter_push_command(webhost::App& app, webhost::Call& call) {
    const std::string_view name = call.command();
    if (std::find(k_push_commands.begin(), k_push_commands.end(), name) != k_push_commands.end()) {
        return dispatch_push_command(app, call);
    }
    return webhost::reject_plugin_call(call, k_unsupported_push_command);
}

}  // namespace qb::push
