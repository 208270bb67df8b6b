#include "webhost/application.hpp"

namespace qb::webhost {

std::string bridge_script(std::string_view invoke_key) {
    // The script runs at document start, before any page script. What a call uses (fetch, the
    // response readers, JSON, text helpers) is taken then, and methods are bound to the
    // original Function.prototype.call, so a call looks none of them up on objects that a page
    // can change later. The request's options and headers are objects without a prototype:
    // fetch reads every option it knows from them, and no getter that a page puts on
    // Object.prototype runs with them as its receiver. So a page script cannot read the key.
    // It can still disturb its own calls: awaiting and resolving promises look up what
    // promises and answers inherit, so a page that changes those can hold up or alter the
    // answers it gets itself.
    std::string script = R"JS((function () {
  "use strict";
  if (window.__QB_HOST__) return;
  var key = ")JS";
    script += invoke_key;
    script += R"JS(";
  var uncurry = Function.prototype.bind.bind(Function.prototype.call);
  var getter = function (prototype, name) {
    return uncurry(Object.getOwnPropertyDescriptor(prototype, name).get);
  };
  var fetchIn = uncurry(window.fetch);
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var encode = encodeURIComponent;
  var toText = String;
  var isView = ArrayBuffer.isView;
  var bufferLength = getter(ArrayBuffer.prototype, "byteLength");
  var isOk = getter(Response.prototype, "ok");
  var headersOf = getter(Response.prototype, "headers");
  var headerValue = uncurry(Headers.prototype.get);
  var readText = uncurry(Response.prototype.text);
  var readBytes = uncurry(Response.prototype.arrayBuffer);
  var startsWith = uncurry(String.prototype.startsWith);
  var isBuffer = function (value) {
    try {
      bufferLength(value);
      return true;
    } catch (e) {
      return false;
    }
  };
  var invoke = async function (cmd, args) {
    var bytes = isView(args) || isBuffer(args);
    var body = bytes ? args : stringify(args === undefined ? {} : args);
    var init = {
      __proto__: null,
      method: "POST",
      body: body,
      headers: {
        __proto__: null,
        "Content-Type": bytes ? "application/octet-stream" : "application/json",
        "Qb-Invoke-Key": key
      }
    };
    var response = await fetchIn(window, "ipc://localhost/" + encode(toText(cmd)), init);
    var type = headerValue(headersOf(response), "Content-Type") || "";
    var value;
    if (startsWith(type, "application/octet-stream")) {
      value = await readBytes(response);
    } else {
      var text = await readText(response);
      value = text === "" ? null : parse(text);
    }
    if (isOk(response)) return value;
    throw value;
  };
  Object.defineProperty(window, "__QB_HOST__", {
    __proto__: null,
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
