// The command surface as the page meets it, through the whole headless pipeline with the
// program's own permission table: the invoke key, the page's origin, the table and its window
// pattern, the plugin lookup, then the plugin with its scope.
#include <gtest/gtest.h>

#include "app/internal_plugins.hpp"
#include "app/permission_table.hpp"
#include "core-host/push_gate.hpp"
#include "platform/link_opener_recording.hpp"
#include "tests/support/headless_harness.hpp"
#include "tests/surface/page_calls.hpp"
#include "webhost/plugins/dialog.hpp"
#include "webhost/plugins/fs.hpp"
#include "webhost/plugins/http.hpp"
#include "webhost/plugins/opener.hpp"

namespace qb {
namespace {

using testing::json_text;

// Nothing listens on port 9 of loopback, so a request that passes its scope fails fast.
constexpr const char* k_host = "localhost:9";

// Commands of the vault, system-http, image, tray and webview plugins are granted here although
// the lookup finds no such plugin, so their replies show that a call passed the table and stopped
// at the next step. A failed ASSERT in SetUp keeps the test body from running, so the tests may
// use harness and opener without a null check.
struct SurfaceFixture : ::testing::Test {
    void SetUp() override {
        auto builder = webhost::Builder::create();
        ASSERT_TRUE(builder);
        opener = std::make_shared<platform::RecordingLinkOpener>();
        // The test keeps its own pointer to this opener, to read what was opened and to make it
        // fail. The opener plugin is added before the dialog plugin, and their page scripts are
        // expected in that order.
        builder->plugin(webhost::make_opener_plugin(opener))
            .plugin(webhost::make_dialog_plugin())
            .plugin(webhost::make_fs_plugin())
            .plugin(push::make_push_plugin())
            .plugin(app::make_fold_plugin())
            .plugin(app::make_lan_internal_plugin())
            .plugin(app::make_file_export_internal_plugin())
            .plugin(webhost::make_http_plugin(webhost::HttpSettings{}));
        webhost::Context context = testing::minimal_context();
        // A second window that differs from the first in its label alone. The grants name the
        // window main, so the same call from other must be refused.
        webhost::WindowConfig other = context.windows.front();
        other.label = "other";
        context.windows.push_back(other);
        context.permissions = app::make_permission_table(k_host);
        harness = std::make_unique<testing::HeadlessHarness>(*builder, std::move(context));
        ASSERT_TRUE(harness->ok());
    }

    std::shared_ptr<platform::RecordingLinkOpener> opener;
    std::unique_ptr<testing::HeadlessHarness> harness;
};

// One call and its expected reply. The last two members have defaults, so a row names a window or
// a page just where it departs from the usual one. answer is the raw JSON body, so an expected
// string includes its quotes.
struct Row {
    const char* label;
    const char* command;
    const char* body;
    int status;
    std::string answer;
    const char* window = "main";
    const char* page = nullptr;
};

// The table's refusal quotes the full name with its plugin: prefix. A plugin that lacks a command
// quotes the bare name, as in "command register_listener not found", so the text tells which step
// stopped the call.
std::string not_allowed(const std::string& command) {
    return json_text(command + " not allowed");
}

TEST_F(SurfaceFixture, each_call_gets_its_exact_outcome) {
    const std::string scope_refusal =
        json_text("the URL is not allowed by the scope of this command");
    const Row rows[] = {
        {"identifier", "plugin:app|identifier", "{}", 200, "\"com.tovin.quillbrook.school\""},
        {"name", "plugin:app|name", "{}", 200, "\"Quillbrook School\""},
        {"version", "plugin:app|version", "{}", 200, "\"2.1.1\""},
        {"framework version", "plugin:app|framework_version", "{}", 200, "\"1.0.0\""},
        {"bundle type", "plugin:app|bundle_type", "{}", 200, "null"},
        {"multiple windows", "plugin:app|supports_multiple_windows", "{}", 200, "false"},
        {"app listener", "plugin:app|register_listener", "{}", 400,
         json_text("command register_listener not found")},
        {"image from a path", "plugin:image|from_path", "{}", 400,
         json_text("plugin image not found")},
        {"tray temp dir", "plugin:tray|set_temp_dir_path", "{}", 400,
         json_text("plugin tray not found")},
        {"devtools", "plugin:webview|internal_toggle_devtools", "{}", 400,
         json_text("plugin webview not found")},
        {"window visible", "plugin:window|is_visible", "{}", 200, "true"},
        {"window focused", "plugin:window|is_focused", "{}", 200, "true"},
        {"window minimised", "plugin:window|is_minimized", "{}", 200, "false"},
        {"window title", "plugin:window|title", "{}", 200, "\"Quillbrook School\""},
        {"window maximised", "plugin:window|is_maximized", "{}", 200, "false"},
        {"window fullscreen", "plugin:window|is_fullscreen", "{}", 200, "false"},
        {"window decorated", "plugin:window|is_decorated", "{}", 200, "true"},
        {"window on top", "plugin:window|is_always_on_top", "{}", 200, "false"},
        {"window inner size", "plugin:window|inner_size", "{}", 200,
         R"({"height":700,"width":1080})"},
        {"window outer position", "plugin:window|outer_position", "{}", 200, R"({"x":0,"y":0})"},
        {"window scale", "plugin:window|scale_factor", "{}", 200, "1.0"},
        {"window monitors", "plugin:window|available_monitors", "{}", 400,
         json_text("command available_monitors not found")},
        {"window resizable", "plugin:window|is_resizable", "{}", 200, "true"},
        {"all windows", "plugin:window|get_all_windows", "{}", 200, R"(["main","other"])"},
        {"toggle maximise", "plugin:window|internal_toggle_maximize", "{}", 400,
         json_text("command internal_toggle_maximize not found")},
        {"window close", "plugin:window|close", "{}", 400, not_allowed("plugin:window|close")},
        {"other window", "plugin:app|identifier", "{}", 400, not_allowed("plugin:app|identifier"),
         "other"},
        {"remote page", "plugin:app|identifier", "{}", 400, not_allowed("plugin:app|identifier"),
         "main", "https://evil.example/index.html"},
        {"vault passes the table", "plugin:vault|vault_get", "{}", 400,
         json_text("plugin vault not found")},
        {"vault from another window", "plugin:vault|vault_get", "{}", 400,
         not_allowed("plugin:vault|vault_get"), "other"},
        {"system http fetch", "plugin:system-http|fetch", "{}", 400,
         json_text("plugin system-http not found")},
        {"system http prepare", "plugin:system-http|prepare", "{}", 400,
         json_text("plugin system-http not found")},
        {"alert", "plugin:dialog|message", R"({"message":"x"})", 400,
         not_allowed("plugin:dialog|message")},
        {"confirm", "plugin:dialog|confirm", R"({"message":"x"})", 400,
         not_allowed("plugin:dialog|confirm")},
        {"fs", "plugin:fs|read_file", R"({"path":"/etc/passwd"})", 400,
         not_allowed("plugin:fs|read_file")},
        {"open a path", "plugin:opener|open_path", R"({"path":"/etc"})", 400,
         not_allowed("plugin:opener|open_path")},
        {"fold", "plugin:quillbrook-fold|x", "{}", 400, not_allowed("plugin:quillbrook-fold|x")},
        {"lan internal", "plugin:quillbrook-lan-internal|x", "{}", 400,
         not_allowed("plugin:quillbrook-lan-internal|x")},
        {"export internal", "plugin:quillbrook-file-export-internal|x", "{}", 400,
         not_allowed("plugin:quillbrook-file-export-internal|x")},
        {"push status", "plugin:quillbrook-push|status", "{}", 200, R"({"status":"unsupported"})"},
        {"push token", "plugin:quillbrook-push|get_token", "{}", 200,
         R"({"status":"unsupported"})"},
        {"push from another window", "plugin:quillbrook-push|status", "{}", 400,
         not_allowed("plugin:quillbrook-push|status"), "other"},
        {"push name in capitals", "plugin:quillbrook-push|Status", "{}", 400,
         not_allowed("plugin:quillbrook-push|Status")},
        {"open a site url", "plugin:opener|open_url", R"({"url":"https://localhost:9/privacy/"})",
         200, "null"},
        {"open mail", "plugin:opener|open_url", R"({"url":"mailto:office@localhost"})", 400,
         scope_refusal},
        {"open phone", "plugin:opener|open_url", R"({"url":"tel:+4912345"})", 400, scope_refusal},
        {"open other host", "plugin:opener|open_url", R"({"url":"https://evil.example/"})", 400,
         scope_refusal},
        {"open plain http", "plugin:opener|open_url", R"({"url":"http://localhost:9/"})", 400,
         scope_refusal},
        {"open without url", "plugin:opener|open_url", "{}", 400,
         json_text("invalid argument `url` of command `open_url`: missing required key")},
        {"open with a program", "plugin:opener|open_url",
         R"({"url":"https://localhost:9/","with":"sh"})", 400,
         json_text("invalid argument `with` of command `open_url`: choosing the program is not "
                   "supported")},
        {"open from another window", "plugin:opener|open_url", R"({"url":"https://localhost:9/x"})",
         400, not_allowed("plugin:opener|open_url"), "other"},
        {"fetch outside the api", "plugin:http|fetch",
         R"({"clientConfig":{"method":"GET","url":"https://localhost:9/uploads/a.png","headers":[]}})",
         400, scope_refusal},
        {"send of an unknown id", "plugin:http|fetch_send", R"({"rid":987654})", 400,
         json_text("the HTTP resource id is not valid")},
        {"read with a text id", "plugin:http|fetch_read_body", R"({"rid":"1"})", 400,
         json_text("invalid argument `rid` of command `fetch_read_body`: expected a non-negative "
                   "integer")},
        {"cancel of an unknown id", "plugin:http|fetch_cancel", R"({"rid":987654})", 200, "null"},
        {"fetch from another window", "plugin:http|fetch", "{}", 400,
         not_allowed("plugin:http|fetch"), "other"},
    };
    // All rows share one harness and run in order. EXPECT lets the remaining rows run after a
    // mismatch, while a missing answer ends the test.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        testing::CallOptions options;
        options.window_label = row.window;
        // A null page leaves the address in CallOptions at its default. The remote row sets
        // another origin, which a grant for the Local context does not cover.
        if (row.page != nullptr) {
            options.page_uri = row.page;
        }
        auto answer = harness->call(row.command, row.body, options);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->status, row.status);
        EXPECT_EQ(answer->body, row.answer);
    }
    // A refusal in the reply would not prove that nothing was opened. Of the open_url rows just
    // the first is in scope, from main and without a program, so exactly one address may be
    // recorded.
    EXPECT_EQ(opener->opened(), std::vector<std::string>{"https://localhost:9/privacy/"});
}

// A URL in scope gets a resource id from fetch, and the connection error shows up in the answer to
// fetch_send. An error of the scope would already have stopped the first call.
TEST_F(SurfaceFixture, a_fetch_within_the_scope_reaches_the_network) {
    auto rid = harness->call(
        "plugin:http|fetch",
        R"({"clientConfig":{"method":"GET","url":"https://localhost:9/api/x","headers":[],"maxRedirections":0}})");
    ASSERT_TRUE(rid);
    // The body is pasted into the next call as the id: a body of 5 gives {"rid":5}. An error body
    // would be a quoted string, so the status has to be 200 first.
    ASSERT_EQ(rid->status, 200) << rid->body;
    auto sent = harness->call("plugin:http|fetch_send", R"({"rid":)" + rid->body + "}");
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->status, 400);
    // The leading quote opens the JSON string. What follows the colon is left open.
    EXPECT_TRUE(sent->body.starts_with("\"error sending request: ")) << sent->body;
    // The failed request is gone with its answer.
    auto again = harness->call("plugin:http|fetch_send", R"({"rid":)" + rid->body + "}");
    ASSERT_TRUE(again);
    // The first send used up the id, so this is the reply for an unknown id, the same as for
    // 987654 in the table of rows, and not a second network error.
    EXPECT_EQ(again->body, json_text("the HTTP resource id is not valid"));
}

// The address is in scope and the window is main, so the call gets as far as the opener. Its
// failure text must reach the page unchanged, as a JSON string with status 400.
TEST_F(SurfaceFixture, an_opener_that_fails_reports_its_failure) {
    opener->fail_with("the link could not be opened: no handler");
    auto answer =
        harness->call("plugin:opener|open_url", R"({"url":"https://localhost:9/terms/"})");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 400);
    EXPECT_EQ(answer->body, json_text("the link could not be opened: no handler"));
}

TEST_F(SurfaceFixture, pages_get_the_bridge_then_the_interceptor_then_the_dialog_overrides) {
    std::vector<std::string> scripts;
    // The test relies on on_main finishing the lambda before it returns: scripts is captured by
    // reference and read right after.
    harness->on_main([&] { scripts = harness->system().window("main")->spec().page_scripts; });
    // Stops before the indexing below, and shows that the other plugins of SetUp add no page
    // script.
    ASSERT_EQ(scripts.size(), 3U);
    EXPECT_NE(scripts[0].find("__QB_HOST__"), std::string::npos);
    EXPECT_EQ(scripts[1], webhost::opener_page_script());
    EXPECT_EQ(scripts[2], webhost::dialog_page_script());
}

}  // namespace
}  // namespace qb
