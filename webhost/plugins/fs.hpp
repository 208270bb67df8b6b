#pragma once

#include "webhost/plugin.hpp"

namespace qb::webhost {

Plugin make_fs_plugin();

}  // namespace qb::webhost
