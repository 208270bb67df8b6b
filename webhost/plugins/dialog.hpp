#pragma once

#include "webhost/plugin.hpp"

namespace qb::webhost {

Plugin make_dialog_plugin();

}  // namespace qb::webhost
