// The internal plugins and the push plugin once a call reaches them, under a permissive table
// that grants every name to every window: the refusal texts, the push gate, the order of the
// push commands' checks and the window rule.
#include <gtest/gtest.h>

#include "app/internal_plugins.hpp"
#include "core-host/native_push_plugin.hpp"
#include "core-host/push_gate.hpp"
#include "tests/support/headless_harness.hpp"
#include "tests/surface/page_calls.hpp"

namespace qb {
namespace {

using testing::json_text;

// window has no default, so each row states which window calls; for the push commands that can
// decide the outcome.
struct Row {
    const char* label;
    const char* command;
    const char* body;
    const char* window;
    int status;
    std::string answer;
};

struct ReachedFixture : ::testing::Test {
    void SetUp() override { start(nullptr); }

    // Builds the harness anew, so a test may call it again with a state of its own. A null
    // existing registers nothing, which leaves the push plugin without a state from the test.
    void start(std::shared_ptr<push::PushState> existing) {
        harness.reset();
        auto builder = webhost::Builder::create();
        ASSERT_TRUE(builder);
        // Registered before the plugins are added, so that the push plugin's setup meets a state
        // that is already there.
        if (existing) {
            builder->manage(existing);
        }
        builder->plugin(push::make_push_plugin())
            .plugin(app::make_fold_plugin())
            .plugin(app::make_lan_internal_plugin())
            .plugin(app::make_file_export_internal_plugin());
        webhost::Context context = testing::minimal_context();
        webhost::WindowConfig other = context.windows.front();
        other.label = "other";
        context.windows.push_back(other);
        // Grants are found by exact name, so even the misspelt and empty names need an entry.
        // Without one, plugin:quillbrook-push|Status would be refused as not allowed and the push
        // gate would never see it.
        for (const char* command :
             {"plugin:quillbrook-fold|", "plugin:quillbrook-fold|layout",
              "plugin:quillbrook-lan-internal|discover",
              "plugin:quillbrook-file-export-internal|export", "plugin:quillbrook-push|get_token",
              "plugin:quillbrook-push|status", "plugin:quillbrook-push|subscribe",
              "plugin:quillbrook-push|unsubscribe", "plugin:quillbrook-push|set_enabled",
              "plugin:quillbrook-push|Status", "plugin:quillbrook-push|statuss",
              "plugin:quillbrook-push|"}) {
            // The pattern * covers both main and other, so a refusal because of the window comes
            // from the plugin and not from the table. No webviews and no scope are named.
            context.permissions.allowed[command] = {
                webhost::CommandGrant{webhost::ExecutionContext::Local, {"*"}, {}, {}}};
        }
        harness = std::make_unique<testing::HeadlessHarness>(*builder, std::move(context));
        ASSERT_TRUE(harness->ok());
    }

    // Takes the array by reference so that its length is kept for the range loop; a pointer would
    // lose it. The rows run in order on one harness. A failed ASSERT returns from this function
    // alone, not from the calling test, and both callers have nothing left to do after it.
    template <std::size_t N>
    void expect_rows(const Row (&rows)[N]) {
        for (const Row& row : rows) {
            SCOPED_TRACE(row.label);
            testing::CallOptions options;
            options.window_label = row.window;
            auto answer = harness->call(row.command, row.body, options);
            ASSERT_TRUE(answer);
            EXPECT_EQ(answer->status, row.status);
            EXPECT_EQ(answer->body, row.answer);
        }
    }

    std::unique_ptr<testing::HeadlessHarness> harness;
};

// The refusal does not depend on the input. fold gives one text for an empty command name and for
// a call from other, and export gives its text even for a body that is not JSON, so bad arguments
// do not change the reply.
TEST_F(ReachedFixture, internal_plugins_refuse_every_call_with_their_own_text) {
    const Row rows[] = {
        {"fold, empty name", "plugin:quillbrook-fold|", "{}", "main", 400,
         json_text("The fold layout bridge has no commands")},
        {"fold", "plugin:quillbrook-fold|layout", "{}", "other", 400,
         json_text("The fold layout bridge has no commands")},
        {"lan", "plugin:quillbrook-lan-internal|discover", "{}", "main", 400,
         json_text("Internal LAN methods are unavailable to WebView commands")},
        {"export", "plugin:quillbrook-file-export-internal|export", "not json", "main", 400,
         json_text("Internal export methods are unavailable to WebView commands")},
    };
    expect_rows(rows);
}

// The order shows in the calls from other: subscribe without onEvent gets the argument error,
// while subscribe with a valid channel gets the window refusal. If the window were checked first,
// both would get the refusal. The last three rows have names outside the gate's set and get its
// text, which names neither an argument nor a window.
TEST_F(ReachedFixture, push_commands_check_arguments_then_the_window) {
    const std::string unsupported = R"({"status":"unsupported"})";
    const std::string window_refusal = json_text("Push is unavailable to this window");
    // Row order matters for the disable row and the status row after it, which shows that
    // switching push off leaves the answer at unsupported. unsubscribe accepts 0 although no row
    // subscribed that channel, but refuses -1 and 1.5. In a channel text a number has to follow
    // the colon: 7 passes and x does not.
    const Row rows[] = {
        {"token", "plugin:quillbrook-push|get_token", "{}", "main", 200, unsupported},
        {"status", "plugin:quillbrook-push|status", "{}", "main", 200, unsupported},
        {"token, other window", "plugin:quillbrook-push|get_token", "{}", "other", 400,
         window_refusal},
        {"status, other window", "plugin:quillbrook-push|status", "{}", "other", 400,
         window_refusal},
        {"subscribe", "plugin:quillbrook-push|subscribe", R"({"onEvent":"__CHANNEL__:7"})", "main",
         200, "null"},
        {"subscribe, other window", "plugin:quillbrook-push|subscribe",
         R"({"onEvent":"__CHANNEL__:7"})", "other", 400, window_refusal},
        {"subscribe without a channel, other window", "plugin:quillbrook-push|subscribe", "{}",
         "other", 400,
         json_text("invalid argument `onEvent` of command `subscribe`: missing required key")},
        {"subscribe with a number", "plugin:quillbrook-push|subscribe", R"({"onEvent":7})", "main",
         400, json_text("invalid argument `onEvent` of command `subscribe`: expected a string")},
        {"subscribe with a bad channel", "plugin:quillbrook-push|subscribe",
         R"({"onEvent":"__CHANNEL__:x"})", "main", 400,
         json_text("invalid argument `onEvent` of command `subscribe`: the channel value is "
                   "invalid")},
        {"subscribe with arguments that are not an object", "plugin:quillbrook-push|subscribe",
         "[1]", "main", 400,
         json_text("command plugin:quillbrook-push|subscribe expects a JSON object of arguments")},
        {"unsubscribe 0", "plugin:quillbrook-push|unsubscribe", R"({"channelId":0})", "main", 200,
         "null"},
        {"unsubscribe -1", "plugin:quillbrook-push|unsubscribe", R"({"channelId":-1})", "main", 400,
         json_text("invalid argument `channelId` of command `unsubscribe`: expected a "
                   "non-negative integer")},
        {"unsubscribe 1.5", "plugin:quillbrook-push|unsubscribe", R"({"channelId":1.5})", "main",
         400,
         json_text("invalid argument `channelId` of command `unsubscribe`: expected a "
                   "non-negative integer")},
        {"disable", "plugin:quillbrook-push|set_enabled", R"({"enabled":false})", "main", 200,
         "null"},
        {"status after disabling", "plugin:quillbrook-push|status", "{}", "main", 200, unsupported},
        {"enabled as text", "plugin:quillbrook-push|set_enabled", R"({"enabled":"false"})", "main",
         400, json_text("invalid argument `enabled` of command `set_enabled`: expected a boolean")},
        {"enabled, other window", "plugin:quillbrook-push|set_enabled", R"({"enabled":true})",
         "other", 400, window_refusal},
        {"gate: capital letter", "plugin:quillbrook-push|Status", "{}", "main", 400,
         json_text("Unsupported push command")},
        {"gate: one letter more", "plugin:quillbrook-push|statuss", "{}", "main", 400,
         json_text("Unsupported push command")},
        {"gate: empty name", "plugin:quillbrook-push|", "{}", "main", 400,
         json_text("Unsupported push command")},
    };
    expect_rows(rows);
}

TEST_F(ReachedFixture, push_setup_keeps_a_state_that_is_already_registered) {
    // SetUp passed no state, so the one found here was not supplied by the test.
    EXPECT_TRUE(harness->app().state<push::PushState>());
    auto existing = std::make_shared<push::PushState>();
    start(existing);
    // Comparing shared pointers compares addresses, so a fresh state put in place of existing
    // would fail even with equal contents.
    EXPECT_EQ(harness->app().state<push::PushState>(), existing);
}

// Builds two harnesses that differ in the three internal plugins alone and compares how many
// states each holds. Measuring against a bare harness, not against zero, allows for states that
// exist without these plugins.
TEST(InternalPlugins, setup_steps_leave_no_state) {
    auto without = webhost::Builder::create();
    auto with = webhost::Builder::create();
    ASSERT_TRUE(without && with);
    with->plugin(app::make_fold_plugin())
        .plugin(app::make_lan_internal_plugin())
        .plugin(app::make_file_export_internal_plugin());
    testing::HeadlessHarness bare(*without, testing::minimal_context());
    testing::HeadlessHarness internal(*with, testing::minimal_context());
    ASSERT_TRUE(bare.ok() && internal.ok());
    EXPECT_EQ(internal.app().states().size(), bare.app().states().size());
}

}  // namespace
}  // namespace qb
