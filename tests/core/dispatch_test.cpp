// The native command dispatcher: exact names in a fixed list, the framework's argument texts
// before any broker code runs, and no answer made up for brokers that do not exist yet.
#include <gtest/gtest.h>

#include <future>

#include "app/native_dispatch.hpp"
#include "core/export/native_export.hpp"
#include "core/files/native_files.hpp"
#include "core/lan/native_lan.hpp"
#include "core/print/native_print.hpp"
#include "tests/core/core_test_support.hpp"

namespace qb {
namespace {

using testing::FileBrokerApp;
using Reply = FileBrokerApp::Reply;
using webhost::Json;

// The name goes into the answer unchanged and by its full length, so a tab, a zero byte or a
// trailing space in the name has to come back too.
std::string not_found(const std::string& command) {
    return "command " + command + " not found";
}

// `key` is not always a JSON key. The same form reports the caller under `window` and a missing
// broker under `state`, so one helper serves the tests of all three.
std::string argument_text(const std::string& command, const std::string& key,
                          const std::string& why) {
    return "invalid argument `" + key + "` of command `" + command + "`: " + why;
}

TEST(NativeDispatch, names_outside_the_list_are_not_found) {
    FileBrokerApp app;
    using namespace std::string_literals;
    // The `s` suffix on the names with a zero byte is needed. As plain literals they would stop at
    // that byte: "native_file_capabilities\0" would become the listed name itself and be found,
    // and the last entry would become an empty name.
    const std::string names[] = {
        // Near misses of listed names.
        "Native_file_capabilities", "NATIVE_FILE_CAPABILITIES", "native_file_capabilitiesX",
        "native_file_capabilities_", "native_file", "native_apple_sign_in_capabilities",
        "native_lan", "native_print", "native_lan_cancelled",
        // A listed name with one more byte of any kind at its end.
        "native_file_capabilities ", "native_file_capabilities\0"s, "native_cancel_print\t",
        "native_lan_cancel\n", "native_commit_save\x7f", "native_share_status%",
        "native_export_begin/", "native_file_capabilities\u00e9", " native_file_capabilities",
        "\0native_file_capabilities"s};
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        EXPECT_EQ(app.call(name, Json::object()).error_text(), not_found(name));
    }
}

TEST(NativeDispatch, argument_errors_are_the_framework_text_and_touch_no_broker) {
    FileBrokerApp app;
    struct Case {
        const char* command;
        std::string body;
        std::string key;
        std::string why;
        // The window the call comes from. One case repeats the empty arguments from "other", where
        // the same argument text is expected as from "main".
        std::string window = "main";
    };
    // A valid id keeps `operationId` out of the way in the cases whose fault is in a later key.
    const std::string id = testing::new_operation_id();
    // Where the body is no JSON object at all, the text names the key the command wants, here
    // `operationId`. The remaining bodies have one fault each: a key left out, a number or null
    // where a string belongs, or a kind in the wrong case ("PDF" is not "pdf").
    const Case cases[] = {
        {"native_begin_file_operation", "{}", "operationId", "missing required key"},
        {"native_begin_file_operation", "{}", "operationId", "missing required key", "other"},
        {"native_begin_file_operation", R"({"operationId":5})", "operationId", "expected a string"},
        {"native_begin_file_operation", "[]", "operationId", "the arguments are not a JSON object"},
        {"native_begin_file_operation", "not json", "operationId",
         "the arguments are not a JSON object"},
        {"native_cancel_file_operation", R"({"operationId":")" + id + R"(","generation":1})",
         "generation", "expected a string"},
        {"native_select_save_target",
         R"({"operationId":")" + id + R"(","generation":"1","filename":"a.pdf"})", "kind",
         "missing required key"},
        {"native_select_save_target",
         R"({"operationId":")" + id + R"(","generation":"1","filename":"a.pdf","kind":"PDF"})",
         "kind", R"(expected "pdf" or "csv")"},
        {"native_commit_save",
         R"({"operationId":")" + id + R"(","generation":"1","ticket":"t","contentBase64":null})",
         "contentBase64", "expected a string"},
        {"native_pick_images", R"({"operationId":")" + id + R"("})", "generation",
         "missing required key"},
        {"native_read_selected_image", R"({"operationId":")" + id + R"(","generation":"1"})",
         "ticket", "missing required key"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.body);
        testing::CallOptions options;
        options.window_label = c.window;
        // The body is sent as raw text, since "not json" could not be written as a Json value.
        EXPECT_EQ(app.call_raw(c.command, c.body, options).error_text(),
                  argument_text(c.command, c.key, c.why));
    }
    // The broker's state is read directly, because an error text alone would not show that the
    // broker was left untouched. A begin that ran would have moved the counter from 0, as the
    // first operation gets generation "1", and would have left its id behind.
    auto locked = app.broker().state().lock();
    EXPECT_EQ((*locked)->generation_counter, 0U);
    EXPECT_TRUE((*locked)->recent_ids.empty());
    EXPECT_TRUE(app.dialogs().requests().empty());
}

// The application with all four brokers.
std::unique_ptr<testing::HeadlessHarness> all_brokers_app() {
    // Commands of all four families are called on this application, and a command whose broker is
    // not managed can be refused over its `state` argument instead of the fault under test. The
    // result may be null, so callers check it before use.
    return testing::start_command_app([](webhost::Builder& builder) {
        builder
            .manage(std::make_shared<core::NativeFileBroker>(core::FileBrokerSeams{
                std::make_shared<platform::ScriptedFileDialogs>(), &platform::system_save_files(),
                core::k_file_operation_lifetime}))
            .manage(std::make_shared<core::NativePrintBroker>())
            .manage(std::make_shared<core::NativeLanBroker>())
            .manage(std::make_shared<core::NativeExportBroker>());
    });
}

// The limit appears as a plain decimal number of bytes, so 64 KiB reads as 65536.
std::string too_large_text(const std::string& command, std::size_t limit) {
    return "invalid arguments of command `" + command + "`: longer than the "
           + std::to_string(limit) + " bytes that the command takes";
}

// A call whose text is exactly `size` bytes: `args` with `padding` filled up to that size.
std::string call_of_size(Json args, const std::string& padding, std::size_t size) {
    // The key goes in with an empty value first, so that its name, quotes and colon are counted in
    // `bare`. After that each 'A' adds exactly one byte, as it needs no escape. For `extra` alone,
    // a compact text of 12 bytes takes 65,525 letters to reach 65,537. If `args` already has the
    // key, its value is replaced, as happens to the `operationId` of native_lan_begin.
    args[padding] = "";
    const std::size_t bare = args.dump().size();
    // The subtraction below is unsigned, so a bare text longer than `size` would wrap round to an
    // enormous length.
    EXPECT_LE(bare, size);
    args[padding] = std::string(size - bare, 'A');
    return args.dump();
}

TEST(NativeDispatch, arguments_longer_than_a_command_takes_are_refused_before_they_are_read_whole) {
    auto harness = all_brokers_app();
    ASSERT_TRUE(harness && harness->ok());
    const auto call = [&](const std::string& command, std::string text,
                          const testing::CallOptions& options = {}) {
        return testing::call_command(*harness, command, std::move(text), options);
    };
    constexpr std::size_t k_records = std::size_t{64} * 1024;
    // The Base64 text of 32 MiB takes 33,554,432 / 3 rounded up, times 4, which is 44,739,244
    // characters. With 64 KiB on top for the rest of the arguments the limit is 44,804,780 bytes.
    constexpr std::size_t k_documents = std::size_t{44'739'244} + k_records;
    const std::string id = testing::new_operation_id();
    struct Case {
        const char* command;
        std::string body;
        std::size_t limit;
    };
    // The first body is 44 MiB against a limit of 64 KiB, so reading it whole would show clearly
    // in the byte count. The others are one byte over their limit, which pins the exact boundary
    // for both limits.
    const Case cases[] = {
        // A large extra argument to a command that takes none.
        {"native_file_capabilities",
         call_of_size(Json::object(), "extra", std::size_t{44} * 1024 * 1024), k_records},
        {"native_cancel_print", call_of_size({{"operationId", id}}, "extra", k_records + 1),
         k_records},
        {"native_lan_begin", call_of_size({{"operationId", id}}, "operationId", k_records + 1),
         k_records},
        {"native_export_begin", call_of_size({{"version", 1}}, "document", k_records + 1),
         k_records},
        {"native_commit_save",
         call_of_size({{"operationId", id}, {"generation", "1"}, {"ticket", id}}, "contentBase64",
                      k_documents + 1),
         k_documents},
        {"native_share_prepare", call_of_size(Json::object(), "request", k_documents + 1),
         k_documents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        // The counter runs over all calls of the harness, so the bytes of one call are the
        // difference between two readings.
        const std::size_t read_before = harness->system().body_bytes_read();
        EXPECT_EQ(call(c.command, c.body).error_text(), too_large_text(c.command, c.limit));
        // One byte past the limit may be read, as that byte is what tells a body that is too long
        // from one that just fits.
        EXPECT_LE(harness->system().body_bytes_read() - read_before, c.limit + 1);
    }
    // The checks that come before the arguments still come first, inline and in a task.
    testing::CallOptions not_a_window;
    // With an empty label the call belongs to no window. The bodies below are too long as well, so
    // the answer shows which of the two checks comes first.
    not_a_window.window_label = "";
    not_a_window.page_uri = "app://localhost/index.html";
    for (const auto& [command, limit] : {std::pair{"native_cancel_file_operation", k_records},
                                         std::pair{"native_commit_save", k_documents}}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(call(command, call_of_size(Json::object(), "extra", limit + 1), not_a_window)
                      .error_text(),
                  argument_text(command, "window", "the caller is not a window"));
    }
    // At the limit the arguments are read and reach the command.
    const Reply at_limit =
        call("native_commit_save",
             call_of_size({{"operationId", id}, {"generation", "1"}, {"ticket", id}},
                          "contentBase64", k_documents));
    // No operation was begun for this id, so a refusal is still expected. What matters is that it
    // is neither the length text nor an argument text: the call got past both checks.
    EXPECT_EQ(at_limit.status, 400);
    EXPECT_NE(at_limit.error_text(), too_large_text("native_commit_save", k_documents));
    EXPECT_FALSE(at_limit.error_text().starts_with("invalid argument"));
}

TEST(NativeDispatch, a_small_command_is_answered_while_a_large_call_still_arrives) {
    FileBrokerApp app;
    const FileBrokerApp::Begun begun = app.begin();
    std::promise<void> arrive;
    testing::CallOptions slow;
    // The commit's body is held back until the promise is fulfilled, which puts the order of
    // events in the test's hands instead of leaving it to timing.
    slow.body_arrives = arrive.get_future().share();
    auto commit =
        app.harness().send("native_commit_save",
                           Json{{"operationId", begun.operation_id},
                                {"generation", begun.generation},
                                {"ticket", testing::new_operation_id()},
                                {"contentBase64", std::string(std::size_t{8} * 1024 * 1024, 'A')}}
                               .dump(),
                           slow);
    // Inline and task commands alike go on while the commit's body is still on its way.
    EXPECT_TRUE(app.call("native_file_capabilities", Json::object()).ok());
    // Generation "99" is not the one that was begun, so the answer is false and nothing is
    // cancelled. The operation has to stay alive for the select call that follows.
    EXPECT_EQ(app.call("native_cancel_file_operation",
                       {{"operationId", begun.operation_id}, {"generation", "99"}})
                  .json(),
              Json(false));
    // A name without an extension is refused, so this call gets its answer without a scripted
    // dialog having to be set up.
    EXPECT_EQ(app.call("native_select_save_target", {{"operationId", begun.operation_id},
                                                     {"generation", begun.generation},
                                                     {"filename", "no-dot"},
                                                     {"kind", "pdf"}})
                  .error_text(),
              "保存文件名无效；请选择普通 PDF/CSV 文件名");
    // A wait of zero only looks at the future. Still pending here, it proves that the three
    // answers above did not have to wait for the commit.
    EXPECT_EQ(commit.wait_for(std::chrono::milliseconds(0)), std::future_status::timeout);
    arrive.set_value();
    const auto committed = commit.get();
    ASSERT_TRUE(committed);
    // The ticket is a fresh id that no save dialog gave out, so the commit is refused once its
    // body is in.
    EXPECT_EQ(committed->status, 400);
}

// An inline command's call is handed over only after every earlier one: of two begins sent
// together the first is the one that begins, whichever body was read first.
TEST(NativeDispatch, inline_commands_run_in_the_order_their_calls_came) {
    FileBrokerApp app;
    const std::string first = testing::new_operation_id();
    const std::string second = testing::new_operation_id();
    std::promise<void> arrive;
    testing::CallOptions slow;
    slow.body_arrives = arrive.get_future().share();
    // The earlier call's body is held back while the later call's is there at once. Handing calls
    // over as their bodies are read would therefore let the later one begin first.
    auto earlier = app.harness().send("native_begin_file_operation",
                                      Json{{"operationId", first}}.dump(), slow);
    auto later =
        app.harness().send("native_begin_file_operation", Json{{"operationId", second}}.dump());
    // The pause gives a call handed over out of turn time to be answered. A later call that keeps
    // its place is still waiting after 300 ms.
    EXPECT_EQ(later.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout);
    arrive.set_value();
    const auto first_answer = earlier.get();
    const auto second_answer = later.get();
    ASSERT_TRUE(first_answer && second_answer);
    // Generation "1" shows that this was the first begin to reach the broker, and the refusal
    // below that the second found it in progress. In the wrong order the two answers would be
    // swapped.
    EXPECT_EQ(Json::parse(first_answer->body), Json({{"operationId", first}, {"generation", "1"}}));
    EXPECT_EQ(second_answer->body, Json("已有系统文件操作正在进行，请先完成或取消").dump());
}

// Whichever broker a command has and whatever form its own failures take, a top-level key given
// twice is the framework's argument text naming that key, before any key is read.
TEST(NativeDispatch, a_key_given_twice_is_refused_naming_it_by_every_command) {
    auto harness = all_brokers_app();
    ASSERT_TRUE(harness && harness->ok());
    // The quotes are part of the two strings, so they can be pasted straight into JSON text. The
    // bodies are put together by hand because setting a key of a Json value again replaces it and
    // would leave no duplicate to send.
    const std::string id = '"' + testing::new_operation_id() + '"';
    const std::string other = '"' + testing::new_operation_id() + '"';
    const std::string share_key =
        R"({"version":1,"family":"share","operationId":)" + id + R"(,"generation":)" + other + "}";
    struct Case {
        const char* command;
        std::string body;
        const char* key;
    };
    // The repeated key may be one the command does not know (`extra`, `x`), may have another key
    // in between, as with native_lan_cancel, and may carry the same value twice, as `version` and
    // `request` do. It is refused in each of these forms.
    const Case cases[] = {
        {"native_file_capabilities", R"({"extra":1,"extra":2})", "extra"},
        {"native_begin_file_operation",
         "{\"operationId\":" + id + ",\"operationId\":" + other + "}", "operationId"},
        {"native_cancel_file_operation",
         "{\"operationId\":" + id + R"(,"generation":"1","generation":"2"})", "generation"},
        {"native_commit_save",
         "{\"operationId\":" + id
             + R"(,"generation":"1","ticket":"t","contentBase64":"QQ==","contentBase64":"Qg=="})",
         "contentBase64"},
        {"native_cancel_print", "{\"operationId\":" + id + ",\"operationId\":" + other + "}",
         "operationId"},
        {"native_lan_cancel",
         "{\"generation\":" + other + ",\"operationId\":" + id + ",\"generation\":" + id + "}",
         "generation"},
        {"native_export_capabilities", R"({"version":1,"version":1})", "version"},
        {"native_export_begin",
         "{\"version\":1,\"operationId\":" + id
             + R"(,"document":{"kind":"pdf","title":"document"},"version":2})",
         "version"},
        {"native_export_status",
         "{\"version\":1,\"operationId\":" + id + ",\"generation\":" + other
             + ",\"operationId\":" + other + "}",
         "operationId"},
        {"native_share_status", R"({"request":)" + share_key + R"(,"request":)" + share_key + "}",
         "request"},
        {"native_share_cancel", R"({"request":)" + share_key + R"(,"x":1,"x":1})", "x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.body);
        EXPECT_EQ(testing::call_command(*harness, c.command, c.body, {}).error_text(),
                  argument_text(c.command, c.key, "the key is given twice"));
    }
    // A key given twice inside a record is the record's own refusal, naming the record.
    const std::string nested =
        R"({"request":{"version":1,"version":1,"family":"share","operationId":)" + id
        + R"(,"generation":)" + other + "}}";
    const std::string refused =
        testing::call_command(*harness, "native_share_status", nested, {}).error_text();
    // Only the beginning is compared. It names `request`, the top-level key, and not the inner
    // `version`; the rest of the text is the record's own.
    EXPECT_TRUE(refused.starts_with("invalid argument `request` of command `native_share_status`"))
        << refused;
}

TEST(NativeDispatch, a_caller_that_is_not_a_window_is_refused_first) {
    FileBrokerApp app;
    testing::CallOptions options;
    options.window_label = "";
    options.page_uri = "app://localhost/index.html";
    for (const char* command : {"native_file_capabilities", "native_begin_file_operation",
                                "native_commit_save", "native_pick_images"}) {
        SCOPED_TRACE(command);
        // For the commands that need an `operationId`, "{}" would be an argument error too, so the
        // expected text also proves that the caller is judged before the arguments.
        EXPECT_EQ(app.call_raw(command, "{}", options).error_text(),
                  argument_text(command, "window", "the caller is not a window"));
    }
}

TEST(NativeDispatch, a_broker_that_is_not_managed_is_named_as_the_state_argument) {
    // The builder gets the command handler and no broker, so the arguments of the begin below are
    // valid and the missing state is the one thing left to refuse.
    auto builder = webhost::Builder::create();
    ASSERT_TRUE(builder);
    builder->invoke_handler(app::dispatch_native_command, app::native_command_intake);
    testing::HeadlessHarness harness(*builder, testing::minimal_context());
    const auto begun = harness.call("native_begin_file_operation",
                                    R"({"operationId":")" + testing::new_operation_id() + R"("})");
    ASSERT_TRUE(begun);
    EXPECT_EQ(Json::parse(begun->body),
              argument_text("native_begin_file_operation", "state", "the state is not managed"));
    // native_file_capabilities is answered without a managed broker, so a page can ask for it in
    // any application that has this handler.
    const auto capabilities = harness.call("native_file_capabilities");
    ASSERT_TRUE(capabilities);
    EXPECT_EQ(capabilities->status, 200);
}

}  // namespace
}  // namespace qb
