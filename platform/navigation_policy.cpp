#include "platform/navigation_policy.hpp"

namespace qb::platform {

bool navigation_allowed(std::string_view uri, std::string_view local_origin_prefix) {
    return !local_origin_prefix.empty() && uri.starts_with(local_origin_prefix);
}

}  // namespace qb::platform
