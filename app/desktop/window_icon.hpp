// The window icon that the executable carries: the program's icon, rendered at build time to raw
// pixels and carried compressed. Nothing when the build embedded no usable image; the window then
// has no icon.
#pragma once

#include <optional>

#include "webhost/context.hpp"

namespace qb::app {

std::optional<webhost::WindowIcon> window_icon();

}  // namespace qb::app
