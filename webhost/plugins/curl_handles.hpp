// One small owner per libcurl handle, so that every exit path frees it.
#pragma once

#include <curl/curl.h>

#include <cstring>
#include <memory>

#include "base/secure.hpp"

namespace qb::webhost::curl {

struct EasyDeleter {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct MultiDeleter {
    void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct ShareDeleter {
    void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
struct UrlDeleter {
    void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
// Header lists may carry the session token: each line is wiped before the list is freed.
struct SlistDeleter {
    void operator()(curl_slist* list) const {
        for (curl_slist* node = list; node != nullptr; node = node->next) {
            wipe(node->data, std::strlen(node->data));
        }
        curl_slist_free_all(list);
    }
};
// Texts that curl allocated.
struct TextDeleter {
    void operator()(char* text) const { curl_free(text); }
};

using Easy = std::unique_ptr<CURL, EasyDeleter>;
using Multi = std::unique_ptr<CURLM, MultiDeleter>;
using Share = std::unique_ptr<CURLSH, ShareDeleter>;
using Url = std::unique_ptr<CURLU, UrlDeleter>;
using Slist = std::unique_ptr<curl_slist, SlistDeleter>;
using Text = std::unique_ptr<char, TextDeleter>;

// Starts libcurl once per process; later calls report the first outcome.
bool global_init();

}  // namespace qb::webhost::curl
