/*
 * Hands a URL to GIO's default handler for its scheme and turns a refused launch into a failure
 * that carries GIO's reason.
 */
#include <gio/gio.h>

#include "platform/gobject_ptr.hpp"
#include "platform/link_opener.hpp"

namespace qb::platform {
namespace {

class GioLinkOpener final : public LinkOpener {
  public:
    Result<void> open(const std::string& url) override {
        GError* raw = nullptr;
        const bool launched =
            g_app_info_launch_default_for_uri(url.c_str(), nullptr, &raw) != FALSE;
        // A failed launch leaves an allocated error behind; wrapping it before the branch covers
        // both returns.
        const GErrorPtr error(raw);
        if (launched) {
            return {};
        }
        std::string message = "the link could not be opened";
        if (error) {
            message += ": ";
            message += error->message;
        }
        return fail(std::move(message));
    }
};

}  // namespace

std::shared_ptr<LinkOpener> make_desktop_link_opener() {
    return std::make_shared<GioLinkOpener>();
}

}  // namespace qb::platform
