// The command bridge as the page meets it: the invoke key, the page's origin, the permission
// table and the plugin lookup, in that order.
#include <gtest/gtest.h>

#include "tests/support/headless_harness.hpp"

namespace qb {
namespace {

using testing::CallOptions;
using testing::HeadlessHarness;

// The grant covers local pages in the window labelled "main" only. The refusal cases below each
// miss it in one respect: another window, no window, or a page from elsewhere.
webhost::CommandGrant main_grant() {
    return webhost::CommandGrant{webhost::ExecutionContext::Local, {"main"}, {}, {}};
}

// Runs a host without a real window, with an echo plugin and one application command. The plugin's
// commands each show one way a call can end: with JSON, with bytes, without an answer, or as
// unknown. Everything is registered on the builder before the harness is made from it.
struct BridgeFixture : ::testing::Test {
    void SetUp() override {
        auto builder = webhost::Builder::create();
        ASSERT_TRUE(builder);
        webhost::Plugin echo{"echo", std::nullopt, nullptr,
                             [this](webhost::App&, webhost::Call& call) {
                                 // Counted before the command is looked at, so a command the
                                 // plugin does not know still shows up as having reached it.
                                 ++echo_calls;
                                 if (call.command() == "args") {
                                     // The arguments may fail to parse, so the result is checked
                                     // first. The error's own message becomes the answer, which is
                                     // how the bad JSON cases get their text.
                                     auto args = call.args();
                                     if (!args) {
                                         call.reject_text(args.error().message);
                                     } else {
                                         call.resolve(**args);
                                     }
                                     return true;
                                 }
                                 if (call.command() == "bytes") {
                                     // The payload belongs to the call, so its bytes are copied
                                     // into a buffer that the answer can take over.
                                     SecureBytes copy(call.payload().begin(), call.payload().end());
                                     call.resolve_bytes(std::move(copy));
                                     return true;
                                 }
                                 if (call.command() == "forget") {
                                     // Takes the call and lets it go unanswered.
                                     webhost::Call taken = std::move(call);
                                     // Leaving this block destroys the taken call, and that is the
                                     // moment the host learns no answer will come. Returning true
                                     // says the command was known, which keeps the call from being
                                     // reported as not found.
                                     return true;
                                 }
                                 // False means the command is unknown here, and the host then
                                 // answers "command missing not found".
                                 return false;
                             }};
        builder->plugin(std::move(echo));
        // Commands without a plugin prefix come here. The window is checked for null before its
        // label is read.
        builder->invoke_handler([](webhost::App&, webhost::Call& call) {
            if (call.name() == "native_echo") {
                call.resolve(
                    webhost::Json{{"window", call.window() ? call.window()->label() : ""}});
                return true;
            }
            return false;
        });
        webhost::Context context = testing::minimal_context();
        // A second window, copied from the first and given its own label. No grant names it, so
        // calls from it must be refused even for listed commands.
        webhost::WindowConfig other = context.windows.front();
        other.label = "other";
        context.windows.push_back(other);
        // The ghost plugin is allowed here but never registered, so its call passes the permission
        // check and fails at the plugin lookup. The echo plugin's "unlisted" command is left out,
        // so it fails at the permission check instead.
        for (const char* command :
             {"plugin:app|identifier", "plugin:echo|args", "plugin:echo|bytes",
              "plugin:echo|forget", "plugin:echo|missing", "plugin:ghost|call"}) {
            context.permissions.allowed[command] = {main_grant()};
        }
        // The context is moved away here, so windows and permissions have to be complete before
        // this line.
        harness = std::make_unique<HeadlessHarness>(*builder, std::move(context));
        ASSERT_TRUE(harness->ok());
    }

    std::unique_ptr<HeadlessHarness> harness;
    // Atomic, so the test can read the count whichever thread runs the plugin.
    std::atomic<int> echo_calls{0};
};

TEST_F(BridgeFixture, identifier_query_answers_the_edition_identifier) {
    auto answer = harness->call("plugin:app|identifier");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->content_type, "application/json");
    // The answer is a JSON string, so its quotes are part of the body.
    EXPECT_EQ(answer->body, "\"com.tovin.quillbrook.school\"");
}

TEST_F(BridgeFixture, calls_without_the_launch_key_get_no_answer_at_all) {
    struct Case {
        const char* label;
        CallOptions options;
    };
    std::vector<Case> cases;
    // An explicit empty key differs from leaving the option out: with default options the harness
    // sends the right key. The GET row below relies on that, so there the method alone is wrong.
    cases.push_back({"no key", CallOptions{.invoke_key = std::string()}});
    cases.push_back({"wrong key", CallOptions{.invoke_key = std::string(64, 'a')}});
    // The right key with one byte added must fail, so matching only the beginning is not enough.
    cases.push_back(
        {"key with one more byte", CallOptions{.invoke_key = harness->invoke_key() + "0"}});
    cases.push_back({"right key but GET", CallOptions{.method = "GET"}});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The counter keeps growing over the cases, so each one compares with the value just
        // before its own call.
        const std::size_t dropped_before = harness->system().dropped();
        // Returns once the host has let go of the call.
        auto answer = harness->call("plugin:app|identifier", "{}", c.options);
        EXPECT_FALSE(answer.has_value());
        // The missing answer alone could have other causes. The count shows that the host dropped
        // this call, and dropped it once.
        EXPECT_EQ(harness->system().dropped(), dropped_before + 1);
    }
    EXPECT_EQ(echo_calls.load(), 0);
}

TEST_F(BridgeFixture, each_refusal_is_answered_before_the_plugin_runs) {
    struct Case {
        const char* label;
        std::string command;
        CallOptions options;
        std::string body;
    };
    // A raw path replaces the command, so those rows leave the command empty. The permission
    // refusals share one wording, which does not tell the page whether the command, the window or
    // the origin was the reason. In "/native%0Aecho" the escape decodes to a newline, which is
    // escaped again as \n in the JSON answer, while "/plugin%3" has an incomplete escape and names
    // no command at all.
    const std::vector<Case> cases = {
        {"not in the table", "plugin:echo|unlisted", {}, "\"plugin:echo|unlisted not allowed\""},
        {"another window",
         "plugin:echo|args",
         {.window_label = "other"},
         "\"plugin:echo|args not allowed\""},
        {"not a window",
         "plugin:echo|args",
         {.window_label = ""},
         "\"plugin:echo|args not allowed\""},
        {"a page of another origin",
         "plugin:echo|args",
         {.page_uri = std::string("https://elsewhere.example/")},
         "\"plugin:echo|args not allowed\""},
        {"unregistered plugin", "plugin:ghost|call", {}, "\"plugin ghost not found\""},
        {"command the plugin does not know",
         "plugin:echo|missing",
         {},
         "\"command missing not found\""},
        {"malformed name",
         "",
         {.raw_path = std::string("/plugin%3")},
         "\"the call names no valid command\""},
        {"control byte in the name",
         "",
         {.raw_path = std::string("/native%0Aecho")},
         "\"command native\\necho not found\""},
        {"over-long name",
         "",
         {.raw_path = "/" + std::string(300, 'n')},
         "\"the call names no valid command\""},
        {"empty name", "", {.raw_path = std::string("/")}, "\"the call names no valid command\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        auto answer = harness->call(c.command, "{}", c.options);
        ASSERT_TRUE(answer);
        // These calls carry the right key, so they get a 400 with a reason where a call with a
        // wrong key would get silence.
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(answer->body, c.body);
    }
    EXPECT_EQ(echo_calls.load(), 1);  // only the command the plugin does not know reached it
}

TEST_F(BridgeFixture, a_foreign_origin_header_is_not_a_local_page) {
    // The request is put together by hand to set the Origin header directly, where the earlier
    // case changes the page's address. The key is right, so the call is answered with a refusal
    // and not dropped.
    platform::HeadlessWindowSystem::PageRequest request;
    request.scheme = "ipc";
    request.path = "/" + testing::encode_command("plugin:echo|args");
    request.headers = {{"Origin", "https://elsewhere.example"},
                       {"Qb-Invoke-Key", harness->invoke_key()}};
    auto answer = harness->request(std::move(request));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(echo_calls.load(), 0);
}

TEST_F(BridgeFixture, application_commands_reach_the_handler_or_are_not_found) {
    auto found = harness->call("native_echo");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->body, R"({"window":"main"})");
    // Names are compared with their case: one capital letter makes this a different, unknown
    // command.
    auto missing = harness->call("native_Echo");
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->status, 400);
    EXPECT_EQ(missing->body, "\"command native_Echo not found\"");
    // Only the page's address differs from the first call, so the refusal comes from the origin
    // check and not from the handler.
    auto foreign =
        harness->call("native_echo", "{}", {.page_uri = std::string("https://elsewhere.example/")});
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->status, 400);
}

TEST_F(BridgeFixture, payloads_arrive_unchanged_and_bad_json_is_rejected) {
    auto object = harness->call("plugin:echo|args", R"({"a":[1,2],"b":"\u4e2d"})");
    ASSERT_TRUE(object);
    EXPECT_EQ(object->status, 200);
    EXPECT_EQ(object->body, R"({"a":[1,2],"b":"中"})");

    // The array and the quoted text are valid JSON but not objects, and they get the same message
    // as broken text does.
    for (const char* bad : {"", "{", "[]", "\"text\"", "{\"a\":}", "nul"}) {
        SCOPED_TRACE(bad);
        auto answer = harness->call("plugin:echo|args", bad);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, 400);
        EXPECT_EQ(answer->body, "\"command plugin:echo|args expects a JSON object of arguments\"");
    }

    // The length is given because the first byte is NUL, where a plain C string would end at once.
    // The byte 0xFF never occurs in UTF-8, so the payload would not survive being treated as text.
    const std::string bytes("\x00\x01\xff raw", 6);
    auto raw =
        harness->call("plugin:echo|bytes", bytes, {.content_type = "application/octet-stream"});
    ASSERT_TRUE(raw);
    EXPECT_EQ(raw->content_type, "application/octet-stream");
    EXPECT_EQ(raw->body, bytes);
}

TEST_F(BridgeFixture, a_call_taken_and_forgotten_is_still_answered) {
    // The plugin said it handled this command and then let the call go. Without an answer from the
    // host, the page would wait for one that never comes.
    auto answer = harness->call("plugin:echo|forget");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(answer->body, "\"command plugin:echo|forget ended without an answer\"");
}

TEST_F(BridgeFixture, answers_let_the_local_origin_read_them) {
    auto answer = harness->call("plugin:app|identifier");
    ASSERT_TRUE(answer);
    // The page's origin and the ipc address differ, so a browser lets the page's script read the
    // answer only when this header names its origin. Name and value are looked for as one pair.
    const platform::Header cors{"Access-Control-Allow-Origin", "app://localhost"};
    EXPECT_NE(std::find(answer->headers.begin(), answer->headers.end(), cors),
              answer->headers.end());
}

// The window system leaves a body past its limit unread; only a caller with the key hears why.
TEST_F(BridgeFixture, a_body_past_the_limit_is_refused_only_to_a_caller_with_the_key) {
    // The key is the only difference between the two requests this builds. No large body is sent:
    // the flag alone tells the host that the body passed the limit.
    const auto oversized = [this](bool with_key) {
        platform::HeadlessWindowSystem::PageRequest request;
        request.scheme = "ipc";
        request.path = "/" + testing::encode_command("plugin:echo|bytes");
        request.headers = {{"Content-Type", "application/octet-stream"},
                           {"Origin", "app://localhost"}};
        if (with_key) {
            request.headers.emplace_back("Qb-Invoke-Key", harness->invoke_key());
        }
        request.body_too_large = true;
        return harness->request(std::move(request));
    };
    const std::size_t dropped_before = harness->system().dropped();
    // Without the key the size makes no difference: the call is dropped like any other keyless
    // one, and the caller learns nothing about the limit.
    EXPECT_FALSE(oversized(false).has_value());
    EXPECT_EQ(harness->system().dropped(), dropped_before + 1);

    auto refused = oversized(true);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(refused->body, "\"the call's body is too large\"");
    // A refusal needs the header as much as a success does, or the page could not read why its
    // call failed.
    const platform::Header cors{"Access-Control-Allow-Origin", "app://localhost"};
    EXPECT_NE(std::find(refused->headers.begin(), refused->headers.end(), cors),
              refused->headers.end());
    EXPECT_EQ(echo_calls.load(), 0);
}

// An application whose one command, "native_probe", says what it was handed.
struct IntakeFixture : ::testing::Test {
    // The builder gets two functions: one runs the command, the other says from the name alone
    // what the host may take in for it. A name that gets no value from the second is refused
    // before its body is read.
    void SetUp() override {
        auto builder = webhost::Builder::create();
        ASSERT_TRUE(builder);
        builder->invoke_handler(
            [](webhost::App& app, webhost::Call& call) {
                // Read before the arguments are asked for, so it tells whether parsing was already
                // done when the command started and not whether asking caused it.
                const bool parsed = call.arguments_parsed();
                auto args = call.args();
                // The thread is checked inside the command, since that is where it matters.
                // Arguments that failed to parse would show up as null.
                call.resolve(webhost::Json{{"parsed", parsed},
                                           {"main", app.window_system().on_main_thread()},
                                           {"args", args ? **args : webhost::Json()}});
                return true;
            },
            [](std::string_view name) -> std::optional<webhost::CommandIntake> {
                if (name == "native_probe") {
                    return webhost::CommandIntake{1024, true};
                }
                return std::nullopt;
            });
        harness = std::make_unique<HeadlessHarness>(*builder, testing::minimal_context());
        ASSERT_TRUE(harness->ok());
    }

    std::unique_ptr<HeadlessHarness> harness;
};

TEST_F(IntakeFixture, the_command_gets_its_arguments_parsed_before_it_runs_on_the_main_thread) {
    auto answer = harness->call("native_probe", R"({"a":[1,2]})");
    ASSERT_TRUE(answer);
    // Both sides are parsed before they are compared, so the order of the keys in the answer does
    // not matter.
    EXPECT_EQ(webhost::Json::parse(answer->body),
              webhost::Json::parse(R"({"parsed":true,"main":true,"args":{"a":[1,2]}})"));
}

// Refusals that the request's head decides leave its body unread.
TEST_F(IntakeFixture, a_call_refused_from_its_head_is_not_read) {
    // The body is 520 bytes: 512 letters, six characters before them and two after. Reading any
    // part of it would move the counter.
    const std::string body = R"({"a":")" + std::string(512, 'x') + R"("})";
    struct Case {
        const char* label;
        std::string command;
        CallOptions options;
        bool answered;
    };
    // Only the wrong key goes unanswered. The other rows have the right key and are told of their
    // refusal, yet their bodies stay unread as well.
    const std::vector<Case> cases = {
        {"wrong key", "native_probe", {.invoke_key = std::string(64, 'a')}, false},
        {"not listed", "native_other", {}, true},
        {"another origin", "native_probe", {.page_uri = std::string("https://x.example/")}, true},
        {"plugin not allowed", "plugin:ghost|call", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::size_t read_before = harness->system().body_bytes_read();
        auto answer = harness->call(c.command, body, c.options);
        EXPECT_EQ(answer.has_value(), c.answered);
        EXPECT_EQ(harness->system().body_bytes_read(), read_before);
    }
    // The counterpart to the loop: an accepted call adds exactly the body's 520 bytes. This shows
    // that the counter does move, so the unchanged counts above mean something.
    const std::size_t read_before = harness->system().body_bytes_read();
    auto read = harness->call("native_probe", body);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->status, 200);
    EXPECT_EQ(harness->system().body_bytes_read(), read_before + body.size());
}

TEST(BridgeScript, holds_the_key_and_offers_invoke) {
    // The script is only searched as text and never run. The key has to appear in quotes, as a
    // string the script can send with its calls.
    const std::string script = webhost::bridge_script("0123abcd");
    EXPECT_NE(script.find("\"0123abcd\""), std::string::npos);
    EXPECT_NE(script.find("__QB_HOST__"), std::string::npos);
    EXPECT_NE(script.find("ipc://localhost/"), std::string::npos);
}

}  // namespace
}  // namespace qb
