// The names under which a page's download is saved: the base name of the name the page
// suggested, never hidden and never a path, and numbered alternatives for a name that is taken.
#pragma once

#include <string>
#include <string_view>

namespace qb::platform {

// The name a download is saved under when the suggested one leaves nothing.
inline constexpr std::string_view k_default_download_name = "download";

// The suggested name reduced to a plain file name: its last path component ("/" and "\"
// separate), without leading dots or white space, control characters replaced by "_", at most
// 200 bytes (cut at a character boundary, the extension kept). `k_default_download_name` when
// nothing is left.
std::string download_base_name(std::string_view suggested);

// The candidate names for `name` in order: 0 is the name itself, then "stem (n).ext".
std::string numbered_download_name(std::string_view name, unsigned n);

}  // namespace qb::platform
