#pragma once

#include "webhost/plugin.hpp"

namespace qb::push {

webhost::Plugin make_push_plugin();

}  // namespace qb::push
