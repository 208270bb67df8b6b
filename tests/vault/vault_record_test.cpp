// The record and argument readers and writers on their own: the text rules, the strict reader's
// edges (types, keys, escapes, UTF-8, trailing text) and the exact bytes of a built record.
#include "vault/vault_record.hpp"

#include <gtest/gtest.h>

#include <string>

namespace qb::vault {
namespace {

// The span only points into the caller's text, so that text has to live through the call it is
// passed to. The cases here use string literals or table rows, which do.
std::span<const std::byte> bytes(std::string_view text) {
    return as_bytes(text);
}

// The count is of pieces, not bytes: a three-byte character repeated 128 times gives a string of
// 384 bytes.
std::string repeat(std::string_view piece, std::size_t count) {
    std::string out;
    for (std::size_t i = 0; i < count; ++i) {
        out += piece;
    }
    return out;
}

// The length limit is tested from both sides, with 8192 bytes passing and 8193 failing. Plus,
// slash and equals come from ordinary Base64 and are refused, while dash, dot and underscore pass.
// The last row ends in a single accented letter, stored as two bytes outside ASCII.
TEST(VaultRecord, token_rule_allows_only_url_safe_characters_up_to_8192_bytes) {
    const struct {
        std::string token;
        bool passes;
    } cases[] = {
        {"a", true},
        {"AZaz09-._", true},
        {std::string(8192, 't'), true},
        {"", false},
        {std::string(8193, 't'), false},
        {"ab+c", false},
        {"ab/c", false},
        {"abc=", false},
        {"a b", false},
        {"tok\xC3\xA9", false},
    };
    for (const auto& c : cases) {
        // Only the first 20 characters are printed, so the byte count is what tells the 8192-byte
        // and 8193-byte rows apart when one fails.
        SCOPED_TRACE(c.token.substr(0, 20) + " (" + std::to_string(c.token.size()) + " bytes)");
        EXPECT_EQ(passes_token_rule(c.token), c.passes);
    }
}

// The limit is 128 characters however many bytes they take: 128 Chinese characters are 384 bytes
// and pass, while 129 ASCII letters are only 129 bytes and fail. The control characters refused
// include those above ASCII: U+0085 and U+009F are encoded as C2 85 and C2 9F. The no-break space,
// C2 A0, comes directly after that range and passes.
TEST(VaultRecord, id_rule_counts_characters_and_refuses_control_characters) {
    const struct {
        const char* label;
        // A std::string can hold the NUL row, which is built with an explicit length of 2. Built
        // from the literal alone it would stop at the NUL and become the valid id "u".
        std::string id;
        bool passes;
    } cases[] = {
        {"one letter", "u", true},
        {"128 ASCII letters", std::string(128, 'u'), true},
        {"128 Chinese characters (384 bytes)", repeat("\xE5\xAD\xA6", 128), true},
        {"a no-break space and an emoji", "a\xC2\xA0\xF0\x9F\x98\x80", true},
        {"a bar and quotes", "school|1\"x\\", true},
        {"empty", "", false},
        {"129 ASCII letters", std::string(129, 'u'), false},
        {"129 Chinese characters", repeat("\xE5\xAD\xA6", 129), false},
        {"a tab", "u\t1", false},
        {"NUL", std::string("u\0", 2), false},
        {"DEL", "u\x7F", false},
        {"U+0085", "u\xC2\x85", false},
        {"U+009F", "u\xC2\x9F", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(passes_id_rule(c.id), c.passes);
    }
}

TEST(VaultRecord, no_args_are_null_or_an_empty_array_or_object) {
    // White space is allowed around the value and between the brackets, so an empty object or
    // array need not be written compactly.
    for (const char* accepted : {"null", "[]", "{}", " { } ", "\n[\t]\r\n"}) {
        SCOPED_TRACE(accepted);
        EXPECT_TRUE(is_no_args(bytes(accepted)));
    }
    // The whole text has to be one accepted value: "[]]", "{} {}" and "nulll" each begin with one
    // and are still refused. Empty text is not the same as null, and false, 0 and an empty string
    // do not count as missing arguments either.
    for (const char* refused : {"", " ", "{\"x\":1}", "[0]", "true", "false", "0", "\"\"", "{",
                                "[]]", "{} {}", "nul", "nulll", "[null]"}) {
        SCOPED_TRACE(refused);
        EXPECT_FALSE(is_no_args(bytes(refused)));
    }
}

// In an object the keys decide, so their order is free. In an array the position decides: token,
// then user_id, then school_id.
TEST(VaultRecord, put_args_are_the_three_texts_as_an_object_or_an_array) {
    const struct {
        const char* label;
        std::string value;
    } accepted[] = {
        {"object", R"({"token":"t.1","user_id":"u1","school_id":"s1"})"},
        {"object in another order", R"({"school_id":"s1","token":"t.1","user_id":"u1"})"},
        {"array", R"(["t.1","u1","s1"])"},
        {"white space everywhere",
         " {\n\"token\" : \"t.1\" ,\"user_id\":\"u1\",\t\"school_id\":\"s1\" } "},
        {"escapes", R"({"token":"t.1","user_id":"\u0075\/1","school_id":"s1"})"},
    };
    // The loop leaves user_id unchecked because the rows differ there: the escapes row decodes to
    // "u/1", the others hold "u1".
    for (const auto& c : accepted) {
        SCOPED_TRACE(c.label);
        const auto args = read_put_args(bytes(c.value));
        // This has to be an ASSERT, since the next lines dereference the result. A failure ends
        // the whole test, so the rows after it are not tried.
        ASSERT_TRUE(args);
        EXPECT_EQ(std::string_view(args->token), "t.1");
        EXPECT_EQ(std::string_view(args->school_id), "s1");
    }
    const auto escaped = read_put_args(bytes(R"(["t","\u4e2d\ud83d\ude00\"\\\n","s"])"));
    ASSERT_TRUE(escaped);
    EXPECT_EQ(std::string_view(escaped->user_id), "\xE4\xB8\xAD\xF0\x9F\x98\x80\"\\\n");
}

TEST(VaultRecord, put_args_refuse_every_other_shape) {
    const struct {
        const char* label;
        std::string value;
    } refused[] = {
        {"not JSON", "token=t"},
        {"empty", ""},
        {"null", "null"},
        {"missing school_id", R"({"token":"t","user_id":"u"})"},
        {"repeated key", R"({"token":"t","user_id":"u","school_id":"s","token":"t"})"},
        {"unknown key", R"({"token":"t","user_id":"u","school_id":"s","extra":1})"},
        {"key differing in case", R"({"Token":"t","user_id":"u","school_id":"s"})"},
        {"number for a text", R"({"token":"t","user_id":7,"school_id":"s"})"},
        {"null for a text", R"({"token":"t","user_id":null,"school_id":"s"})"},
        {"array of two", R"(["t","u"])"},
        {"array of four", R"(["t","u","s","x"])"},
        {"token with +", R"({"token":"t+","user_id":"u","school_id":"s"})"},
        {"empty token", R"({"token":"","user_id":"u","school_id":"s"})"},
        {"token of 8193 bytes",
         R"({"token":")" + std::string(8193, 't') + R"(","user_id":"u","school_id":"s"})"},
        {"trailing text", R"({"token":"t","user_id":"u","school_id":"s"} x)"},
        {"trailing comma", R"({"token":"t","user_id":"u","school_id":"s",})"},
        {"unterminated", R"({"token":"t","user_id":"u","school_id":"s)"},
        {"raw control character", "{\"token\":\"t\",\"user_id\":\"u\x01\",\"school_id\":\"s\"}"},
        {"invalid UTF-8 byte", "{\"token\":\"t\",\"user_id\":\"u\xFF\",\"school_id\":\"s\"}"},
        {"overlong UTF-8", "{\"token\":\"t\",\"user_id\":\"\xC0\xAF\",\"school_id\":\"s\"}"},
        {"UTF-8 surrogate", "{\"token\":\"t\",\"user_id\":\"\xED\xA0\x80\",\"school_id\":\"s\"}"},
        {"truncated UTF-8", "{\"token\":\"t\",\"user_id\":\"\xE5\xAD\",\"school_id\":\"s\"}"},
        {"lone high surrogate escape", R"({"token":"t","user_id":"\ud83d","school_id":"s"})"},
        {"lone low surrogate escape", R"({"token":"t","user_id":"\ude00","school_id":"s"})"},
        {"unknown escape", R"({"token":"t","user_id":"\x41","school_id":"s"})"},
        {"short unicode escape", R"({"token":"t","user_id":"\u41","school_id":"s"})"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.label);
        // Only the refusal is checked, not a reason, so a row can pass because of a defect other
        // than the one it is labelled with.
        EXPECT_FALSE(read_put_args(bytes(c.value)));
    }
}

TEST(VaultRecord, built_record_is_compact_json_in_field_order) {
    // The caller passes no version; the builder writes v as 1 itself. Quotes and backslashes are
    // escaped, so the four characters of this user_id take six in the record, while the Chinese
    // text stays as plain UTF-8 bytes.
    const SecureBytes record = build_record("tok.1", "u\"1\\", "\xE5\xAD\xA6\xE6\xA0\xA1", 42);
    EXPECT_EQ(as_text(record),
              "{\"v\":1,\"token\":\"tok.1\",\"user_id\":\"u\\\"1\\\\\",\"school_id\":\""
              "\xE5\xAD\xA6\xE6\xA0\xA1\",\"saved_at\":42}");
    // Reading the record back shows that the writer's escapes are ones the strict reader undoes
    // exactly.
    const auto read = read_record(record);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->v, 1);
    EXPECT_EQ(std::string_view(read->token), "tok.1");
    EXPECT_EQ(std::string_view(read->user_id), "u\"1\\");
    EXPECT_EQ(std::string_view(read->school_id), "\xE5\xAD\xA6\xE6\xA0\xA1");
    EXPECT_EQ(read->saved_at, 42U);
}

TEST(VaultRecord, record_reader_takes_both_forms_and_refuses_the_rest) {
    // An array holds v, token, user_id, school_id and saved_at in that order. Version 2 still
    // reads, so accepting a version is left to whoever uses the record. The number rows sit at the
    // type limits: 256 is one more than 8 bits hold, and 18446744073709551615 is the largest
    // 64-bit value. 1.0 and 1e0 equal one but are refused, because only plain integers count. The
    // token rule applies on reading too.
    const struct {
        const char* label;
        std::string blob;
        bool readable;
    } cases[] = {
        {"object", R"({"v":1,"token":"t","user_id":"u","school_id":"s","saved_at":5})", true},
        {"reordered", R"({"saved_at":5,"school_id":"s","user_id":"u","token":"t","v":1})", true},
        {"array", R"([1,"t","u","s",5])", true},
        {"largest saved_at", R"([1,"t","u","s",18446744073709551615])", true},
        {"another version still reads", R"([2,"t","u","s",5])", true},
        {"v past 8 bits", R"([256,"t","u","s",5])", false},
        {"v as a fraction", R"([1.0,"t","u","s",5])", false},
        {"v with an exponent", R"([1e0,"t","u","s",5])", false},
        {"negative v", R"([-1,"t","u","s",5])", false},
        {"v as text", R"(["1","t","u","s",5])", false},
        {"leading zero", R"([01,"t","u","s",5])", false},
        {"saved_at past 64 bits", R"([1,"t","u","s",18446744073709551616])", false},
        {"extra key", R"({"v":1,"token":"t","user_id":"u","school_id":"s","saved_at":5,"x":0})",
         false},
        {"missing key", R"({"v":1,"token":"t","user_id":"u","school_id":"s"})", false},
        {"array of four", R"([1,"t","u","s"])", false},
        {"bad token", R"([1,"t=","u","s",5])", false},
        {"trailing text", R"([1,"t","u","s",5]])", false},
        {"not JSON", "session", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(read_record(bytes(c.blob)).has_value(), c.readable);
    }
}

TEST(VaultRecord, get_response_keeps_its_field_order) {
    // The version is set but does not appear in the response. The newline in school_id has to come
    // out as backslash and n, since a raw one is not valid inside a JSON string.
    Record record;
    record.v = 1;
    record.token = "tok";
    record.user_id = "u1";
    record.school_id = "s\n1";
    record.saved_at = 1700000000123;
    EXPECT_EQ(as_text(build_get_response(record)),
              R"({"token":"tok","user_id":"u1","school_id":"s\n1","saved_at":1700000000123})");
}

}  // namespace
}  // namespace qb::vault
