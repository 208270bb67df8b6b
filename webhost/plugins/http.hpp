#pragma once

#include "webhost/plugin.hpp"

namespace qb::webhost {

Plugin make_http_plugin();

}  // namespace qb::webhost
