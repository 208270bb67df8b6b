// The Android wire reply check: a valid reply for each stage, then one change at a time, each
// of which makes it invalid; and the size bound, checked before the reply is parsed.
#include <gtest/gtest.h>

#include "core/lan/android_scope_wire.hpp"
#include "platform/base64.hpp"
#include "platform/sha256.hpp"

namespace qb::core {
namespace {

using webhost::Json;

// Builds a complete JSON reply, damages it in one place, and compares the flags that come back.
// reply() wraps a payload from begin_payload(), content_payload() or an inline literal; the result
// is dumped to text and check() hands it to check_android_wire_reply with a request made from the
// same three ids. Some tests edit the parsed Json before dumping it, others edit the raw text,
// which can hold things a Json value cannot. Two flags matter most: valid for the whole reply, and
// identity_matches for whether it still belongs to the request.
constexpr const char* k_operation = "6f1c2a52-3c4e-4b7a-9d2e-1a2b3c4d5e6f";
constexpr const char* k_generation = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";
constexpr const char* k_ticket = "0d1e2f3a-4b5c-4d6e-af80-91a2b3c4d5e6";

// Carries the same three ids that reply() writes, so an unchanged reply matches it. The parse
// results are dereferenced without a test, so the constants must stay parseable.
AndroidWireRequest request(WireStage stage) {
    AndroidWireRequest wire;
    wire.stage = stage;
    wire.operation_id = *parse_uuid(k_operation);
    wire.generation = *parse_uuid(k_generation);
    wire.ticket = *parse_uuid(k_ticket);
    return wire;
}

std::vector<std::byte> bytes_of(std::size_t size) {
    std::vector<std::byte> bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The cast keeps the low eight bits: index 36 gives 255 and index 37 gives 262, stored as
        // 6. The pattern is fixed, so a shorter buffer is a prefix of a longer one.
        bytes[i] = static_cast<std::byte>(i * 7 + 3);
    }
    return bytes;
}

// Length, digest and text all come from one buffer and therefore agree. A case that wants a
// mismatch overwrites one of the fields afterwards.
Json content_payload(std::size_t size) {
    const auto bytes = bytes_of(size);
    return Json{{"status", 200},
                {"headers", Json::array({Json::array({"Content-Type", "application/xml"})})},
                {"byteLength", size},
                {"sha256", platform::to_hex(platform::sha256(bytes))},
                {"contentBase64", platform::encode_base64(bytes)}};
}

// Built once: a payload of 12 MiB takes a while to make.
const Json& largest_document() {
    // 12 * 1024 * 1024 bytes, which is 16,777,216 characters of base64. Callers get a const
    // reference to the shared value and copy it into their own reply.
    static const Json payload = content_payload(12'582'912);
    return payload;
}

// The seven top-level keys here are the full set; one more makes the reply invalid. Passing
// nullptr as the payload writes a JSON null, which the results other than "ok" need.
Json reply(WireStage stage, Json payload, const char* result = "ok") {
    return Json{{"version", 1},
                {"key", {{"operationID", k_operation}, {"generation", k_generation}}},
                {"ticket", k_ticket},
                {"stage", wire_stage_name(stage)},
                {"result", result},
                {"jobMayHaveStarted", true},
                {"payload", std::move(payload)}};
}

// The deadlines are decimal texts, not JSON numbers. The submit deadline, 8 s, comes before the
// overall one, 9 s, and cases that change one field rely on that order.
Json begin_payload() {
    return Json{{"deadlineElapsedRealtimeNanoseconds", "9000000000"},
                {"submitDeadlineElapsedRealtimeNanoseconds", "8000000000"}};
}

// The stage given here is the one the request expects. The reply carries its own, so a test can
// make the two disagree by editing the reply alone.
WireReplyCheck check(const std::string& raw, WireStage stage) {
    return check_android_wire_reply(raw, request(stage));
}

// Appended rather than concatenated: GCC 12 at -O3 warns falsely on `"H" + std::to_string(i)`.
std::string header_name(int index) {
    std::string name = "H";
    name += std::to_string(index);
    return name;
}

TEST(WireReply, a_valid_reply_of_each_stage_passes) {
    struct Case {
        WireStage stage;
        Json payload;
    };
    // The content sizes span the range: 1 byte, 1 MiB and the 12 MiB document. The post row also
    // shows that an empty header list is legal, and the cancel row that false is as good an answer
    // as true.
    const Case cases[] = {
        {WireStage::Begin, begin_payload()},
        {WireStage::Cancel, Json{{"cancelled", false}}},
        {WireStage::Post, Json{{"status", 201}, {"headers", Json::array()}}},
        {WireStage::Prepare, content_payload(1)},
        {WireStage::Revalidate, content_payload(1'048'576)},
        {WireStage::Document, largest_document()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(wire_stage_name(c.stage)));
        const WireReplyCheck checked = check(reply(c.stage, c.payload).dump(), c.stage);
        EXPECT_TRUE(checked.identity_matches);
        EXPECT_TRUE(checked.job_may_have_started);
        EXPECT_TRUE(checked.valid);
    }
    // Each of these results is valid only with a null payload; the "retired with a payload" row
    // below shows the opposite case.
    for (const char* result : {"retired", "httpRejected", "invalidResponse", "unavailable"}) {
        SCOPED_TRACE(result);
        EXPECT_TRUE(check(reply(WireStage::Post, nullptr, result).dump(), WireStage::Post).valid);
    }
    // Keys in any order, white space between tokens.
    EXPECT_TRUE(
        check(reply(WireStage::Cancel, Json{{"cancelled", true}}).dump(2), WireStage::Cancel)
            .valid);
}

// Each row changes one thing in a valid "post" reply.
TEST(WireReply, one_broken_rule_makes_the_reply_invalid) {
    struct Case {
        const char* label;
        std::function<void(Json&)> change;
        bool identity_matches;  // whether the started flag may still be recorded
    };
    // Rows marked false damage version, key, ticket, stage or jobMayHaveStarted. Rows marked true
    // leave those five intact and break the result, the payload or the number of keys, so the
    // reply is invalid but still known to answer this request.
    const Case cases[] = {
        {"no version", [](Json& r) { r.erase("version"); }, false},
        {"no key", [](Json& r) { r.erase("key"); }, false},
        {"no ticket", [](Json& r) { r.erase("ticket"); }, false},
        {"no stage", [](Json& r) { r.erase("stage"); }, false},
        {"no result", [](Json& r) { r.erase("result"); }, true},
        {"no jobMayHaveStarted", [](Json& r) { r.erase("jobMayHaveStarted"); }, false},
        {"no payload", [](Json& r) { r.erase("payload"); }, true},
        {"an eighth key", [](Json& r) { r["extra"] = 0; }, true},
        {"version 2", [](Json& r) { r["version"] = 2; }, false},
        {"version 1.0", [](Json& r) { r["version"] = 1.0; }, false},
        {"version as text", [](Json& r) { r["version"] = "1"; }, false},
        {"key with a third key", [](Json& r) { r["key"]["ticket"] = k_ticket; }, false},
        {"key as text", [](Json& r) { r["key"] = k_operation; }, false},
        {"upper-case operation id",
         [](Json& r) { r["key"]["operationID"] = "6F1C2A52-3C4E-4B7A-9D2E-1A2B3C4D5E6F"; }, false},
        {"operation id of version 1",
         [](Json& r) { r["key"]["operationID"] = "6f1c2a52-3c4e-1b7a-9d2e-1a2b3c4d5e6f"; }, false},
        {"another generation",
         [](Json& r) { r["key"]["generation"] = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6e"; }, false},
        {"ticket with variant bits 11",
         [](Json& r) { r["ticket"] = "0d1e2f3a-4b5c-4d6e-cf80-91a2b3c4d5e6"; }, false},
        {"another stage", [](Json& r) { r["stage"] = "cancel"; }, false},
        {"jobMayHaveStarted as a number", [](Json& r) { r["jobMayHaveStarted"] = 1; }, false},
        {"an unknown result", [](Json& r) { r["result"] = "OK"; }, true},
        {"retired with a payload", [](Json& r) { r["result"] = "retired"; }, true},
        {"ok with a null payload", [](Json& r) { r["payload"] = nullptr; }, true},
        {"status 200 for post", [](Json& r) { r["payload"]["status"] = 200; }, true},
        {"status 201.0", [](Json& r) { r["payload"]["status"] = 201.0; }, true},
        {"headers as an object", [](Json& r) { r["payload"]["headers"] = Json::object(); }, true},
        {"a header of three texts",
         [](Json& r) {
             r["payload"]["headers"] = Json::array({Json::array({"A", "b", "c"})});
         },
         true},
        {"a header name with a space",
         [](Json& r) {
             r["payload"]["headers"] = Json::array({Json::array({"A B", "c"})});
         },
         true},
        {"a header value with a tab",
         [](Json& r) {
             // The dump escapes the tab, so the text remains legal JSON and parses. It is the
             // decoded header value that is refused, which is why the identity still matches.
             r["payload"]["headers"] = Json::array({Json::array({"A", "b\tc"})});
         },
         true},
        {"two names that differ in case",
         [](Json& r) {
             // Each header is fine alone; names are compared without regard to case, so the second
             // counts as a duplicate.
             r["payload"]["headers"] = Json::array(
                 {Json::array({"Content-Type", "a"}), Json::array({"content-type", "b"})});
         },
         true},
        {"65 headers",
         [](Json& r) {
             Json headers = Json::array();
             for (int i = 0; i < 65; ++i) {
                 // Distinct names keep the duplicate rule out of play, and the total is only 250
                 // bytes, so the count of 65 is the one thing wrong.
                 headers.push_back(Json::array({header_name(i), "v"}));
             }
             r["payload"]["headers"] = headers;
         },
         true},
        {"more than 8192 header bytes",
         [](Json& r) {
             // Names and values both count: 1 + 4096 + 1 + 4095 = 8193, one byte over.
             r["payload"]["headers"] = Json::array({Json::array({"A", std::string(4096, 'a')}),
                                                    Json::array({"B", std::string(4095, 'b')})});
         },
         true},
    };
    const std::string valid =
        reply(WireStage::Post, Json{{"status", 201}, {"headers", Json::array()}}).dump();
    // Stops the test if the starting reply is not valid, since every row below would then be
    // refused for the wrong reason.
    ASSERT_TRUE(check(valid, WireStage::Post).valid);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Parsed afresh for each row so that one row's change does not carry into the next.
        Json changed = Json::parse(valid);
        c.change(changed);
        const WireReplyCheck checked = check(changed.dump(), WireStage::Post);
        EXPECT_FALSE(checked.valid);
        EXPECT_EQ(checked.identity_matches, c.identity_matches);
    }
}

TEST(WireReply, header_limits_are_inclusive) {
    Json headers = Json::array();
    for (int i = 0; i < 64; ++i) {
        headers.push_back(Json::array({header_name(i), "v"}));
    }
    EXPECT_TRUE(check(reply(WireStage::Post, Json{{"status", 201}, {"headers", headers}}).dump(),
                      WireStage::Post)
                    .valid);
    // Exactly at two limits: a name of 128 bytes, and 128 + 0 + 1 + 8063 = 8192 bytes in total. It
    // also shows that an empty value and a value of spaces are accepted.
    const Json long_headers = Json::array({Json::array({std::string(128, 'N'), ""}),
                                           Json::array({"B", std::string(8192 - 129, ' ')})});
    EXPECT_TRUE(
        check(reply(WireStage::Post, Json{{"status", 201}, {"headers", long_headers}}).dump(),
              WireStage::Post)
            .valid);
    // One byte past the name limit, with a total far below 8192, so only the length of the name
    // can cause the refusal.
    const Json too_long_name = Json::array({Json::array({std::string(129, 'N'), ""})});
    EXPECT_FALSE(
        check(reply(WireStage::Post, Json{{"status", 201}, {"headers", too_long_name}}).dump(),
              WireStage::Post)
            .valid);
}

TEST(WireReply, content_must_match_its_length_digest_and_only_spelling) {
    struct Case {
        const char* label;
        WireStage stage;
        std::function<void(Json&)> change;
        bool valid;
    };
    const Case cases[] = {
        {"document at its limit", WireStage::Document, [](Json& p) { p = largest_document(); },
         true},
        {"document past its limit", WireStage::Document,
         [](Json& p) { p = content_payload(12'582'913); }, false},
        {"prepare past its limit", WireStage::Prepare,
         [](Json& p) { p = content_payload(1'048'577); }, false},
        {"byteLength 0", WireStage::Prepare,
         [](Json& p) {
             p = content_payload(1);
             p["byteLength"] = 0;
             p["contentBase64"] = "";
         },
         false},
        {"byteLength that the text does not hold", WireStage::Prepare,
         [](Json& p) {
             p = content_payload(4);
             // Digest and text still agree with each other. Four bytes and five bytes both take
             // eight base64 characters, so the length of the text alone would not show the
             // difference; the decoded size does.
             p["byteLength"] = 5;
         },
         false},
        {"byteLength 4.0", WireStage::Prepare,
         [](Json& p) {
             p = content_payload(4);
             // Equal to 4 in value, but a floating-point number. As with version 1.0 and status
             // 201.0, the kind of number counts.
             p["byteLength"] = 4.0;
         },
         false},
        {"a digest in upper case", WireStage::Prepare,
         [](Json& p) {
             p = content_payload(4);
             std::string digest = p["sha256"];
             for (char& c : digest) {
                 // The cast to unsigned char is needed because std::toupper is undefined for
                 // negative values other than EOF.
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             }
             p["sha256"] = digest;
         },
         false},
        {"a digest of other bytes", WireStage::Prepare,
         [](Json& p) {
             p = content_payload(4);
             // A well-formed digest of five bytes, the first four of which are the payload's own,
             // so only hashing the content reveals the mismatch.
             p["sha256"] = content_payload(5)["sha256"];
         },
         false},
        // "AQ==" and "AR==" both decode to the one byte 01; only the first is its spelling.
        {"a spelling that is not the re-encoding", WireStage::Prepare,
         [](Json& p) {
             // Built by hand because content_payload(1) holds the byte 03, not 01. The byte 01
             // fills the first character and two bits of the second; the other four bits are
             // unused. "Q" is 010000 and leaves them zero, while "R" is 010001 and sets one.
             const std::vector<std::byte> one{std::byte{1}};
             p = Json{{"status", 200},
                      {"headers", Json::array()},
                      {"byteLength", 1},
                      {"sha256", platform::to_hex(platform::sha256(one))},
                      {"contentBase64", "AR=="}};
         },
         false},
        {"missing padding", WireStage::Prepare,
         [](Json& p) {
             p = content_payload(1);
             std::string text = p["contentBase64"];
             // The byte 03 is spelled "Aw=="; the cut leaves "Aw", which has all the data bits but
             // not the required padding.
             p["contentBase64"] = text.substr(0, 2);
         },
         false},
        {"status 201 for prepare", WireStage::Prepare,
         [](Json& p) {
             p = content_payload(4);
             // 201 is the status a post reply needs; a prepare reply needs 200.
             p["status"] = 201;
         },
         false},
        {"begin with the submit deadline later", WireStage::Begin,
         [](Json& p) {
             p = begin_payload();
             // One nanosecond after the overall deadline of 9000000000.
             p["submitDeadlineElapsedRealtimeNanoseconds"] = "9000000001";
         },
         false},
        {"begin with a leading zero", WireStage::Begin,
         [](Json& p) {
             p = begin_payload();
             // The same number as in the valid payload, so it is the spelling that is refused, not
             // the value.
             p["deadlineElapsedRealtimeNanoseconds"] = "09000000000";
         },
         false},
        {"begin past 64 signed bits", WireStage::Begin,
         [](Json& p) {
             p = begin_payload();
             // 2^63, one more than a signed 64-bit integer can hold. The submit deadline is still
             // earlier, so only the range is broken.
             p["deadlineElapsedRealtimeNanoseconds"] = "9223372036854775808";
         },
         false},
        {"begin at 64 signed bits", WireStage::Begin,
         [](Json& p) {
             p = begin_payload();
             // 2^63 - 1, the largest value that fits, is accepted.
             p["deadlineElapsedRealtimeNanoseconds"] = "9223372036854775807";
         },
         true},
        {"begin as numbers", WireStage::Begin,
         [](Json& p) {
             p = begin_payload();
             p["deadlineElapsedRealtimeNanoseconds"] = 9000000000;
         },
         false},
        {"cancel as text", WireStage::Cancel,
         [](Json& p) {
             p = Json{{"cancelled", "true"}};
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Starts as null, so each row's change has to assign the whole payload before it edits a
        // field.
        Json payload;
        c.change(payload);
        EXPECT_EQ(check(reply(c.stage, payload).dump(), c.stage).valid, c.valid);
    }
}

// Changes the first occurrence only. The expectation does not stop the function, so when the text
// is not found, replace() is called with npos and throws std::out_of_range.
std::string replaced(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos);
    return text.replace(at, from.size(), to);
}

TEST(WireReply, duplicate_keys_oversize_and_deep_nesting_are_refused_unread) {
    const std::string valid = reply(WireStage::Cancel, Json{{"cancelled", true}}).dump();
    ASSERT_TRUE(check(valid, WireStage::Cancel).valid);
    struct Case {
        const char* label;
        std::string raw;
    };
    // Built as text because a Json object cannot hold the same key twice. The oversize row adds a
    // pad as long as the whole bound, so the total must exceed it. The nested row reaches depth
    // five (reply, payload, three arrays), one more than a reply with headers uses (reply,
    // payload, list, pair).
    const Case cases[] = {
        {"a duplicate key", R"({"version":1,"version":1,)" + valid.substr(1)},
        {"a duplicate key inside the key",
         replaced(valid, R"("generation":)", R"("generation":"x","generation":)")},
        {"a duplicate payload key",
         replaced(valid, R"("cancelled":true)", R"("cancelled":true,"cancelled":true)")},
        {"not JSON", "{"},
        {"an array", "[" + valid + "]"},
        {"trailing text", valid + "x"},
        {"oversize", valid.substr(0, valid.size() - 1) + R"(,"pad":")"
                         + std::string(k_max_wire_reply_bytes, 'a') + "\"}"},
        {"nested too deep", replaced(valid, R"("cancelled":true)", R"("cancelled":[[[true]]])")},
        {"empty", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const WireReplyCheck checked = check(c.raw, WireStage::Cancel);
        EXPECT_FALSE(checked.valid);
        // Unlike a reply that only has a bad payload, these give no identity either, although most
        // of them contain the right ids.
        EXPECT_FALSE(checked.identity_matches);
    }
    // A legal reply at the size bound is read; one byte more is not.
    const std::string padding(k_max_wire_reply_bytes - valid.size(), ' ');
    // White space after the object is legal JSON, so the spaces change only the size. The padding
    // length is an unsigned subtraction and needs the valid reply to be shorter than the bound.
    EXPECT_TRUE(check(valid + padding, WireStage::Cancel).valid);
    EXPECT_FALSE(check(valid + padding + " ", WireStage::Cancel).identity_matches);
}

TEST(WireReply, the_wire_uuid_rule_is_canonical_version_4_variant_10) {
    EXPECT_TRUE(is_wire_uuid(k_operation));
    // The fourth group must start with 8, 9, a or b, whose top two bits are 10. "b" is the upper
    // end of that range; "c" (1100) and "7" (0111) in the next two lines lie just outside it.
    EXPECT_TRUE(is_wire_uuid("00000000-0000-4000-bfff-000000000000"));
    EXPECT_FALSE(is_wire_uuid("00000000-0000-4000-c000-000000000000"));
    EXPECT_FALSE(is_wire_uuid("00000000-0000-4000-7fff-000000000000"));
    EXPECT_FALSE(is_wire_uuid("{6f1c2a52-3c4e-4b7a-9d2e-1a2b3c4d5e6f}"));
    EXPECT_FALSE(is_wire_uuid("6f1c2a523c4e4b7a9d2e1a2b3c4d5e6f"));
    // The third group starts with the version digit, so 5 is refused although the shape is right.
    EXPECT_FALSE(is_wire_uuid("6f1c2a52-3c4e-5b7a-9d2e-1a2b3c4d5e6f"));
}

TEST(WireReply, the_request_spells_its_key_as_the_reply_does) {
    // Compares the exact text, so key order and the absence of white space are part of the
    // expectation: generation comes before operationID, and key before stage and ticket.
    EXPECT_EQ(wire_request_record(request(WireStage::Revalidate)).dump(),
              std::string(R"({"key":{"generation":")") + k_generation + R"(","operationID":")"
                  + k_operation + R"("},"stage":"revalidate","ticket":")" + k_ticket + "\"}");
}

}  // namespace
}  // namespace qb::core
