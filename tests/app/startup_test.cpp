// Start-up: the fixed order of states and plugins, the context thread, and every way start-up
// can fail.
#include "app/startup.hpp"

#include <gtest/gtest.h>
#include <pthread.h>

#include "app/context.hpp"
#include "core/export/native_export.hpp"
#include "core/files/native_files.hpp"
#include "core/lan/native_lan.hpp"
#include "core/print/native_print.hpp"
#include "platform/web_window_headless.hpp"

namespace qb::app {
namespace {

// Returns a factory, not a system: each call of it makes a new headless system and hands over
// ownership. The Result is spelled out so that the lambda's deduced return type is the one with
// the base class.
webhost::WindowSystemFactory headless() {
    return [] {
        return Result<std::unique_ptr<platform::WindowSystem>>(
            std::unique_ptr<platform::WindowSystem>(new platform::HeadlessWindowSystem()));
    };
}

// Runs start-up on the headless window system and stops the loop once the window exists.
struct Observed {
    std::vector<std::string> plugins;
    bool brokers_registered = false;
    bool window_created = false;
    int exit_code = -1;
};

// Takes the hooks by value because it replaces two of them: a window_system or on_built set by the
// caller is lost, while build_context and extend are kept. The callbacks refer to the local
// `seen`, which works because run_application_with returns only after the loop has ended.
Observed start_and_stop(StartupHooks hooks = {}) {
    Observed seen;
    hooks.window_system = headless();
    hooks.on_built = [&seen](webhost::App& app) {
        seen.plugins = app.plugin_names();
        seen.brokers_registered =
            app.state<core::NativeFileBroker>() && app.state<core::NativePrintBroker>()
            && app.state<core::NativeLanBroker>() && app.state<core::NativeExportBroker>();
        // The window is looked up in a posted task, which the loop runs later, and not while
        // on_built is still running. Quitting from that same task means that the result is stored
        // before the loop ends.
        app.post_to_main([&app, &seen] {
            seen.window_created = app.window("main") != nullptr;
            app.window_system().quit(7);
        });
    };
    seen.exit_code = run_application_with(hooks);
    return seen;
}

TEST(Startup, registers_states_and_plugins_in_their_fixed_order) {
    const Observed seen = start_and_stop();
    // Comparing whole vectors checks the order and also that no plugin is missing or added.
    EXPECT_EQ(seen.plugins,
              (std::vector<std::string>{"opener", "dialog", "fs", "vault", "quillbrook-push",
                                        "quillbrook-fold", "quillbrook-lan-internal",
                                        "quillbrook-file-export-internal", "http"}));
    EXPECT_TRUE(seen.brokers_registered);
    EXPECT_TRUE(seen.window_created);
    EXPECT_EQ(seen.exit_code, 7);  // the loop's exit code
}

TEST(Startup, builds_the_context_on_a_named_thread_with_an_8_mib_stack) {
    // These starting values all fail the checks at the end, so the test cannot pass if the hook
    // never runs.
    std::size_t stack_size = 0;
    std::string thread_name;
    bool on_main_thread = true;
    // Taken outside the hook, since pthread_self() inside it names the thread that builds the
    // context.
    const pthread_t main_thread = pthread_self();
    StartupHooks hooks;
    hooks.build_context = [&]() -> Result<webhost::Context> {
        pthread_attr_t attributes;
        pthread_getattr_np(pthread_self(), &attributes);
        pthread_attr_getstacksize(&attributes, &stack_size);
        pthread_attr_destroy(&attributes);
        // Linux limits a thread name to 16 bytes including the terminating zero.
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        thread_name = name;
        on_main_thread = pthread_equal(main_thread, pthread_self()) != 0;
        // After measuring, the hook builds the real context, so that start-up can go on and reach
        // the quit in start_and_stop.
        return build_context();
    };
    start_and_stop(hooks);
    // At least 8,388,608 bytes; the check allows more, as the thread library may give a larger
    // stack than requested.
    EXPECT_GE(stack_size, 8U * 1024U * 1024U);
    EXPECT_FALSE(on_main_thread);
    EXPECT_EQ(thread_name, "gen-context");
}

TEST(StartupDeathTest, a_context_that_fails_to_build_ends_the_process_with_101) {
    StartupHooks hooks;
    hooks.build_context = []() -> Result<webhost::Context> { return fail("broken"); };
    // EXPECT_EXIT runs the statement in a child process and matches its exit code and standard
    // error, so the test program itself survives. With both anchors, the message must be all that
    // the child writes there.
    EXPECT_EXIT(start_and_stop(hooks), ::testing::ExitedWithCode(101),
                "^the generated context failed during creation\n$");
}

TEST(StartupDeathTest, a_second_broker_state_names_its_type) {
    StartupHooks hooks;
    hooks.extend = [](webhost::Builder& builder) {
        // Start-up registers this broker type itself, so the hook makes two registrations of one
        // type. The pattern below has no anchors and may match inside a longer message.
        builder.manage(std::make_shared<core::NativeLanBroker>());
    };
    EXPECT_EXIT(start_and_stop(hooks), ::testing::ExitedWithCode(101),
                "state for type 'qb::core::NativeLanBroker' is already being managed");
}

TEST(StartupDeathTest, an_event_loop_that_cannot_start_fails_the_build) {
    StartupHooks hooks;
    hooks.window_system = [] {
        return Result<std::unique_ptr<platform::WindowSystem>>(fail("no display"));
    };
    hooks.on_built = [](webhost::App&) { ADD_FAILURE(); };
    // Called directly, because start_and_stop would replace both hooks set above.
    EXPECT_EXIT(run_application_with(hooks), ::testing::ExitedWithCode(101),
                "^running the application failed: no display\n$");
}

// A window system whose loop runs but that cannot create a window (no web view).
class WithoutWindows final : public platform::WindowSystem {
  public:
    void register_scheme(const std::string& scheme, platform::SchemeHandler handler) override {
        m_inner.register_scheme(scheme, std::move(handler));
    }
    // This error text must come out at the end of the message that the test below expects.
    Result<platform::WebWindow*> create_window(const platform::WindowSpec& /*spec*/) override {
        return fail("the web view could not be created");
    }
    // Agrees with create_window: no window is ever made, so every label is unknown.
    platform::WebWindow* find_window(std::string_view /*label*/) override { return nullptr; }
    // The loop is the real headless one, so start-up gets a working loop and fails only because of
    // the window.
    int run(std::function<void()> on_ready) override { return m_inner.run(std::move(on_ready)); }
    void quit(int exit_code) override { m_inner.quit(exit_code); }
    void post(std::function<void()> task) override { m_inner.post(std::move(task)); }
    bool on_main_thread() const override { return m_inner.on_main_thread(); }

  private:
    platform::HeadlessWindowSystem m_inner;
};

TEST(StartupDeathTest, a_window_that_cannot_be_created_fails_the_set_up) {
    StartupHooks hooks;
    hooks.window_system = [] {
        return Result<std::unique_ptr<platform::WindowSystem>>(
            std::unique_ptr<platform::WindowSystem>(new WithoutWindows()));
    };
    // The prefix differs from the one for a loop that cannot start, which shows that the two
    // failures are reported apart.
    EXPECT_EXIT(run_application_with(hooks), ::testing::ExitedWithCode(101),
                "^setting up the application failed: the web view could not be created\n$");
}

}  // namespace
}  // namespace qb::app
