#include "webhost/permissions.hpp"

#include <gtest/gtest.h>

#include "webhost/args.hpp"
#include "webhost/context.hpp"

namespace qb::webhost {
namespace {

TEST(Glob, matches_labels) {
    const std::vector<std::tuple<std::string, std::string, bool>> cases = {
        {"main", "main", true},    {"main", "Main", false}, {"main", "main2", false},
        {"main", "", false},       {"*", "", true},         {"m*", "main", true},
        {"m?in", "main", true},    {"*n", "main", true},    {"a*b*c", "axxbyyc", true},
        {"a*b*c", "axxbyy", false}};
    for (const auto& [pattern, text, expected] : cases) {
        SCOPED_TRACE(pattern + " ~ " + text);
        EXPECT_EQ(glob_matches(pattern, text), expected);
    }
}

TEST(PermissionCheck, grants_need_a_local_page_and_a_matching_window_and_carry_scopes) {
    PermissionTable table;
    table.allowed["plugin:x|a"] = {CommandGrant{ExecutionContext::Local, {"main"}, {}, 1}};
    table.scopes[1] = ScopeEntry{{Json{{"url", "https://h/api/*"}}}, {}};
    auto granted = check_command(table, "plugin:x|a", "main", true);
    EXPECT_TRUE(granted.allowed);
    ASSERT_EQ(granted.scopes.allow.size(), 1U);
    EXPECT_EQ(granted.scopes.allow[0]["url"], "https://h/api/*");
    EXPECT_FALSE(check_command(table, "plugin:x|a", "other", true).allowed);
    EXPECT_FALSE(check_command(table, "plugin:x|a", "main", false).allowed);
    EXPECT_FALSE(check_command(table, "plugin:x|b", "main", true).allowed);
    table.denied["plugin:x|a"] = {CommandGrant{ExecutionContext::Local, {"*"}, {}, {}}};
    EXPECT_FALSE(check_command(table, "plugin:x|a", "main", true).allowed);
}

TEST(Arguments, errors_name_the_key_and_the_command) {
    const Json args = Json::parse(R"({"s":"x","n":300,"m":-1,"u":255,"o":{},"f":1.5})");
    EXPECT_EQ(arg_string(args, "cmd", "s").value(), "x");
    EXPECT_EQ(arg_u8(args, "cmd", "u").value(), 255);
    const std::vector<std::pair<Result<std::uint8_t>, std::string>> failures = {
        {arg_u8(args, "cmd", "n"),
         "invalid argument `n` of command `cmd`: expected an integer from 0 to 255"},
        {arg_u8(args, "cmd", "m"),
         "invalid argument `m` of command `cmd`: expected an integer from 0 to 255"},
        {arg_u8(args, "cmd", "f"),
         "invalid argument `f` of command `cmd`: expected an integer from 0 to 255"},
        {arg_u8(args, "cmd", "gone"),
         "invalid argument `gone` of command `cmd`: missing required key"},
    };
    for (const auto& [result, text] : failures) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().message, text);
    }
    EXPECT_EQ(arg_string(args, "cmd", "n").error().message,
              "invalid argument `n` of command `cmd`: expected a string");
    EXPECT_EQ(arg_object(args, "cmd", "s").error().message,
              "invalid argument `s` of command `cmd`: expected an object");
}

TEST(SemanticVersion, parses_the_fixed_forms) {
    auto version = parse_semantic_version("2.1.1");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->major, 2U);
    EXPECT_EQ(version->minor, 1U);
    EXPECT_EQ(version->patch, 1U);
    EXPECT_EQ(version->text(), "2.1.1");
    EXPECT_EQ(parse_semantic_version("1.0.0-rc.1+b7")->text(), "1.0.0-rc.1+b7");
    for (const char* bad : {"", "2", "2.1", "2.1.x", "02.1.1", "2..1", "2.1.1.1"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(parse_semantic_version(bad));
    }
}

}  // namespace
}  // namespace qb::webhost
