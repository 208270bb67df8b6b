// The reader of the system side's share replies and the bounded check every reply passes before
// any field of it is read; and a run over random and mutated texts that must never crash.
#include "core/common/bounded_json.hpp"

#include <gtest/gtest.h>

#include <random>

#include "core/export/native_export_share_reply.hpp"
#include "core/export/native_export_share_wire.hpp"

namespace qb {
namespace {

using core::read_json_text;
using webhost::Json;

// A text must pass two sets of limits. These are the reader's: 65,536 bytes and 16 levels, wider
// than the bounds the check puts on a reply, so a text can be readable and still be refused as a
// reply.
constexpr core::JsonTextLimits k_limits{65536, 16};

// False can come from either stage, so a row meant to test the check has to stay inside
// `k_limits`. The largest one here, `texts(16, 1024)`, is 16,433 bytes, well under 65,536.
bool within_bounds(const std::string& text) {
    const auto value = read_json_text(text, k_limits);
    return value && core::share_reply_within_bounds(*value);
}

// A depth of 3 gives `[[[1]]]`. The depth must not be negative, since the cast would turn it into
// a huge length.
std::string nested_arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + "1"
           + std::string(static_cast<std::size_t>(depth), ']');
}

// `texts(2, 3)` gives `["aaa","aaa"]`. The length counts the bytes inside the quotes only.
std::string texts(int count, std::size_t length) {
    std::string out = "[";
    for (int i = 0; i < count; ++i) {
        out += i > 0 ? ",\"" : "\"";
        out.append(length, 'a');
        out += '"';
    }
    return out + "]";
}

// Appended rather than concatenated: GCC 12 at -O3 warns falsely on `"x" + std::string(...)`.
std::string between(std::string_view before, std::size_t count, char fill, std::string_view after) {
    std::string out(before);
    out.append(count, fill);
    out += after;
    return out;
}

// `object_of(2)` gives `{"k0":0,"k1":0}`. The keys are numbered because the reader refuses a
// repeated key, and then a row would fail before its entries were ever counted.
std::string object_of(int entries) {
    std::string out = "{";
    for (int i = 0; i < entries; ++i) {
        out += i > 0 ? ",\"k" : "\"k";
        out += std::to_string(i);
        out += "\":0";
    }
    return out + "}";
}

TEST(BoundedJson, the_reader_refuses_what_a_general_reader_would_guess) {
    const std::pair<const char*, bool> cases[] = {
        {R"({"a":1})", true},
        {R"({"a":1,"a":1})", false},
        {R"({"a":{"b":1,"b":2}})", false},
        {R"([1,2,])", false},
        {R"({"a":1,})", false},
        {R"("\ud800")", false},
        {"\"\xC0\xAF\"", false},
        {"\"a\x01\"", false},
        {"01", false},
        {"1.", false},
        {"-", false},
        {"tru", false},
        {R"({"a":1} x)", false},
        {"", false},
        {R"("\u00e9\ud83d\ude00")", true},
        {"-0", true},
        {"1e3", true},
    };
    for (const auto& [text, readable] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(read_json_text(text, k_limits).has_value(), readable);
    }
    // Valid JSON apart from its size: 70,001 bytes with the digit last, so the limit covers
    // leading blanks too.
    EXPECT_FALSE(read_json_text(std::string(70000, ' ') + "1", k_limits));
    EXPECT_FALSE(read_json_text(nested_arrays(17), k_limits));
}

TEST(BoundedJson, integers_are_told_from_numbers_with_a_fraction) {
    EXPECT_TRUE(read_json_text("1", k_limits)->is_number_unsigned());
    EXPECT_TRUE(read_json_text("-1", k_limits)->is_number_integer());
    EXPECT_TRUE(read_json_text("1.0", k_limits)->is_number_float());
    EXPECT_TRUE(read_json_text("1e0", k_limits)->is_number_float());
    // This is 2^64, one more than an unsigned 64-bit integer holds, so it turns into a
    // floating-point number. The next line reads the largest value that fits, and exactly, where a
    // double would round it up to 2^64.
    EXPECT_TRUE(read_json_text("18446744073709551616", k_limits)->is_number_float());
    EXPECT_EQ(read_json_text("18446744073709551615", k_limits)->get<std::uint64_t>(),
              18446744073709551615ULL);
}

TEST(BoundedJson, the_check_counts_values_keys_and_texts_against_one_budget) {
    std::uint64_t budget = 100;
    ASSERT_TRUE(core::bounded_json_ok(*read_json_text(R"({"k":"abc"})", k_limits), 0, budget));
    // The budget is spent in place. The six used fit two values (the object and its string), one
    // byte of key and three bytes of text.
    EXPECT_EQ(budget, 94U);
    // The rows come in pairs, the last size that passes and the first that fails. In the final
    // pair each text is within 1,024 bytes and 16 elements are allowed, so only the shared budget
    // can refuse it: 15 texts hold 15,360 bytes, 16 hold 16,384 before the values themselves are
    // counted.
    const std::pair<std::string, bool> cases[] = {
        {nested_arrays(8), true},
        {nested_arrays(9), false},
        {object_of(16), true},
        {object_of(17), false},
        {"[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]", true},
        {"[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0]", false},
        {between("\"", 1024, 'a', "\""), true},
        {between("\"", 1025, 'a', "\""), false},
        {between("{\"", 64, 'k', "\":0}"), true},
        {between("{\"", 65, 'k', "\":0}"), false},
        {texts(15, 1024), true},
        {texts(16, 1024), false},
    };
    for (const auto& [text, passes] : cases) {
        // Cut to 40 bytes because some rows run to many thousands.
        SCOPED_TRACE(text.substr(0, 40));
        EXPECT_EQ(within_bounds(text), passes);
    }
    // Bytes, not characters: 342 three-byte characters are 1,026 bytes.
    std::string wide = "\"";
    for (int i = 0; i < 342; ++i) {
        wide += "\xE4\xB8\xAD";
    }
    EXPECT_FALSE(within_bounds(wide + "\""));
}

// This is JSON text, not a parsed value, and is spliced whole after `"key":` in the records below.
const std::string k_key =
    R"({"operationID":"0f8fad5b-d9cb-469f-a165-70867728950e","generation":"7c9e6679-7425-40de-944b-e07fc1f90ae7"})";

TEST(BoundedJson, share_replies_read_only_as_their_exact_records) {
    const std::string preparation = R"({"version":1,"family":"share","key":)" + k_key
                                    + R"(,"phase":"preparing","mayHaveShared":false})";
    // A refused text becomes a JSON null, which the record readers must turn down as well. An
    // expected failure therefore doesn't tell which of the two stages refused.
    const auto read = [](const std::string& text) {
        return core::read_share_reply(text).value_or(Json(nullptr));
    };
    EXPECT_TRUE(core::read_preparation(read(preparation)));
    // Each row departs from `preparation` in one member, so that member alone accounts for the
    // refusal.
    const std::string wrong[] = {
        // version 1.0 is not the integer 1; a negative or large version is out of range
        R"({"version":1.0,"family":"share","key":)" + k_key
            + R"(,"phase":"preparing","mayHaveShared":false})",
        R"({"version":256,"family":"share","key":)" + k_key
            + R"(,"phase":"preparing","mayHaveShared":false})",
        R"({"version":1,"family":"share","key":)" + k_key
            + R"(,"phase":"preparing","mayHaveShared":"false"})",
        R"({"version":1,"family":"export","key":)" + k_key
            + R"(,"phase":"preparing","mayHaveShared":false})",
        R"({"version":1,"family":"share","key":)" + k_key
            + R"(,"phase":"preparing","mayHaveShared":false,"extra":0})",
        R"({"version":1,"family":"share","key":)" + k_key + R"(,"phase":"preparing"})",
        R"({"version":1,"family":"share","key":{"operationId":"x","generation":"y"},"phase":"preparing","mayHaveShared":false})",
        R"({"version":1,"family":"share","key":)" + k_key
            + R"(,"phase":"ready","mayHaveShared":false})",
    };
    for (const std::string& text : wrong) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(core::read_preparation(read(text)));
    }
    // `family` and `phase` may also come as an object whose single key is the name and whose value
    // is null.
    EXPECT_TRUE(
        core::read_preparation(read(R"({"version":1,"family":{"share":null},"key":)" + k_key
                                    + R"(,"phase":{"preparing":null},"mayHaveShared":false})")));
    // A status without the key `ticket` fails to read; with it null it reads.
    const std::string status_head = R"({"version":1,"family":"share","key":)" + k_key
                                    + R"(,"document":null,"phase":"unknown","metadata":null,)"
                                      R"("mayHaveShared":true)";
    EXPECT_FALSE(core::read_share_wire_status(read(status_head + "}")));
    EXPECT_TRUE(core::read_share_wire_status(read(status_head + R"(,"ticket":null})")));
    // Left open just before the deadline's value: the same digits read when quoted and fail as a
    // bare number.
    const std::string reservation = R"({"version":1,"family":"share","key":)" + k_key
                                    + R"(,"document":{"title":"report","kind":"csv"},)"
                                      R"("deadlineMonotonicNanoseconds":)";
    EXPECT_TRUE(core::read_reservation(read(reservation + R"("181000000000"})")));
    EXPECT_FALSE(core::read_reservation(read(reservation + R"(181000000000})")));
    // Whatever passes the reader but not the bounds is no reply at all.
    EXPECT_FALSE(core::read_share_reply(nested_arrays(9)));
    // Small and well formed, so it is the shape that is refused: the top level is an array, not an
    // object.
    EXPECT_FALSE(core::read_share_reply("[1]"));
}

// Random and mutated texts: the reader and the check may refuse them, never crash or hang.
TEST(BoundedJson, random_and_mutated_texts_never_break_the_reader) {
    // The fixed seed gives the same texts on every run, so a failure can be repeated.
    std::mt19937_64 random(20261231);
    // The first seed is a full status, so light edits can still reach the field readers. The 12
    // nested arrays lie between the check's 8 levels and the reader's 16, so they parse and are
    // then refused.
    const std::string seeds[] = {
        R"({"version":1,"family":"share","key":)" + k_key
            + R"(,"document":{"kind":"pdf","title":"feedback"},"phase":"prepared",)"
              R"("ticket":"0f8fad5b-d9cb-469f-a165-70867728950e","metadata":{"kind":"pdf",)"
              R"("name":"Quillbrook-feedback.pdf","byteLength":12,"sha256":"ab","pageCount":1},)"
              R"("mayHaveShared":false})",
        nested_arrays(12), texts(3, 20), R"("\u00e9\ud83d\ude00\n")", "[-1.5e-3,true,null]"};
    // JSON's punctuation, the letters of its literals, and loose pieces of UTF-8 sequences, so
    // that edits often land close to valid text.
    const char alphabet[] = "{}[]\",:\\u0123456789.eE+-truefalsnl \x80\xC3\xA9\xF0\x9F";
    for (int round = 0; round < 20000; ++round) {
        std::string text = seeds[random() % std::size(seeds)];
        const int edits = 1 + static_cast<int>(random() % 8);
        // An empty text would make the modulo below divide by zero. The shortest seed has 19
        // characters and survives eight deletions, but a shorter one might not.
        for (int i = 0; i < edits && !text.empty(); ++i) {
            const std::size_t at = random() % text.size();
            // The minus one leaves out the terminating zero.
            const char c = alphabet[random() % (sizeof(alphabet) - 1)];
            switch (random() % 3) {
                case 0:
                    text[at] = c;
                    break;
                case 1:
                    text.insert(at, 1, c);
                    break;
                default:
                    text.erase(at, 1);
            }
        }
        if (round % 4 == 0) {
            // The added one lets the length stay whole or drop to zero, and keeps the divisor
            // above zero for an empty text.
            text.resize(random() % (text.size() + 1));
        }
        const auto value = read_json_text(text, k_limits);
        if (value) {
            // Results are dropped, as either answer is acceptable. The two record readers run even
            // when the check says no, so they have to cope with values beyond its bounds.
            static_cast<void>(core::share_reply_within_bounds(*value));
            static_cast<void>(core::read_share_wire_status(*value));
            static_cast<void>(core::read_reservation(*value));
        }
    }
}

}  // namespace
}  // namespace qb
