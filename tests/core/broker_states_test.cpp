// The four broker states as start-up registers them, and the window rules that guard them.
#include <gtest/gtest.h>

#include "core/common/window_guard.hpp"
#include "core/export/native_export.hpp"
#include "core/files/file_window_guard.hpp"
#include "core/files/native_files.hpp"
#include "core/lan/native_lan.hpp"
#include "core/print/native_print.hpp"
#include "tests/core/core_test_support.hpp"

namespace qb::core {
namespace {

// Checks both slots, since a call left in either one would mean that the broker did not start
// idle.
bool slots_clear(const NativeCallSlots& slots) {
    return !slots.is_set(NativeCallSlots::Slot::Exchange)
           && !slots.is_set(NativeCallSlots::Slot::Retire);
}

// True when the bridge refuses each kind of use. The callback given to start_wire_call would
// succeed, so a refusal has to come from the bridge itself and not from the callback.
bool inert(NativeBridge& bridge) {
    return !bridge.start_call(NativeRecord::object()) && !bridge.monotonic_nanoseconds()
           && !bridge.start_wire_call(NativeRecord::object(),
                                      [] { return Result<void, LanError>(); });
}

TEST(BrokerStates, each_starts_empty_with_its_lock_usable) {
    NativeFileBroker files(FileBrokerSeams{std::make_shared<platform::ScriptedFileDialogs>(),
                                           &platform::system_save_files()});
    {
        // The braces end the lock's scope before the broker is used again. Inside, the first
        // dereference unwraps the result of locking and the arrow then reaches the guarded state,
        // hence the ASSERT before any use.
        auto locked = files.state().lock();
        ASSERT_TRUE(locked);
        EXPECT_FALSE((*locked)->current);
        EXPECT_TRUE((*locked)->recent_ids.empty());
        EXPECT_EQ((*locked)->generation_counter, 0U);
    }
    // The seams above leave the lifetime out, so this is its default value.
    EXPECT_EQ(files.lifetime(), std::chrono::seconds(180));

    NativePrintBroker print;
    {
        auto locked = print.state().lock();
        ASSERT_TRUE(locked);
        EXPECT_TRUE((*locked)->recent.empty());
        EXPECT_FALSE((*locked)->current);
        EXPECT_FALSE((*locked)->channel);
    }

    NativeLanBroker lan;
    ASSERT_TRUE(lan.android_scope() && lan.ios_scope());
    EXPECT_TRUE(inert(*lan.android_scope()->bridge));
    EXPECT_TRUE(inert(*lan.android_scope()->notices));
    // Calls and notices need separate bridges; both being inert would not show whether they are
    // one shared object, so the pointers are compared.
    EXPECT_NE(lan.android_scope()->bridge, lan.android_scope()->notices);
    EXPECT_TRUE(slots_clear(*lan.android_scope()->slots));
    EXPECT_FALSE(lan.android_scope()->closed.load());
    EXPECT_TRUE(inert(*lan.ios_scope()->bridge));
    EXPECT_TRUE(slots_clear(*lan.ios_scope()->slots));
    // The two scopes must not share slots, or a call in one would occupy the other.
    EXPECT_NE(lan.android_scope()->slots, lan.ios_scope()->slots);
    EXPECT_FALSE(lan.ios_scope()->closed.load());
    {
        auto locked = lan.state().lock();
        ASSERT_TRUE(locked);
        EXPECT_TRUE((*locked)->recent_ids.empty());
        EXPECT_FALSE((*locked)->discovery);
    }

    NativeExportBroker exports;
    // One star unwraps the result of locking, the other reaches the guarded value, which must be
    // empty. The lock is a temporary and is released at the end of the statement.
    EXPECT_FALSE(**exports.current.lock());
    EXPECT_FALSE(**exports.channel.lock());
    EXPECT_TRUE(inert(*exports.bridge));
    EXPECT_TRUE(slots_clear(*exports.slots));
    EXPECT_EQ(exports.mode, ExportMode::Off);
    EXPECT_FALSE(exports.export_enabled);
    EXPECT_FALSE(exports.share_enabled);
}

TEST(WindowGuard, only_main_in_the_foreground_passes_the_foreground_rule) {
    auto builder = webhost::Builder::create();
    ASSERT_TRUE(builder);
    webhost::Context context = testing::minimal_context();
    webhost::WindowConfig other = context.windows.front();
    // Differs from the real label only in the case of one letter, so a comparison that ignores
    // case would let this window pass.
    other.label = "Main";
    context.windows.push_back(other);
    testing::HeadlessHarness harness(*builder, std::move(context));
    ASSERT_TRUE(harness.ok());
    const auto main = harness.app().window("main");
    const auto look_alike = harness.app().window("Main");
    ASSERT_TRUE(main && look_alike);
    EXPECT_TRUE(is_main_window_in_foreground(*main));  // asked from this thread, answered on main
    EXPECT_FALSE(is_main_window_in_foreground(*look_alike));
    EXPECT_FALSE(ensure_files_main_window(*look_alike));
    // A trailing space makes another label: nothing is trimmed before the comparison.
    EXPECT_FALSE(is_main_window("main "));
    struct Case {
        const char* label;
        bool visible;
        bool focused;
        bool minimized;
    };
    // Each case breaks just one of the three conditions and keeps the other two as they should be,
    // so a failure points to the condition that is not checked.
    const Case cases[] = {{"hidden", false, true, false},
                          {"not focused", true, false, false},
                          {"minimised", true, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The system's window() may be used only on the loop's thread, so the state is changed
        // there.
        harness.on_main([&] {
            auto* window = harness.system().window("main");
            window->visible = c.visible;
            window->focused = c.focused;
            window->minimized = c.minimized;
        });
        EXPECT_FALSE(is_main_window_in_foreground(*main));
        // The rule for files looks at the label and not at the foreground, so it still passes in
        // each of these states.
        EXPECT_TRUE(ensure_files_main_window(*main));
    }
}

}  // namespace
}  // namespace qb::core
