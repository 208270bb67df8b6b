#include "app/permission_table.hpp"

namespace qb::app {

webhost::PermissionTable make_permission_table() {
    webhost::PermissionTable table;
    for (const char* command : {"plugin:app|identifier", "plugin:app|name", "plugin:app|version"}) {
        table.allowed[command] = {
            webhost::CommandGrant{webhost::ExecutionContext::Local, {"main"}, {}, {}}};
    }
    return table;
}

}  // namespace qb::app
