// The framework's own plugins that answer the page: today the application queries ("app").
#pragma once

#include <map>
#include <string>

#include "webhost/plugin.hpp"

namespace qb::webhost {

std::map<std::string, Plugin> make_core_plugins();

}  // namespace qb::webhost
