// The test build of the export broker: the switches on, a scripted system side behind the
// system channel, and fake clocks (the broker's monotonic clock and the system side's), which a
// test moves forward. The program itself cannot build a broker like this: the constructor that
// takes switches is defined only here.
#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "core/export/native_export.hpp"
#include "tests/core/core_test_support.hpp"
#include "tests/support/headless_harness.hpp"
#include "webhost/json.hpp"

namespace qb::testing {

// The broker's monotonic clock: the steady clock plus an offset that advance() grows.
class FakeMonotonicClock final : public core::MonotonicClock {
  public:
    core::Clock::time_point now() const override {
        return core::Clock::now() + std::chrono::nanoseconds(m_offset.load());
    }
    std::optional<std::chrono::milliseconds> recheck() const override {
        return std::chrono::milliseconds(5);
    }
    void advance(std::chrono::nanoseconds by) { m_offset += by.count(); }

  private:
    std::atomic<std::int64_t> m_offset{0};
};

// The system side's clock: a fixed reading that advance() moves; it may be taken away.
class FakeSystemBridge final : public core::NativeBridge {
  public:
    std::optional<core::PendingNativeCall> start_call(core::NativeRecord /*request*/) override {
        return std::nullopt;
    }
    void notify(core::NativeRecord /*notice*/) override {}
    std::optional<core::PendingWireCall> start_wire_call(
        core::NativeRecord /*request*/, core::WireDeadlineCheck /*deadline_check*/) override {
        return std::nullopt;
    }
    std::optional<std::uint64_t> monotonic_nanoseconds() override {
        if (!m_has_clock.load()) {
            return std::nullopt;
        }
        return m_now.load();
    }

    void set(std::uint64_t now) { m_now = now; }
    void advance(std::chrono::nanoseconds by) { m_now += static_cast<std::uint64_t>(by.count()); }
    void remove_clock() { m_has_clock = false; }

  private:
    std::atomic<std::uint64_t> m_now{1'000'000'000'000};
    std::atomic<bool> m_has_clock{true};
};

// A reply that waits until the test opens its gate.
class Gate {
  public:
    void open() { m_signal.send_cancel(); }
    asio::awaitable<void> wait() const;

  private:
    core::CancelSender m_signal;
};

// The scripted system side: each call takes the next step of its kind, or answers nothing when
// none is scripted. Retire calls have steps of their own (export retires none), so that a retire
// started in the background never takes the step a test scripted for its next command. Every
// request is recorded.
class ScriptedSystemChannel final : public core::SystemExportChannel {
  public:
    using ExportStep = std::function<asio::awaitable<core::ExportCallOutcome>(core::ExportRequest)>;
    using ShareStep = std::function<asio::awaitable<core::ShareCallOutcome>(core::ExportRequest,
                                                                            core::ShareCommitStep)>;
    using AvailabilityStep = std::function<asio::awaitable<core::AvailabilityOutcome>()>;

    void push_export(ExportStep step);
    void push_share(ShareStep step);
    void push_share_retire(ShareStep step);
    void push_availability(AvailabilityStep step);
    // Every availability query answers ready from now on.
    void always_ready() { m_always_ready = true; }

    std::vector<core::ExportRequest> export_requests() const;
    std::vector<core::ExportRequest> share_requests() const;
    // Waits until `count` share (or export) requests have arrived.
    bool wait_for_share_requests(std::size_t count) const;
    bool wait_for_export_requests(std::size_t count) const;

    std::optional<asio::awaitable<core::ExportCallOutcome>> start_export(
        core::ExportRequest request) override;
    std::optional<asio::awaitable<core::ShareCallOutcome>> start_share(
        core::ExportRequest request, core::ShareCommitStep commit) override;
    std::optional<asio::awaitable<core::AvailabilityOutcome>> query_availability() override;

  private:
    mutable std::mutex m_mutex;
    std::deque<ExportStep> m_export;
    std::deque<ShareStep> m_share;
    std::deque<ShareStep> m_share_retire;
    std::deque<AvailabilityStep> m_availability;
    std::vector<core::ExportRequest> m_export_requests;
    std::vector<core::ExportRequest> m_share_requests;
    std::atomic<bool> m_always_ready{false};
};

// Steps that answer at once, or once a gate opens.
ScriptedSystemChannel::ExportStep export_reply(core::ExportCallOutcome outcome,
                                               const std::shared_ptr<Gate>& gate = nullptr);
// Steps whose answer is made from the request they answer (a reservation repeats its deadline).
using ExportAnswer = std::function<core::ExportCallOutcome(const core::ExportRequest&)>;
using ShareAnswer = std::function<std::string(const core::ExportRequest&)>;
ScriptedSystemChannel::ExportStep export_answer(ExportAnswer answer,
                                                const std::shared_ptr<Gate>& gate = nullptr);
ScriptedSystemChannel::ShareStep share_answer(ShareAnswer answer,
                                              const std::shared_ptr<Gate>& gate = nullptr);
// A share step that runs the commit step as it receives the request (as a compliant system side
// does), then answers `reply` (a JSON text); when the commit fails, it answers the commit's error.
ScriptedSystemChannel::ShareStep share_reply(std::string reply,
                                             const std::shared_ptr<Gate>& gate = nullptr,
                                             bool commit_first = true);

struct ExportTestSetup {
    core::ExportSwitches switches{0, true, true};
    bool with_channel = true;
};

// An application on the headless window system with the window "main" and a second window
// "other", whose export broker is built by `setup`; calls go through the command bridge.
class ExportApp {
  public:
    explicit ExportApp(ExportTestSetup setup = {});
    // This platform's broker, as the program builds it.
    static ExportApp shipped();

    ScriptedSystemChannel& channel() { return *m_channel; }
    FakeMonotonicClock& clock() { return *m_clock; }
    FakeSystemBridge& system() { return *m_system; }
    core::NativeExportBroker& broker() const { return *m_broker; }
    // Both clocks at once.
    void advance(std::chrono::nanoseconds by) {
        m_clock->advance(by);
        m_system->advance(by);
    }

    using Reply = CommandReply;
    Reply call(const std::string& command, const webhost::Json& args,
               const std::string& window = "main");
    Reply call_raw(const std::string& command, std::string body,
                   const std::string& window = "main");
    std::future<Reply> call_async(const std::string& command, const webhost::Json& args);

  private:
    struct Shipped {};
    explicit ExportApp(Shipped tag);
    void start();

    std::shared_ptr<ScriptedSystemChannel> m_channel = std::make_shared<ScriptedSystemChannel>();
    std::shared_ptr<FakeMonotonicClock> m_clock = std::make_shared<FakeMonotonicClock>();
    std::shared_ptr<FakeSystemBridge> m_system = std::make_shared<FakeSystemBridge>();
    std::shared_ptr<core::NativeExportBroker> m_broker;
    std::unique_ptr<HeadlessHarness> m_harness;
};

// Documents and their Base64.
std::string base64_of(std::string_view bytes);
std::string small_pdf();
std::string small_csv();

// A reply the system side writes for a share operation, in JSON text.
std::string share_key_json(const std::string& operation_id, const std::string& generation);

}  // namespace qb::testing
