// The native command dispatcher: exact names in a fixed list, the framework's argument texts
// before any broker code runs, and no answer made up for brokers that do not exist yet.
#include <gtest/gtest.h>

#include "app/native_dispatch.hpp"
#include "tests/core/core_test_support.hpp"

namespace qb {
namespace {

using testing::FileBrokerApp;
using webhost::Json;

std::string not_found(const std::string& command) {
    return "command " + command + " not found";
}

std::string argument_text(const std::string& command, const std::string& key,
                          const std::string& why) {
    return "invalid argument `" + key + "` of command `" + command + "`: " + why;
}

TEST(NativeDispatch, names_outside_the_list_are_not_found) {
    FileBrokerApp app;
    const char* names[] = {// Near misses of listed names.
                           "Native_file_capabilities",
                           "NATIVE_FILE_CAPABILITIES",
                           "native_file_capabilitiesX",
                           "native_file_capabilities_",
                           "native_file",
                           "native_apple_sign_in_capabilities",
                           "native_lan",
                           "native_print",
                           "native_lan_cancelled"};
    for (const std::string name : names) {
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
        std::string window = "main";
    };
    const std::string id = testing::new_operation_id();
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
        EXPECT_EQ(app.call_raw(c.command, c.body, options).error_text(),
                  argument_text(c.command, c.key, c.why));
    }
    auto locked = app.broker().state().lock();
    EXPECT_EQ((*locked)->generation_counter, 0U);
    EXPECT_TRUE((*locked)->recent_ids.empty());
    EXPECT_TRUE(app.dialogs().requests().empty());
}

TEST(NativeDispatch, a_caller_that_is_not_a_window_is_refused_first) {
    FileBrokerApp app;
    testing::CallOptions options;
    options.window_label = "";
    options.page_uri = "app://localhost/index.html";
    for (const char* command : {"native_file_capabilities", "native_begin_file_operation",
                                "native_commit_save", "native_pick_images"}) {
        SCOPED_TRACE(command);
        EXPECT_EQ(app.call_raw(command, "{}", options).error_text(),
                  argument_text(command, "window", "the caller is not a window"));
    }
}

TEST(NativeDispatch, a_broker_that_is_not_managed_is_named_as_the_state_argument) {
    auto builder = webhost::Builder::create();
    ASSERT_TRUE(builder);
    builder->invoke_handler(app::dispatch_native_command);
    testing::HeadlessHarness harness(*builder, testing::minimal_context());
    const auto begun = harness.call("native_begin_file_operation",
                                    R"({"operationId":")" + testing::new_operation_id() + R"("})");
    ASSERT_TRUE(begun);
    EXPECT_EQ(Json::parse(begun->body),
              argument_text("native_begin_file_operation", "state", "the state is not managed"));
    const auto capabilities = harness.call("native_file_capabilities");
    ASSERT_TRUE(capabilities);
    EXPECT_EQ(capabilities->status, 200);
}

}  // namespace
}  // namespace qb
