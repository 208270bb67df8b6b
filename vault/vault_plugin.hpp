#pragma once

#include "webhost/plugin.hpp"

namespace qb::vault {

webhost::Plugin make_vault_plugin();

}  // namespace qb::vault
