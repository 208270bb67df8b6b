#include "webhost/application.hpp"

namespace qb::webhost {

std::string bridge_script(std::string_view invoke_key) {
    // The key and the fetch function are captured before any page script runs, so a page
    // script can neither read the key nor intercept a call by replacing fetch.
    std::string script = R"JS((function () {
  "use strict";
  if (window.__QB_HOST__) return;
  var key = ")JS";
    script += invoke_key;
    script += R"JS(";
  var send = window.fetch.bind(window);
  var isBytes = function (value) {
    return value instanceof ArrayBuffer || ArrayBuffer.isView(value);
  };
  var invoke = function (cmd, args) {
    var bytes = isBytes(args);
    var body = bytes ? args : JSON.stringify(args === undefined ? {} : args);
    return send("ipc://localhost/" + encodeURIComponent(String(cmd)), {
      method: "POST",
      body: body,
      headers: {
        "Content-Type": bytes ? "application/octet-stream" : "application/json",
        "Qb-Invoke-Key": key
      }
    }).then(function (response) {
      var type = response.headers.get("Content-Type") || "";
      var read = type.indexOf("application/octet-stream") === 0
        ? response.arrayBuffer()
        : response.text().then(function (text) { return text === "" ? null : JSON.parse(text); });
      return read.then(function (value) {
        if (response.ok) return value;
        throw value;
      });
    });
  };
  Object.defineProperty(window, "__QB_HOST__", {
    value: Object.freeze({ invoke: invoke }),
    writable: false,
    configurable: false,
    enumerable: false
  });
})();
)JS";
    return script;
}

}  // namespace qb::webhost
