// Opens a URL in the desktop's default handler for its scheme (the system browser for https).
// The real one asks GIO, which starts the handler directly, never through a shell; the
// recording one keeps what it was asked to open, for tests.
#pragma once

#include <memory>
#include <string>

#include "base/result.hpp"

namespace qb::platform {

class LinkOpener {
  public:
    virtual ~LinkOpener() = default;
    // May block while the handler starts: call it off the main thread.
    virtual Result<void> open(const std::string& url) = 0;
};

std::shared_ptr<LinkOpener> make_desktop_link_opener();

}  // namespace qb::platform
