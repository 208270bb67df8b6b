#include "webhost/plugins/http_answer_head.hpp"

#include <charconv>

#include "webhost/plugins/http_text.hpp"

namespace qb::webhost {
namespace {

// Whether curl decodes the body: any content coding other than identity (one that it cannot
// decode fails the transfer).
bool is_encoded(const AnswerHead& head) {
    for (const auto& [name, value] : head.headers) {
        if (name != "content-encoding") {
            continue;
        }
        std::string_view rest = value;
        while (!rest.empty()) {
            const auto comma = rest.find(',');
            const std::string_view coding = trim(rest.substr(0, comma));
            if (!coding.empty() && lower(coding) != "identity") {
                return true;
            }
            rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        }
    }
    return false;
}

}  // namespace

std::optional<std::string_view> AnswerHead::header(std::string_view name) const {
    for (const auto& [field, value] : headers) {
        if (field == name) {
            return value;
        }
    }
    return std::nullopt;
}

bool AnswerHeadReader::feed(std::string_view raw) {
    if (m_ended) {
        return true;  // trailers
    }
    const std::string_view line = trim(raw);
    if (raw.starts_with("HTTP/")) {
        m_head = AnswerHead{};
        const auto space = line.find(' ');
        if (space != std::string_view::npos) {
            const std::string_view rest = line.substr(space + 1);
            const auto end = rest.find(' ');
            const std::string_view code = rest.substr(0, end);
            std::from_chars(code.data(), code.data() + code.size(), m_head.status);
            if (end != std::string_view::npos) {
                m_head.status_text = std::string(trim(rest.substr(end + 1)));
            }
        }
        return false;
    }
    if (line.empty()) {
        const long status = m_head.status;
        if (status >= 100 && status < 200 && status != 101) {
            m_head.headers.clear();
            return false;
        }
        m_ended = true;
        return true;
    }
    auto& headers = m_head.headers;
    if ((raw.front() == ' ' || raw.front() == '\t') && !headers.empty()) {
        headers.back().second += " ";
        headers.back().second += std::string(line);
        return false;
    }
    const auto colon = line.find(':');
    if (colon != std::string_view::npos && colon > 0) {
        headers.emplace_back(lower(line.substr(0, colon)),
                             std::string(trim(line.substr(colon + 1))));
    }
    return false;
}

void AnswerHeadReader::restart() {
    m_head = AnswerHead{};
    m_ended = false;
}

bool is_redirect(long status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

std::optional<std::uint64_t> body_length(const AnswerHead& head) {
    const auto field = head.header("content-length");
    if (!field || is_encoded(head)) {
        return std::nullopt;
    }
    std::uint64_t length = 0;
    const auto [end, error] = std::from_chars(field->data(), field->data() + field->size(), length);
    if (error != std::errc() || end != field->data() + field->size()) {
        return std::nullopt;
    }
    return length;
}

OrderedJson page_headers(const AnswerHead& head) {
    OrderedJson headers = OrderedJson::array();
    const bool decoded = is_encoded(head);
    for (const auto& [name, value] : head.headers) {
        // As fetch does, the page never sees the cookies that the bridge keeps for it.
        if (name == "set-cookie" || name == "set-cookie2") {
            continue;
        }
        // The page reads the decoded body: these two describe the bytes on the wire.
        if (decoded && (name == "content-encoding" || name == "content-length")) {
            continue;
        }
        headers.push_back(OrderedJson::array({name, value}));
    }
    return headers;
}

}  // namespace qb::webhost
