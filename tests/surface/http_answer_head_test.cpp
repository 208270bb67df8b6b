// The head of an answer as the page sees it: the body's length is known, and the wire's length
// and coding are shown, only for a body that curl hands over as it came (no content coding but
// identity, in any case of letters).
#include "webhost/plugins/http_answer_head.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace qb::webhost {
namespace {

AnswerHead read_head(const std::vector<std::string>& fields) {
    AnswerHeadReader reader;
    EXPECT_FALSE(reader.feed("HTTP/1.1 200 OK\r\n"));
    for (const std::string& field : fields) {
        EXPECT_FALSE(reader.feed(field + "\r\n"));
    }
    EXPECT_TRUE(reader.feed("\r\n"));
    return reader.head();
}

bool shows(const OrderedJson& headers, const std::string& name) {
    for (const auto& pair : headers) {
        if (pair[0] == name) {
            return true;
        }
    }
    return false;
}

TEST(AnswerHead, only_a_body_without_a_content_coding_keeps_its_length) {
    struct Case {
        std::vector<std::string> codings;  // one Content-Encoding field each
        bool decoded;                      // curl decodes the body, so the wire's length is stale
    };
    const std::vector<Case> cases = {
        {{}, false},
        {{"identity"}, false},
        {{"Identity"}, false},
        {{"IDENTITY"}, false},
        {{" identity "}, false},
        {{"identity, Identity"}, false},
        {{""}, false},
        {{"gzip"}, true},
        {{"GZip"}, true},
        {{"BR"}, true},
        {{"gzip, identity"}, true},
        {{"Identity, gzip"}, true},
        {{"identity,deflate"}, true},
        {{"identity", "GZIP"}, true},
    };
    for (const Case& c : cases) {
        std::string label;
        std::vector<std::string> fields = {"Content-Type: application/octet-stream",
                                           "Content-Length: 1234"};
        for (const std::string& coding : c.codings) {
            fields.push_back("Content-Encoding: " + coding);
            label += "[" + coding + "]";
        }
        SCOPED_TRACE(label.empty() ? "no coding" : label);
        const AnswerHead head = read_head(fields);
        EXPECT_EQ(body_length(head), c.decoded ? std::nullopt : std::optional<std::uint64_t>(1234));
        const OrderedJson shown = page_headers(head);
        EXPECT_EQ(shows(shown, "content-length"), !c.decoded) << shown.dump();
        EXPECT_EQ(shows(shown, "content-encoding"), !c.decoded && !c.codings.empty())
            << shown.dump();
        EXPECT_TRUE(shows(shown, "content-type"));
    }
}

}  // namespace
}  // namespace qb::webhost
