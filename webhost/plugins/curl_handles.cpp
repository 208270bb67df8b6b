#include "webhost/plugins/curl_handles.hpp"

#include <mutex>

namespace qb::webhost::curl {

bool global_init() {
    static std::once_flag once;
    static bool started = false;
    std::call_once(once, [] { started = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; });
    return started;
}

}  // namespace qb::webhost::curl
