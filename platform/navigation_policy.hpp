// Which navigations a window allows: only to addresses of the application's own origin, so that
// no page of any other origin or scheme (https, data:, file:, blob:, about:) ever runs in it.
#pragma once

#include <string_view>

namespace qb::platform {

// `local_origin_prefix` is the origin with its closing "/" ("app://localhost/"), so that a host
// that merely begins with the same letters does not pass.
bool navigation_allowed(std::string_view uri, std::string_view local_origin_prefix);

// Whether `uri` is one of the application's own blobs: the only address a page's download link
// (an `a` element with a `download` attribute) may save. A navigation to it is still refused.
bool saved_as_download(std::string_view uri, std::string_view local_origin_prefix);

}  // namespace qb::platform
