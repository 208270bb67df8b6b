// The file broker's inline commands through the command bridge: capabilities, begin, cancel,
// generations, the ring of recent ids, expiry, the window guard and a poisoned lock.
#include <gtest/gtest.h>

#include <thread>

#include "tests/core/core_test_support.hpp"

namespace qb {
namespace {

using namespace std::chrono_literals;
using testing::FileBrokerApp;
using webhost::Json;

constexpr const char* k_begin = "native_begin_file_operation";
constexpr const char* k_cancel = "native_cancel_file_operation";

// The reply body is compared as one exact string, so key order, spacing and the wording of both
// limitations are part of what callers rely on. The byte limits are plain numbers, not strings:
// 33554432 is 32 * 1024 * 1024, 20971520 is 20 * 1024 * 1024 and 104857600 is 100 * 1024 * 1024.
TEST(FileBroker, capabilities_are_the_fixed_record) {
    FileBrokerApp app;
    const auto reply = app.call("native_file_capabilities", Json::object());
    ASSERT_TRUE(reply.ok());
    EXPECT_EQ(
        reply.body,
        R"({"platform":"windows","fileSave":true,"imageSelection":true,"sharing":false,)"
        R"("camera":false,"heicConversion":false,"maxFileBytes":33554432,)"
        R"("maxImageBytes":20971520,"maxBatchBytes":104857600,"maxPages":20,)"
        R"("limitations":["仅用户明确选择的文件/保存目标；JPEG/PNG/WebP，不支持相机、HEIC )"
        R"(转换或系统分享","保存仅创建新文件，不覆盖已有文件；实际设备权限与硬件仍需验收"]})");
}

TEST(FileBroker, one_operation_at_a_time_with_the_next_generation_each) {
    FileBrokerApp app;
    const std::string first = testing::new_operation_id();
    const auto begun = app.call(k_begin, {{"operationId", first}});
    ASSERT_TRUE(begun.ok());
    EXPECT_EQ(begun.body, R"({"operationId":")" + first + R"(","generation":"1"})");

    const std::string second = testing::new_operation_id();
    // The first operation is still current, so a fresh and valid id is refused too.
    EXPECT_EQ(app.call(k_begin, {{"operationId", second}}).error_text(),
              "已有系统文件操作正在进行，请先完成或取消");
    // A malformed id gets the id error even while an operation is running, so the form of the id
    // is checked before the busy state.
    EXPECT_EQ(app.call(k_begin, {{"operationId", "not-a-uuid"}}).error_text(), "操作标识无效");

    EXPECT_EQ(app.call(k_cancel, {{"operationId", first}, {"generation", "1"}}).body, "true");
    // The first cancel already removed the operation. Repeating it is no error, it just finds
    // nothing and answers false.
    EXPECT_EQ(app.call(k_cancel, {{"operationId", first}, {"generation", "1"}}).body, "false");
    const auto next = app.call(k_begin, {{"operationId", second}});
    EXPECT_EQ(next.json()["generation"], "2");  // failed begins took no generation
    EXPECT_EQ(app.call(k_cancel, {{"operationId", second}, {"generation", "2"}}).body, "true");
    // Cancelling does not release an id for reuse. The second operation is cancelled beforehand,
    // so the busy answer cannot hide this one.
    EXPECT_EQ(app.call(k_begin, {{"operationId", first}}).error_text(), "旧操作标识不可重复使用");
}

// Cancel has two ways to refuse. A generation text that is not a plain positive decimal gives an
// error, while a well-formed key that does not match the current operation gives a plain false.
TEST(FileBroker, cancel_answers_false_for_any_key_but_the_current_one) {
    FileBrokerApp app;
    const auto begun = app.begin();
    struct Case {
        const char* label;
        std::string operation_id;
        std::string generation;
        std::string expected;
    };
    // The expected texts are raw JSON bodies, so an error message carries its own quotes and false
    // has none. The last row shows that cancel does not check the form of the id: "x" simply
    // matches nothing, whereas begin would reject it.
    const Case cases[] = {
        {"generation zero", begun.operation_id, "0", R"("操作代际无效")"},
        {"leading zero", begun.operation_id, "01", R"("操作代际无效")"},
        {"not a number", begun.operation_id, "one", R"("操作代际无效")"},
        {"wrong generation", begun.operation_id, "2", "false"},
        {"unknown id", testing::new_operation_id(), begun.generation, "false"},
        {"not even an id", "x", begun.generation, "false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(
            app.call(k_cancel, {{"operationId", c.operation_id}, {"generation", c.generation}})
                .body,
            c.expected);
    }
    // The right key still works after all the misses, so none of them removed or changed the
    // running operation.
    EXPECT_EQ(
        app.call(k_cancel, {{"operationId", begun.operation_id}, {"generation", begun.generation}})
            .body,
        "true");
}

TEST(FileBroker, every_spelling_of_a_version_4_id_begins_and_must_be_repeated_exactly) {
    const std::string id = testing::new_operation_id();
    std::string upper = id;
    for (char& c : upper) {
        // toupper is undefined for negative values other than EOF, and plain char may be signed,
        // hence the step through unsigned char.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string digits = id;
    std::erase(digits, '-');
    for (const std::string& spelling : {upper, "{" + id + "}", "urn:uuid:" + id, digits}) {
        SCOPED_TRACE(spelling);
        // A new app for each spelling starts the counter again, so generation "1" is right in each
        // round and no earlier operation is in the way.
        FileBrokerApp app;
        const auto begun = app.call(k_begin, {{"operationId", spelling}});
        ASSERT_TRUE(begun.ok());
        EXPECT_EQ(begun.json()["operationId"], spelling);
        // The id is kept and compared as text, not as a parsed UUID. The canonical spelling of the
        // same UUID therefore misses an operation begun with, say, the braced one.
        EXPECT_EQ(app.call(k_cancel, {{"operationId", id}, {"generation", "1"}}).body, "false");
        EXPECT_EQ(app.call(k_cancel, {{"operationId", spelling}, {"generation", "1"}}).body,
                  "true");
    }
    FileBrokerApp app;
    // The version is the first digit of the third group, here the 1 of "169f". The rest of the id
    // is well formed, so only the version can cause the refusal.
    const std::string version_1 = "0f8fad5b-d9cb-169f-a165-70867728950e";
    EXPECT_EQ(app.call(k_begin, {{"operationId", version_1}}).error_text(), "操作标识无效");
}

TEST(FileBroker, an_id_is_blocked_until_128_later_operations_have_begun) {
    FileBrokerApp app;
    std::vector<std::string> ids;
    // Each round has to cancel before the next can begin. After 129 rounds ids[0] has 128 later
    // operations behind it and ids[1] has 127, which puts them on either side of the limit.
    for (int i = 0; i < 129; ++i) {
        const auto begun = app.begin();
        ids.push_back(begun.operation_id);
        ASSERT_EQ(app.call(k_cancel,
                           {{"operationId", begun.operation_id}, {"generation", begun.generation}})
                      .body,
                  "true");
    }
    // This has to be asked before ids[0] begins again, since that begin would be the 128th after
    // ids[1] and push it out as well.
    EXPECT_EQ(app.call(k_begin, {{"operationId", ids[1]}}).error_text(), "旧操作标识不可重复使用");
    const auto again = app.call(k_begin, {{"operationId", ids[0]}});
    ASSERT_TRUE(again.ok()) << again.body;
    // The loop used generations 1 to 129 and the refused begin of ids[1] took none, so this one
    // gets 130.
    EXPECT_EQ(again.json()["generation"], "130");
}

TEST(FileBroker, an_expired_operation_is_gone_without_a_cancel) {
    FileBrokerApp app(nullptr, 150ms);
    const auto first = app.begin();
    // The deadline watcher removes it on its own, so nothing of it is left to cancel.
    const auto removed = [&] {
        // The lock is held only for this one look, so the watcher can take it between polls. A
        // lock that cannot be had counts as not removed yet.
        auto locked = app.broker().state().lock();
        return locked && !(*locked)->current.has_value();
    };
    // The operation lives 150 ms; the 20 s only bound the wait on a slow machine. If they run out,
    // the check after the loop fails instead of the test hanging.
    const auto give_up = std::chrono::steady_clock::now() + 20s;
    while (!removed() && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_TRUE(removed());
    EXPECT_EQ(
        app.call(k_cancel, {{"operationId", first.operation_id}, {"generation", first.generation}})
            .body,
        "false");
    const auto second = app.begin();
    // Expiry uses up the generation just as a cancel does, so the next operation gets 2 and not 1
    // again.
    EXPECT_EQ(second.generation, "2");
}

TEST(FileBroker, an_exhausted_counter_refuses_to_begin_and_stays_as_it_was) {
    FileBrokerApp app;
    {
        // The counter is set one below the 64-bit maximum, so exactly one more begin fits. The
        // inner block matters: begin takes this same lock, so it has to be released first.
        auto locked = app.broker().state().lock();
        (*locked)->generation_counter = 18446744073709551614ULL;
    }
    const auto last = app.begin();
    EXPECT_EQ(last.generation, "18446744073709551615");
    app.call(k_cancel, {{"operationId", last.operation_id}, {"generation", last.generation}});
    const std::string id = testing::new_operation_id();
    // The counter must not wrap. After 18446744073709551615 comes 0, which cancel rejects as a
    // generation, and then numbers already handed out.
    EXPECT_EQ(app.call(k_begin, {{"operationId", id}}).error_text(), "操作代际已耗尽，请重启应用");
    auto locked = app.broker().state().lock();
    // A refused begin leaves no trace in the ring, so the id is not blocked as used.
    EXPECT_FALSE((*locked)->recent_ids.contains(id));
}

// Every file command with arguments that pass the framework's reading.
std::vector<std::pair<std::string, Json>> every_file_command() {
    // The ids are new on each call and belong to no running operation. Tests that use this list
    // therefore look at checks made before the id is matched.
    const std::string id = testing::new_operation_id();
    const std::string ticket = testing::new_operation_id();
    return {
        {"native_file_capabilities", Json::object()},
        {k_begin, {{"operationId", id}}},
        {"native_select_save_target",
         {{"operationId", id}, {"generation", "1"}, {"filename", "a.pdf"}, {"kind", "pdf"}}},
        {"native_commit_save",
         {{"operationId", id}, {"generation", "1"}, {"ticket", ticket}, {"contentBase64", ""}}},
        {k_cancel, {{"operationId", id}, {"generation", "1"}}},
        {"native_pick_images", {{"operationId", id}, {"generation", "1"}}},
        {"native_read_selected_image",
         {{"operationId", id}, {"generation", "1"}, {"ticket", ticket}}},
    };
}

TEST(FileBroker, another_window_gets_the_guard_answer_from_every_command) {
    FileBrokerApp app;
    const auto begun = app.begin();
    for (const auto& [command, args] : every_file_command()) {
        SCOPED_TRACE(command);
        // The third argument is the label of the calling window. Its check comes first: begin
        // would otherwise answer that an operation is running, and even the fixed capabilities are
        // refused.
        EXPECT_EQ(app.call(command, args, "other").error_text(),
                  "仅 Quillbrook 主窗口可执行文件操作");
    }
    // The operation of the window "main" is untouched.
    EXPECT_EQ(app.call(k_cancel, {{"operationId", begun.operation_id}, {"generation", "1"}}).body,
              "true");
    // The list includes the commands that pick a save target and images, so this shows they were
    // stopped before any dialog was asked for.
    EXPECT_TRUE(app.dialogs().requests().empty());
}

TEST(FileBroker, a_poisoned_lock_fails_every_command_that_takes_it) {
    FileBrokerApp app;
    try {
        // The exception has to leave this block while the guard is alive. The guard is then
        // destroyed during unwinding, which is what marks the lock as poisoned.
        auto locked = app.broker().state().lock();
        ASSERT_TRUE(locked);
        throw std::runtime_error("a holder left by an exception");
    } catch (const std::runtime_error&) {
    }
    for (const auto& [command, args] : every_file_command()) {
        SCOPED_TRACE(command);
        const auto reply = app.call(command, args);
        // The capabilities are a fixed record and need no shared state, so they still answer. The
        // other commands must report the unusable state instead of working on it.
        if (command == "native_file_capabilities") {
            EXPECT_TRUE(reply.ok());
        } else {
            EXPECT_EQ(reply.error_text(), "文件操作状态不可用，请重新启动应用");
        }
    }
}

}  // namespace
}  // namespace qb
