#include "app/native_dispatch.hpp"

namespace qb::app {

bool dispatch_native_command(webhost::App& /*app*/, webhost::Call& /*call*/) {
    return false;
}

}  // namespace qb::app
