// The link opener `opener`: `open_url` opens a URL that its scope admits in the desktop's
// default handler, and its page script turns clicks on links that would open a new browsing
// context into `open_url` calls.
#pragma once

#include <memory>
#include <string_view>

#include "platform/link_opener.hpp"
#include "webhost/plugin.hpp"

namespace qb::webhost {

// Opens through the desktop's default handler.
Plugin make_opener_plugin();
Plugin make_opener_plugin(std::shared_ptr<platform::LinkOpener> opener);

// The click interceptor that the plugin injects into the page.
std::string_view opener_page_script();

PermissionManifest opener_permission_manifest();

}  // namespace qb::webhost
