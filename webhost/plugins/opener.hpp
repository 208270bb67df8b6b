#pragma once

#include "webhost/plugin.hpp"

namespace qb::webhost {

Plugin make_opener_plugin();

}  // namespace qb::webhost
