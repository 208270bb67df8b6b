/*
 * Answers both questions by comparing leading characters, without parsing or normalising the
 * address; an empty prefix refuses everything.
 */
#include "platform/navigation_policy.hpp"

namespace qb::platform {

bool navigation_allowed(std::string_view uri, std::string_view local_origin_prefix) {
    return !local_origin_prefix.empty() && uri.starts_with(local_origin_prefix);
}

bool saved_as_download(std::string_view uri, std::string_view local_origin_prefix) {
    constexpr std::string_view k_blob = "blob:";
    return !local_origin_prefix.empty() && uri.starts_with(k_blob)
           && uri.substr(k_blob.size()).starts_with(local_origin_prefix);
}

}  // namespace qb::platform
