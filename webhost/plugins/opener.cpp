#include "webhost/plugins/opener.hpp"

#include "webhost/application.hpp"
#include "webhost/args.hpp"
#include "webhost/manifest.hpp"
#include "webhost/plugins/url_scope.hpp"

namespace qb::webhost {
namespace {

// A primary click (no meta or alt key) that nothing has handled yet, on a link with an address
// that opens a new browsing context (or is clicked with ctrl or shift), to an http, https,
// mailto or tel address, goes to the system's handler instead of the web view.
constexpr std::string_view k_click_interceptor = R"JS((function () {
  "use strict";
  var host = window.__QB_HOST__;
  if (!host) return;
  var schemes = ["http:", "https:", "mailto:", "tel:"];
  var nearestLink = function (event) {
    var path = typeof event.composedPath === "function" ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      if (path[i] instanceof HTMLAnchorElement) return path[i];
    }
    return null;
  };
  window.addEventListener("click", function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = nearestLink(event);
    if (!link || !link.href) return;
    var newContext = String(link.target).toLowerCase() === "_blank";
    if (!newContext && !event.ctrlKey && !event.shiftKey) return;
    var url;
    try { url = new URL(link.href); } catch (e) { return; }
    if (schemes.indexOf(url.protocol) < 0) return;
    event.preventDefault();
    host.invoke("plugin:opener|open_url", { url: url.href }).catch(function () {});
  });
})();
)JS";

bool open_url(const std::shared_ptr<platform::LinkOpener>& opener, App& app, Call& call) {
    auto args = call.args();
    if (!args) {
        return reject_plugin_call(call, args.error().message);
    }
    auto url = arg_string(**args, call.command(), "url");
    if (!url) {
        return reject_plugin_call(call, url.error().message);
    }
    // Choosing the program that opens the URL is not offered to the page.
    if (const auto with = (*args)->find("with"); with != (*args)->end() && !with->is_null()) {
        return reject_plugin_call(
            call, argument_error(call.command(), "with", "choosing the program is not supported"));
    }
    auto checked = parse_checked_url(*url);
    if (!checked || !scope_allows(call.scopes(), *checked)) {
        return reject_plugin_call(call, k_url_not_in_scope);
    }
    auto shared = std::make_shared<Call>(std::move(call));
    app.runtime().spawn([opener, shared, text = checked->text] {
        if (auto opened = opener->open(text); !opened) {
            shared->reject_text(opened.error().message);
        } else {
            shared->resolve(Json(nullptr));
        }
    });
    return true;
}

}  // namespace

Plugin make_opener_plugin() {
    return make_opener_plugin(platform::make_desktop_link_opener());
}

Plugin make_opener_plugin(std::shared_ptr<platform::LinkOpener> opener) {
    CommandHandler handler = [opener = std::move(opener)](App& app, Call& call) {
        if (call.command() == "open_url") {
            return open_url(opener, app, call);
        }
        return false;
    };
    return Plugin{"opener", std::string(k_click_interceptor), nullptr, std::move(handler)};
}

std::string_view opener_page_script() {
    return k_click_interceptor;
}

PermissionManifest opener_permission_manifest() {
    return command_manifest({"open_url"}, DefaultSet::AllowAll);
}

}  // namespace qb::webhost
