#include "webhost/plugins/http.hpp"

namespace qb::webhost {

Plugin make_http_plugin() {
    HttpSettings settings;
    settings.extra_ca_pem = std::string(compiled_in_test_ca());
    return make_http_plugin(std::move(settings));
}

Plugin make_http_plugin(HttpSettings settings) {
    // The bridge starts in the plugin's setup step, so a libcurl that cannot start fails the
    // application's build instead of the first request.
    auto bridge = std::make_shared<std::unique_ptr<HttpBridge>>();
    auto shared_settings = std::make_shared<HttpSettings>(std::move(settings));
    SetupStep setup = [bridge, shared_settings](App&) -> Result<void> {
        if (*bridge) {
            return {};
        }
        QB_TRY_ASSIGN(*bridge, HttpBridge::create(*shared_settings));
        return {};
    };
    CommandHandler handler = [bridge](App&, Call& call) {
        if (!*bridge) {
            return reject_plugin_call(call, "the HTTP bridge is not running");
        }
        return (*bridge)->handle(call);
    };
    return Plugin{"http", std::nullopt, std::move(setup), std::move(handler)};
}

}  // namespace qb::webhost
