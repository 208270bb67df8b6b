// The head of an answer as libcurl hands it over, one line at a time: the status line, the
// header fields and the blank line that ends the head. Interim (1xx) heads are dropped, so the
// head that ends is the final one; what comes after it (trailers) is ignored.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "webhost/json.hpp"

namespace qb::webhost {

struct AnswerHead {
    long status = 0;
    std::string status_text;
    // Names in lower case, in the order received; folded lines joined to their field.
    std::vector<std::pair<std::string, std::string>> headers;

    // The first field of this (lower-case) name.
    std::optional<std::string_view> header(std::string_view name) const;
};

class AnswerHeadReader {
  public:
    // Takes one raw line; true once the final head has ended (and for every line after it).
    bool feed(std::string_view raw);
    bool ended() const { return m_ended; }
    const AnswerHead& head() const { return m_head; }
    // For the next hop of a followed redirect.
    void restart();

  private:
    AnswerHead m_head;
    bool m_ended = false;
};

bool is_redirect(long status);

// The length of the body that the page reads, when the head tells it: the Content-Length of an
// answer that is not encoded.
std::optional<std::uint64_t> body_length(const AnswerHead& head);

// The head's fields as the page sees them: never the cookies that the bridge keeps for it, and
// for an answer whose body the bridge decoded, not the encoding and length of the wire bytes.
OrderedJson page_headers(const AnswerHead& head);

}  // namespace qb::webhost
