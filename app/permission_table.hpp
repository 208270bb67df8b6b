// The compiled-in permission table of the window "main": the allowed plugin commands, their
// URL scopes built from the service host, and the plugins' permission manifests.
#pragma once

#include "webhost/permissions.hpp"

namespace qb::app {

webhost::PermissionTable make_permission_table();

}  // namespace qb::app
