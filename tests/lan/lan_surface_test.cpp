// The print and LAN commands through the command bridge, as the page calls them: every command
// from the window "main" in and out of the foreground and from another window, the address and
// id rules, the framework's argument texts, a poisoned broker lock, and the foreground query
// while the main thread is slow or the window goes away.
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "app/native_dispatch.hpp"
#include "core/lan/native_lan.hpp"
#include "core/print/native_print.hpp"
#include "tests/core/core_test_support.hpp"
#include "tests/support/scripted_native_bridge.hpp"
#include "webhost/runtime.hpp"

namespace qb {
namespace {

using namespace std::chrono_literals;
using webhost::Json;

// Drives the print and LAN commands from request to reply through a headless application, with
// real brokers behind it and a scripted native bridge below them. A call travels as JSON text to
// the dispatcher, and the status and parsed body that come back are compared as one value. Tests
// build their own BrokerApp, so a poisoned lock, a closed window or a stored discovery cannot leak
// into the next test. Window flags are changed on the main thread, and broker state is read or
// planted under its lock. The timing tests do without the blocking call and queue their own
// main-thread task right behind the request.
constexpr const char* k_id = "6f1c2a52-3c4e-4b7a-9d2e-1a2b3c4d5e6f";
// Both ids are lower-case, hyphenated version 4 UUIDs: the third group starts with 4, the fourth
// with 9 or 8. The cancel test shows LAN refusing other spellings of the same id, so a replacement
// value must keep this form.
constexpr const char* k_generation = "9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d";

// An application with the windows "main" and "other", its print and LAN brokers, and the
// application's dispatcher; the LAN scopes' system side is scripted.
class BrokerApp {
  public:
    // The LAN broker is built from both scopes, so they must be declared before it. The clock and
    // the bridge get their values at their declarations further up, and are therefore ready when
    // this body runs.
    BrokerApp()
        : m_android(std::make_shared<core::AndroidScope>()),
          m_ios(std::make_shared<core::IosScope>()),
          m_print(std::make_shared<core::NativePrintBroker>()),
          m_lan(std::make_shared<core::NativeLanBroker>(m_android, m_ios)) {
        // The broker already holds this scope through a shared pointer, so what is set here
        // reaches it too. The iOS scope gets no bridge, clock or runtime in this class.
        m_android->bridge = m_bridge;
        m_android->clock = m_clock;
        // Gives the scope an executor of its own to start retires on, so they do not depend on the
        // thread that asks. The main-thread cancel test further down relies on this.
        m_android->runtime.serve_with(webhost::AsyncRuntime::instance().executor());
        auto builder = webhost::Builder::create();
        EXPECT_TRUE(builder);
        // The application and this class share the same two brokers. That lets a test look into,
        // or prepare, the very state that the commands work on.
        builder->manage(m_print).manage(m_lan).invoke_handler(app::dispatch_native_command,
                                                              app::native_command_intake);
        webhost::Context context = testing::minimal_context();
        // A copy of the first window's settings with another label, so a different answer to
        // "other" comes from the label or from focus, not from some other setting.
        webhost::WindowConfig other = context.windows.front();
        other.label = "other";
        context.windows.push_back(other);
        m_harness = std::make_unique<testing::HeadlessHarness>(*builder, std::move(context));
    }
    // Runs before the members are destroyed. Calls the bridge still holds are let go and waits on
    // the manual clock run out, so no task stays stuck on them while the application is taken
    // down.
    ~BrokerApp() {
        m_bridge->release();
        m_clock->advance(1h);
    }
    BrokerApp(const BrokerApp&) = delete;
    BrokerApp& operator=(const BrokerApp&) = delete;

    // Equality covers the status and the whole body, so an extra or missing JSON field fails a
    // test just as a wrong code does.
    struct Reply {
        int status = 0;
        Json body;
        bool operator==(const Reply&) const = default;
    };
    // GoogleTest finds this operator by argument lookup and uses it to print both replies when a
    // comparison fails.
    friend std::ostream& operator<<(std::ostream& out, const Reply& reply) {
        return out << reply.status << " " << reply.body.dump();
    }

    Reply call(const std::string& command, const Json& args, const std::string& window = "main") {
        return call_raw(command, args.dump(), window);
    }
    // Takes the body as text, so a test can also send JSON that is not an object, such as an empty
    // array.
    Reply call_raw(const std::string& command, std::string body,
                   const std::string& window = "main") {
        testing::CallOptions options;
        options.window_label = window;
        const auto answer = m_harness->call(command, std::move(body), options, 30s);
        if (!answer) {
            // A fatal assertion cannot be used in a function that returns a value. The failure is
            // recorded here instead, and the empty reply with status 0 equals none of the expected
            // 200 or 400 replies.
            ADD_FAILURE() << command << " got no answer";
            return {};
        }
        // Parsing without exceptions turns a body that is not JSON into a discarded value. That
        // value equals no expected body, so the caller's comparison fails and the test is not torn
        // down by a throw.
        return Reply{answer->status, Json::parse(answer->body, nullptr, false)};
    }

    // The flags belong to the main thread, so they are set there. The lambda borrows the arguments
    // by reference and relies on on_main returning only after it has run. The window "main" must
    // still be open.
    void set_main(bool visible, bool focused, bool minimized) {
        m_harness->on_main([&] {
            platform::HeadlessWindow* main = m_harness->system().window("main");
            main->visible = visible;
            main->focused = focused;
            main->minimized = minimized;
        });
    }

    testing::HeadlessHarness& harness() { return *m_harness; }
    core::NativePrintBroker& print() { return *m_print; }
    core::NativeLanBroker& lan() { return *m_lan; }
    testing::ScriptedNativeBridge& bridge() { return *m_bridge; }

  private:
    // The order of these members matters: each is built from ones above it, and destruction runs
    // the other way. The harness, declared last, goes first, while the brokers, scopes, bridge and
    // clock it may still use are alive.
    std::shared_ptr<testing::ManualClock> m_clock = std::make_shared<testing::ManualClock>();
    std::shared_ptr<testing::ScriptedNativeBridge> m_bridge =
        std::make_shared<testing::ScriptedNativeBridge>(m_clock);
    std::shared_ptr<core::AndroidScope> m_android;
    std::shared_ptr<core::IosScope> m_ios;
    std::shared_ptr<core::NativePrintBroker> m_print;
    std::shared_ptr<core::NativeLanBroker> m_lan;
    std::unique_ptr<testing::HeadlessHarness> m_harness;
};

using Reply = BrokerApp::Reply;

// The expected form of a plain failure: the body is a bare JSON string. Print refusals and the
// framework's argument errors look like this, while LAN failures are records.
Reply text(const char* message) {
    return Reply{400, Json(message)};
}

// Builds the expected record with the core's own conversion, so these comparisons check which code
// is answered. The literal wording of one such record is pinned in the poisoned lock test.
Reply lan_error(const char* code) {
    return Reply{400, core::to_json(core::lan_error_for_code(code))};
}

// Parsed while the program starts, so a slip in this literal ends the test program before any test
// runs. The PDF limit is 32 MiB: 32 * 1024 * 1024 = 33554432.
const Json k_print_capabilities = Json::parse(R"({
  "platform": "unsupported", "supported": false, "maxPdfBytes": 33554432, "maxPages": 1000,
  "limitations": ["macOS 系统打印候选尚未完成原生面板拦截验收，暂未启用",
                  "只使用系统打印；系统接受不代表已经出纸，取消本地等待不撤销已提交作业"]})");

// The four Implemented flags are false, in step with the UNSUPPORTED_PLATFORM answers that begin,
// discover, manual target and probe get in the table below.
const Json k_lan_capabilities = Json::parse(R"({
  "version": 2, "platform": "windows", "beginImplemented": false, "discoveryImplemented": false,
  "manualTargetImplemented": false, "capabilityProbeImplemented": false,
  "hardwareValidated": false, "scanSupported": false, "protocols": [],
  "limitations": ["代码实现不代表权限或设备可用；iOS 候选仍未启用", "真实设备与系统权限尚未验收",
                  "仅当前直连 RFC1918 IPv4 子网；不支持 IPv6、跨网段或 VPN",
                  "不支持 _uscans/TLS；不会降级", "只读能力候选，不提交扫描作业"]})");

// Each of the 11 rows is called five times: from "main" in front, from "other", and from "main" in
// three states out of the foreground. That makes 55 replies, compared in full.
TEST(PrintLanCommands, every_command_answers_by_its_window_rule) {
    BrokerApp app;
    const Reply print_refused = text("macOS 系统打印候选尚未完成原生面板拦截验收，暂未启用");
    const Reply print_window = text("仅 Quillbrook 主窗口可执行打印操作");
    const Reply unsupported = lan_error("UNSUPPORTED_PLATFORM");
    const Reply foreground = lan_error("FOREGROUND_REQUIRED");
    const Reply capabilities_print{200, k_print_capabilities};
    const Reply capabilities_lan{200, k_lan_capabilities};
    // The id is well formed but the broker has no record of it. It cannot rule out that a job went
    // out, so the answer is a success saying unknown with mayHaveSubmitted true, not an error.
    const Reply unknown{200, Json{{"status", "unknown"}, {"mayHaveSubmitted", true}}};
    const Reply not_cancelled{200, Json(false)};
    struct Case {
        const char* command;
        Json args;
        Reply in_front;      // "main", visible, focused, not minimised
        Reply other;         // the window "other"
        Reply not_in_front;  // "main" minimised, hidden or unfocused
    };
    // Three rules show in the rows. Print commands go by the window label alone. LAN capabilities
    // and cancel refuse "other" but still answer a "main" that is out of the foreground. The other
    // LAN commands need "main" in front. The ids "x" and "y" still get the platform answer, so
    // that answer comes before any complaint about ids, whereas a bad address is reported ahead of
    // it.
    const Case cases[] = {
        {"native_print_capabilities", Json::object(), capabilities_print, print_window,
         capabilities_print},
        {"native_select_print_settings",
         {{"operationId", k_id}, {"title", "t"}, {"contentBase64", ""}, {"sha256", "x"}},
         print_refused,
         print_window,
         print_refused},
        {"native_commit_print",
         {{"operationId", k_id}, {"ticket", "t"}},
         print_refused,
         print_window,
         print_refused},
        {"native_cancel_print", {{"operationId", k_id}}, unknown, print_window, unknown},
        {"native_lan_capabilities", Json::object(), capabilities_lan, foreground, capabilities_lan},
        {"native_lan_begin", {{"operationId", k_id}}, unsupported, foreground, foreground},
        {"native_lan_discover",
         {{"operationId", k_id}, {"generation", k_generation}},
         unsupported,
         foreground,
         foreground},
        {"native_lan_manual_target",
         {{"operationId", "x"}, {"generation", "y"}, {"address", "192.168.1.20:9100"}},
         unsupported,
         foreground,
         foreground},
        // A bad address from a window out of the foreground is still a foreground failure.
        {"native_lan_manual_target",
         {{"operationId", k_id}, {"generation", k_generation}, {"address", "8.8.8.8"}},
         lan_error("INVALID_ADDRESS"),
         foreground,
         foreground},
        {"native_lan_probe",
         {{"operationId", k_id}, {"generation", k_generation}, {"ticket", "t"}},
         unsupported,
         foreground,
         foreground},
        {"native_lan_cancel",
         {{"operationId", k_id}, {"generation", k_generation}},
         not_cancelled,
         foreground,
         not_cancelled},
    };
    struct Away {
        const char* label;
        bool visible, focused, minimized;
    };
    // Each row departs from the foreground state (true, true, false) in exactly one flag, so each
    // condition is shown to be enough on its own.
    const Away aways[] = {{"minimised", true, true, true},
                          {"hidden", false, true, false},
                          {"unfocused", true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(app.call(c.command, c.args), c.in_front);
        EXPECT_EQ(app.call(c.command, c.args, "other"), c.other);
        for (const Away& away : aways) {
            SCOPED_TRACE(away.label);
            app.set_main(away.visible, away.focused, away.minimized);
            EXPECT_EQ(app.call(c.command, c.args), c.not_in_front);
            // Puts the window back in front. Without this, the next row would start from two
            // broken conditions, and the next case's first call would not come from the
            // foreground.
            app.set_main(true, true, false);
        }
    }
    // Nothing of that reached the brokers' state.
    EXPECT_TRUE((**app.print().state().lock()).recent.empty());
    // The first star unwraps the result of lock(), the second reaches through the held lock to the
    // state. The lock is a temporary and is released at the end of the statement.
    EXPECT_FALSE((**app.lan().state().lock()).discovery);
}

// On this build an accepted address still ends in UNSUPPORTED_PLATFORM. Since the address is
// checked before that answer is given, the two error codes tell accepted and refused addresses
// apart.
TEST(PrintLanCommands, a_manual_target_needs_a_private_ipv4_address) {
    BrokerApp app;
    const char* accepted[] = {"192.168.1.20:9100", "10.0.0.1", "172.31.255.255:65535",
                              "172.16.0.1:1"};
    const char* refused[] = {"192.168.1.20:0",
                             "192.168.1.20:",
                             "192.168.1.20:65536",
                             "192.168.1.20:+80",
                             " 192.168.1.20",
                             "8.8.8.8",
                             "1.1.1.1:80",
                             "172.32.0.1",
                             "127.0.0.1",
                             "169.254.1.1",
                             "192.168.001.20",
                             "10.0.0.256",
                             "10.0.0",
                             "scanner.local",
                             "[fd00::1]:80",
                             "fd00::1",
                             "",
                             "1234567890123456789012"};
    for (const char* address : accepted) {
        SCOPED_TRACE(address);
        EXPECT_EQ(
            app.call("native_lan_manual_target",
                     {{"operationId", k_id}, {"generation", k_generation}, {"address", address}}),
            lan_error("UNSUPPORTED_PLATFORM"));
    }
    for (const char* address : refused) {
        SCOPED_TRACE(address);
        EXPECT_EQ(
            app.call("native_lan_manual_target",
                     {{"operationId", k_id}, {"generation", k_generation}, {"address", address}}),
            lan_error("INVALID_ADDRESS"));
    }
}

TEST(PrintLanCommands, cancels_read_their_ids_by_their_own_rules) {
    BrokerApp app;
    const Reply unknown{200, Json{{"status", "unknown"}, {"mayHaveSubmitted", true}}};
    // For print, an id that cannot name an operation is no error. Nothing can have been submitted
    // under it, so mayHaveSubmitted is false here, unlike in the unknown answer.
    const Reply not_found{200, Json{{"status", "not_found"}, {"mayHaveSubmitted", false}}};
    const Reply invalid = lan_error("INVALID_OPERATION");
    const Reply no_discovery{200, Json(false)};
    struct Case {
        std::string id;
        Reply print;
        Reply lan;  // the id as operationId, with a canonical generation
    };
    const std::string upper = "6F1C2A52-3C4E-4B7A-9D2E-1A2B3C4D5E6F";
    // The first five rows spell one and the same UUID. Print accepts them all and answers unknown,
    // while LAN takes only the lower-case hyphenated form. In the version 1 row the third group
    // starts with 1 instead of 4, and both sides turn it down, each in its own way.
    const Case cases[] = {
        {k_id, unknown, no_discovery},
        {upper, unknown, invalid},
        {std::string("{") + k_id + "}", unknown, invalid},
        {std::string("urn:uuid:") + k_id, unknown, invalid},
        {"6f1c2a523c4e4b7a9d2e1a2b3c4d5e6f", unknown, invalid},
        {"6f1c2a52-3c4e-1b7a-9d2e-1a2b3c4d5e6f", not_found, invalid},  // version 1
        {"not an id", not_found, invalid},
        {"", not_found, invalid},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(app.call("native_cancel_print", {{"operationId", c.id}}), c.print);
        EXPECT_EQ(
            app.call("native_lan_cancel", {{"operationId", c.id}, {"generation", k_generation}}),
            c.lan);
        // The generation follows the same rule as the operation id, so the same answer is expected
        // with the two swapped. In the first row both ids are equal, which is still valid and
        // simply finds no discovery.
        EXPECT_EQ(app.call("native_lan_cancel", {{"operationId", k_id}, {"generation", c.id}}),
                  c.lan);
    }
}

// For the key ticket of native_commit_print the result ends in "missing required key", after the
// key and the command, each in backquotes.
std::string argument_text(const std::string& command, const std::string& key,
                          const std::string& why) {
    return "invalid argument `" + key + "` of command `" + command + "`: " + why;
}

TEST(PrintLanCommands, argument_errors_are_the_framework_text_before_any_window_rule) {
    BrokerApp app;
    struct Case {
        const char* command;
        Json args;
        const char* key;
        const char* why;
    };
    // Each row has one faulty argument. A null counts as present with the wrong type, not as
    // missing, and empty strings pass this stage, so a row is refused only for the key it names.
    const Case cases[] = {
        {"native_select_print_settings",
         {{"operationId", k_id}, {"title", "t"}, {"contentBase64", ""}},
         "sha256",
         "missing required key"},
        {"native_select_print_settings",
         {{"operationId", k_id}, {"title", 1}, {"contentBase64", ""}, {"sha256", ""}},
         "title",
         "expected a string"},
        {"native_commit_print", {{"operationId", k_id}}, "ticket", "missing required key"},
        {"native_cancel_print", {{"operationId", nullptr}}, "operationId", "expected a string"},
        {"native_lan_begin", Json::object(), "operationId", "missing required key"},
        {"native_lan_discover", {{"operationId", k_id}}, "generation", "missing required key"},
        {"native_lan_manual_target",
         {{"operationId", k_id}, {"generation", k_generation}},
         "address",
         "missing required key"},
        {"native_lan_manual_target",
         {{"operationId", k_id}, {"generation", k_generation}, {"address", 80}},
         "address",
         "expected a string"},
        {"native_lan_probe",
         {{"operationId", k_id}, {"generation", k_generation}},
         "ticket",
         "missing required key"},
        {"native_lan_cancel", {{"operationId", k_id}}, "generation", "missing required key"},
    };
    // A minimised "main" and the window "other" both fail the foreground rule. If the window were
    // checked first, the LAN rows would answer FOREGROUND_REQUIRED instead of the argument text.
    app.set_main(true, true, true);
    for (const Case& c : cases) {
        for (const char* window : {"main", "other"}) {
            SCOPED_TRACE(std::string(c.command) + " " + window + " " + c.args.dump());
            EXPECT_EQ(app.call(c.command, c.args, window),
                      (Reply{400, Json(argument_text(c.command, c.key, c.why))}));
        }
    }
    // A body that is valid JSON but no object is reported against operationId, although generation
    // is absent as well.
    EXPECT_EQ(app.call_raw("native_lan_cancel", "[]"),
              (Reply{400, Json(argument_text("native_lan_cancel", "operationId",
                                             "the arguments are not a JSON object"))}));
}

TEST(PrintLanCommands, a_poisoned_broker_lock_answers_its_text_or_record) {
    BrokerApp app;
    // A lock becomes poisoned when its holder leaves by an exception, so each function throws
    // while it holds one. The unary plus turns the lambdas into plain function pointers, because
    // the list needs a single element type.
    for (auto* lock : {+[](BrokerApp& a) {
                           auto held = a.print().state().lock();
                           throw 1;
                       },
                       +[](BrokerApp& a) {
                           auto held = a.lan().state().lock();
                           throw 1;
                       }}) {
        // The throw has done its work once the lock is unwound, so it is swallowed here. Both
        // locks then stay poisoned for the rest of this test.
        try {
            lock(app);
        } catch (int) {
        }
    }
    // The same condition has two shapes: print answers a bare text, LAN a record with a code and a
    // message.
    EXPECT_EQ(app.call("native_cancel_print", {{"operationId", k_id}}), text("打印会话状态不可用"));
    EXPECT_EQ(app.call("native_lan_cancel", {{"operationId", k_id}, {"generation", k_generation}}),
              (Reply{400, Json{{"code", "STATE_UNAVAILABLE"},
                               {"message", "本地设备操作失败；未自动重试"}}}));
    // The window rule still comes first, and the commands without a lock are unchanged.
    EXPECT_EQ(app.call("native_cancel_print", {{"operationId", k_id}}, "other"),
              text("仅 Quillbrook 主窗口可执行打印操作"));
    // begin gives its platform answer without needing the broker's state, so the poisoned lock
    // does not show.
    EXPECT_EQ(app.call("native_lan_begin", {{"operationId", k_id}}),
              lan_error("UNSUPPORTED_PLATFORM"));
}

// Plants a discovery with one Android lease straight into the broker's state, as begin and
// discover answer unsupported here, then cancels it through the command.
TEST(PrintLanCommands, a_cancel_on_the_main_thread_retires_on_the_scope_runtime) {
    BrokerApp app;
    auto guard = std::make_shared<core::LanScopeGuard>(k_id, k_generation);
    core::LeaseKey key{};
    key.fill(7);
    guard->set_android_lease(
        std::make_shared<core::AndroidScopeLease>(app.lan().android_scope(), key, Json::object()));
    (**app.lan().state().lock()).discovery = core::LanDiscovery{{}, std::nullopt, guard, {}};
    // With the test's own reference gone, the stored discovery is the guard's last holder, so the
    // retire seen below can come only from the cancel.
    guard.reset();
    EXPECT_EQ(app.call("native_lan_cancel", {{"operationId", k_id}, {"generation", k_generation}}),
              (Reply{200, Json(true)}));
    // The main thread is no thread of the async runtime; the retire runs all the same.
    ASSERT_TRUE(app.bridge().wait_for_calls(1));
    EXPECT_EQ(app.bridge().calls().front(), core::scope_retire_request(key));
    // The first cancel removed the discovery from the state, so repeating it finds nothing and
    // answers false, not an error.
    EXPECT_EQ(app.call("native_lan_cancel", {{"operationId", k_id}, {"generation", k_generation}}),
              (Reply{200, Json(false)}));
}

// Waits on the main thread until `count` tasks are queued behind the one running.
void hold_main_until_queued(testing::HeadlessHarness& harness, std::size_t count) {
    // This must be called from a task on the main thread. The loop keeps that thread busy, so the
    // tasks being counted cannot start before it returns.
    while (harness.system().queued() < count) {
        std::this_thread::sleep_for(1ms);
    }
}

// Sends `command` from the window "main" from inside a task of the main thread, and queues
// `then` on the main thread right behind the call (a small body is read and parsed as it comes,
// so the call is dispatched at once), so that `then` runs after the call has been dispatched and
// before anything that the call's task posts later. The answer comes through the returned
// future.
std::future<Reply> send_then(BrokerApp& app, const std::string& command, const Json& args,
                             std::function<void()> then) {
    // The response callback can outlive this function, and a promise cannot be copied. Sharing it
    // keeps it alive until the answer arrives.
    auto answer = std::make_shared<std::promise<Reply>>();
    auto future = answer->get_future();
    testing::HeadlessHarness& harness = app.harness();
    // The lambda takes the command, the arguments and the follow-up task by reference, which is
    // sound only because on_main finishes it before returning.
    harness.on_main([&] {
        platform::HeadlessWindowSystem::PageRequest request;
        request.scheme = "ipc";
        request.path = "/" + testing::encode_command(command);
        // The request goes directly to the window system, so the origin and the invoke key that a
        // page's call carries have to be added by hand.
        request.headers = {{"Content-Type", "application/json"},
                           {"Origin", "app://localhost"},
                           {"Qb-Invoke-Key", harness.invoke_key()}};
        const std::string body = args.dump();
        request.body.assign(reinterpret_cast<const std::byte*>(body.data()),
                            reinterpret_cast<const std::byte*>(body.data()) + body.size());
        harness.system().send(std::move(request), [answer](platform::SchemeResponse response) {
            const std::string text(reinterpret_cast<const char*>(response.body.data()),
                                   response.body.size());
            answer->set_value(Reply{response.status, Json::parse(text, nullptr, false)});
        });
        harness.system().post(std::move(then));
    });
    return future;
}

TEST(PrintLanCommands, a_window_destroyed_while_its_foreground_is_asked_is_not_in_front) {
    BrokerApp app;
    // Runs once the device command's task has posted its window query, before the query.
    auto reply = send_then(app, "native_lan_begin", {{"operationId", k_id}}, [&app] {
        hold_main_until_queued(app.harness(), 1);
        // The window query is already queued behind this task, so it runs after the close and
        // finds no window. That has to count as not in front.
        EXPECT_TRUE(app.harness().system().close_window("main"));
    });
    // get() would block without limit if the answer never came, so readiness is asserted first.
    ASSERT_EQ(reply.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(reply.get(), lan_error("FOREGROUND_REQUIRED"));
    // The application carries on: the other window is answered as before.
    EXPECT_EQ(app.call("native_lan_capabilities", Json::object(), "other"),
              lan_error("FOREGROUND_REQUIRED"));
}

// Two queued tasks mean that the window query is still waiting and the reply has been posted after
// it. The command therefore settled its answer without the query, and a missing answer counts as
// not in front.
TEST(PrintLanCommands, a_main_thread_that_does_not_answer_leaves_the_window_not_in_front) {
    BrokerApp app;
    // The main thread stays busy until the task has given up waiting and queued its answer
    // behind the query it never got to.
    auto reply =
        send_then(app, "native_lan_discover", {{"operationId", k_id}, {"generation", k_generation}},
                  [&app] { hold_main_until_queued(app.harness(), 2); });
    ASSERT_EQ(reply.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(reply.get(), lan_error("FOREGROUND_REQUIRED"));
    // Once the main thread is free again, the window is in front as before.
    EXPECT_EQ(
        app.call("native_lan_discover", {{"operationId", k_id}, {"generation", k_generation}}),
        lan_error("UNSUPPORTED_PLATFORM"));
}

}  // namespace
}  // namespace qb
