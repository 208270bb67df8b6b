#include "webhost/plugins/dialog.hpp"

#include "webhost/manifest.hpp"

namespace qb::webhost {
namespace {

// `alert` becomes a `message` call whose refusal the page never sees; `confirm` becomes an
// asynchronous function that answers whatever its `confirm` call answers. `prompt` stays as it is.
constexpr std::string_view k_dialog_script = R"JS((function () {
  "use strict";
  var host = window.__QB_HOST__;
  if (!host) return;
  var text = function (message) { return message === undefined ? "" : String(message); };
  window.alert = function (message) {
    host.invoke("plugin:dialog|message", { message: text(message) }).catch(function () {});
  };
  window.confirm = async function (message) {
    return host.invoke("plugin:dialog|confirm", { message: text(message) });
  };
})();
)JS";

}  // namespace

Plugin make_dialog_plugin() {
    return Plugin{"dialog", std::string(k_dialog_script), nullptr,
                  [](App&, Call&) { return false; }};
}

std::string_view dialog_page_script() {
    return k_dialog_script;
}

PermissionManifest dialog_permission_manifest() {
    return command_manifest({"message", "confirm"}, DefaultSet::None);
}

}  // namespace qb::webhost
