// The `http` plugin: the page's only way to the school service (see http_bridge.hpp).
#pragma once

#include "webhost/plugin.hpp"
#include "webhost/plugins/http_bridge.hpp"

namespace qb::webhost {

// With the default settings (and, in a test build, its compiled-in certificate authority).
Plugin make_http_plugin();
Plugin make_http_plugin(HttpSettings settings);

// The certificate authority that a test build compiles in; empty in the shipped build.
std::string_view compiled_in_test_ca();

}  // namespace qb::webhost
