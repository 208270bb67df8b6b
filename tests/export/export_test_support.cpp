/*
 * Scripts the far side of an export so that tests can drive the broker through real commands. A
 * test queues steps on the channel, then sends a command through the app; the broker's call pops
 * the front step, runs it, and records the request. The step returns a coroutine that may wait on
 * a gate, so a test can hold a reply open while it inspects state or moves the fake clocks. The
 * step queues and request lists share one mutex, because commands may run on other threads than
 * the test. Steps must be queued before the command that is to use them, or the call gets no
 * answer.
 */
#include "tests/export/export_test_support.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "platform/base64.hpp"

namespace qb::core {

// The test build's broker: the given switches, bridge, channel and clock.
NativeExportBroker::NativeExportBroker(ExportSwitches switches,
                                       std::shared_ptr<NativeBridge> bridge_,
                                       std::shared_ptr<SystemExportChannel> channel_,
                                       std::shared_ptr<const MonotonicClock> clock_)
    : bridge(std::move(bridge_)),
      channel(std::move(channel_)),
      mode(export_mode_of(switches.mode)),
      export_enabled(switches.export_enabled),
      share_enabled(switches.share_enabled),
      clock(std::move(clock_)) {}

}  // namespace qb::core

namespace qb::testing {
namespace {

using namespace std::chrono_literals;

// Polls instead of using a condition variable. The list is passed by reference and read only under
// the mutex, since another thread may be appending to it.
template <typename T>
bool wait_until_size(const std::mutex& mutex, const std::vector<T>& list, std::size_t count) {
    // Real time, not the fake clocks, so advancing those neither shortens nor extends this 20
    // second limit.
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (std::chrono::steady_clock::now() < until) {
        {
            // The cast is legal because the callers pass a mutex declared mutable, which is never
            // a const object.
            std::lock_guard lock(const_cast<std::mutex&>(mutex));
            if (list.size() >= count) {
                return true;
            }
        }
        // Sleeps after the inner block has released the lock, so the thread that records requests
        // can get in.
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

}  // namespace

// Subscribes first and then looks at the current value, so a gate that is already open lets the
// coroutine through without suspending.
asio::awaitable<void> Gate::wait() const {
    core::CancelReceiver receiver = m_signal.subscribe();
    if (!receiver.value()) {
        co_await receiver.changed();
    }
}

void ScriptedSystemChannel::push_export(ExportStep step) {
    std::lock_guard lock(m_mutex);
    m_export.push_back(std::move(step));
}

void ScriptedSystemChannel::push_share(ShareStep step) {
    std::lock_guard lock(m_mutex);
    m_share.push_back(std::move(step));
}

void ScriptedSystemChannel::push_share_retire(ShareStep step) {
    std::lock_guard lock(m_mutex);
    m_share_retire.push_back(std::move(step));
}

void ScriptedSystemChannel::push_availability(AvailabilityStep step) {
    std::lock_guard lock(m_mutex);
    m_availability.push_back(std::move(step));
}

// Returns a copy taken under the lock, so the caller can go through it while further requests
// arrive.
std::vector<core::ExportRequest> ScriptedSystemChannel::export_requests() const {
    std::lock_guard lock(m_mutex);
    return m_export_requests;
}

std::vector<core::ExportRequest> ScriptedSystemChannel::share_requests() const {
    std::lock_guard lock(m_mutex);
    return m_share_requests;
}

// The count is a total since the channel was made, as the lists never shrink: after two requests,
// waiting for one more means passing 3. False means the time ran out.
bool ScriptedSystemChannel::wait_for_share_requests(std::size_t count) const {
    return wait_until_size(m_mutex, m_share_requests, count);
}

bool ScriptedSystemChannel::wait_for_export_requests(std::size_t count) const {
    return wait_until_size(m_mutex, m_export_requests, count);
}

std::optional<asio::awaitable<core::ExportCallOutcome>> ScriptedSystemChannel::start_export(
    core::ExportRequest request) {
    ExportStep step;
    {
        std::lock_guard lock(m_mutex);
        // A retire leaves the queue untouched and gets no answer, but it is still recorded below.
        if (!std::holds_alternative<core::ExportRetireRequest>(request) && !m_export.empty()) {
            step = std::move(m_export.front());
            m_export.pop_front();
        }
    }
    // Recorded once the step has taken it, so that a test that sees the request also sees what
    // the step did on receiving it.
    std::optional<asio::awaitable<core::ExportCallOutcome>> call;
    // Runs without the lock, so a step may itself push steps or read the recorded requests; the
    // mutex is not recursive and would otherwise deadlock.
    if (step) {
        // The step gets a copy, because the request is moved into the record only afterwards.
        call = step(request);
    }
    std::lock_guard lock(m_mutex);
    m_export_requests.push_back(std::move(request));
    return call;
}

std::optional<asio::awaitable<core::ShareCallOutcome>> ScriptedSystemChannel::start_share(
    core::ExportRequest request, core::ShareCommitStep commit) {
    ShareStep step;
    {
        std::lock_guard lock(m_mutex);
        auto& steps =
            std::holds_alternative<core::ExportRetireRequest>(request) ? m_share_retire : m_share;
        if (!steps.empty()) {
            step = std::move(steps.front());
            steps.pop_front();
        }
    }
    // As for export; a compliant step has committed by then.
    std::optional<asio::awaitable<core::ShareCallOutcome>> call;
    // With no step queued, the commit step is dropped without being run and the caller gets
    // nullopt.
    if (step) {
        call = step(request, std::move(commit));
    }
    std::lock_guard lock(m_mutex);
    m_share_requests.push_back(std::move(request));
    return call;
}

std::optional<asio::awaitable<core::AvailabilityOutcome>>
ScriptedSystemChannel::query_availability() {
    AvailabilityStep step;
    {
        std::lock_guard lock(m_mutex);
        // Queued steps win over the always-ready flag, which applies only once the queue is empty.
        if (m_availability.empty()) {
            if (!m_always_ready) {
                return std::nullopt;
            }
            // This lambda captures nothing, so its coroutine can outlive the temporary closure.
            return []() -> asio::awaitable<core::AvailabilityOutcome> {
                co_return core::ExportAvailability{3, 1};
            }();
        }
        step = std::move(m_availability.front());
        m_availability.pop_front();
    }
    return step();
}

// The steps are plain functions over their parameters: a coroutine lambda's captures would go
// with the lambda, before the call has run.
asio::awaitable<core::ExportCallOutcome> answer_export(core::ExportCallOutcome outcome,
                                                       std::shared_ptr<Gate> gate) {
    if (gate) {
        co_await gate->wait();
    }
    co_return outcome;
}

asio::awaitable<core::ShareCallOutcome> answer_share(std::string reply, std::shared_ptr<Gate> gate,
                                                     std::optional<core::ExportError> refused) {
    // A refusal is answered at once, without waiting for the gate.
    if (refused) {
        co_return *refused;
    }
    if (gate) {
        co_await gate->wait();
    }
    co_return reply;
}

// A compliant system side commits as it receives the request, before anything else.
std::optional<core::ExportError> run_commit(bool commit_first,
                                            const core::ShareCommitStep& commit) {
    // The empty result means either that the commit was skipped or that it succeeded; both let the
    // reply go ahead.
    if (!commit_first) {
        return std::nullopt;
    }
    auto committed = commit();
    if (!committed) {
        return committed.error();
    }
    return std::nullopt;
}

ScriptedSystemChannel::ExportStep export_reply(core::ExportCallOutcome outcome,
                                               const std::shared_ptr<Gate>& gate) {
    // The outcome is copied into the coroutine's own parameters, so the call no longer depends on
    // this closure once it has been made.
    return [outcome = std::move(outcome), gate](const core::ExportRequest& /*request*/) {
        return answer_export(outcome, gate);
    };
}

ScriptedSystemChannel::ShareStep share_reply(std::string reply, const std::shared_ptr<Gate>& gate,
                                             bool commit_first) {
    return [reply = std::move(reply), gate, commit_first](const core::ExportRequest& /*request*/,
                                                          const core::ShareCommitStep& commit) {
        // The commit runs while the arguments are evaluated, inside start_share, and not when the
        // returned coroutine is awaited. A closed gate therefore delays the reply but never the
        // commit.
        return answer_share(reply, gate, run_commit(commit_first, commit));
    };
}

ScriptedSystemChannel::ExportStep export_answer(ExportAnswer answer,
                                                const std::shared_ptr<Gate>& gate) {
    // The answer is computed when the request arrives; the gate only holds back its delivery.
    return [answer = std::move(answer), gate](const core::ExportRequest& request) {
        return answer_export(answer(request), gate);
    };
}

ScriptedSystemChannel::ShareStep share_answer(ShareAnswer answer,
                                              const std::shared_ptr<Gate>& gate) {
    return [answer = std::move(answer), gate](const core::ExportRequest& request,
                                              const core::ShareCommitStep& commit) {
        // The answer is made even if the commit fails, and is then discarded for the commit's
        // error.
        return answer_share(answer(request), gate, run_commit(true, commit));
    };
}

ExportApp::ExportApp(ExportTestSetup setup) {
    // Without a channel the broker gets a null pointer, while channel() still returns an object
    // that simply sees no calls from it.
    m_broker = std::make_shared<core::NativeExportBroker>(
        setup.switches, m_system,
        setup.with_channel ? std::shared_ptr<core::SystemExportChannel>(m_channel) : nullptr,
        m_clock);
    start();
}

// The fakes exist here too but are not handed to the broker, so advance() does not affect it.
ExportApp::ExportApp(Shipped /*tag*/) : m_broker(std::make_shared<core::NativeExportBroker>()) {
    start();
}

ExportApp ExportApp::shipped() {
    // Returned as a prvalue, so the app is built directly in the caller's storage and the pointer
    // captured in start() stays valid.
    return ExportApp(Shipped{});
}

void ExportApp::start() {
    m_harness = start_command_app([this](webhost::Builder& builder) { builder.manage(m_broker); });
}

ExportApp::Reply ExportApp::call_raw(const std::string& command, std::string body,
                                     const std::string& window) {
    CallOptions options;
    options.window_label = window;
    // The body goes out unchanged, which lets a test send text that is not valid JSON.
    return call_command(*m_harness, command, std::move(body), options);
}

ExportApp::Reply ExportApp::call(const std::string& command, const webhost::Json& args,
                                 const std::string& window) {
    return call_raw(command, args.dump(), window);
}

std::future<ExportApp::Reply> ExportApp::call_async(const std::string& command,
                                                    const webhost::Json& args) {
    // Runs on its own thread and captures this, so the app must outlive the call. The future's
    // destructor blocks until the call returns, so keep the future while a gate is closed.
    return std::async(std::launch::async, [this, command, args] { return call(command, args); });
}

std::string base64_of(std::string_view bytes) {
    return platform::encode_base64(std::as_bytes(std::span(bytes.data(), bytes.size())));
}

std::string small_pdf() {
    return "%PDF-1.7\n1 0 obj << >> endobj\ntrailer << >>\n%%EOF\r\n";
}

std::string small_csv() {
    // Starts with the UTF-8 byte order mark. A hex escape takes in every hex digit after it, so
    // text starting with a digit or a to f would need a split literal there.
    return "\xEF\xBB\xBFname,score\r\n\xE5\xBC\xA0\xE4\xB8\x89,90\r\n";
}

std::string share_key_json(const std::string& operation_id, const std::string& generation) {
    // The generation is passed as a string and so is written quoted, as "7" and not 7.
    return webhost::Json{{"operationID", operation_id}, {"generation", generation}}.dump();
}

}  // namespace qb::testing
