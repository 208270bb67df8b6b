#include <gio/gio.h>

#include "platform/link_opener.hpp"

namespace qb::platform {
namespace {

class GioLinkOpener final : public LinkOpener {
  public:
    Result<void> open(const std::string& url) override {
        GError* error = nullptr;
        if (g_app_info_launch_default_for_uri(url.c_str(), nullptr, &error) != FALSE) {
            return {};
        }
        std::string message = "the link could not be opened";
        if (error != nullptr) {
            message += ": ";
            message += error->message;
            g_error_free(error);
        }
        return fail(std::move(message));
    }
};

}  // namespace

std::shared_ptr<LinkOpener> make_desktop_link_opener() {
    return std::make_shared<GioLinkOpener>();
}

}  // namespace qb::platform
