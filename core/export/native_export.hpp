// The export broker: one managed object, created at start-up and kept until exit, holding at most
// one operation (export or share) at a time. Every operation has a local deadline 180 s after it
// begins, a deadline on the system side's clock, and a key that the system side's reservation
// gives it.
//
// On this platform export and share are switched off: mode off, both switches clear, no system
// channel and no system clock. The broker's constructor fixes those values; only the test build's
// library (tests/export) defines the constructor that takes others.
#pragma once

#include <asio/any_io_executor.hpp>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/poisonable_mutex.hpp"
#include "core/common/monotonic_clock.hpp"
#include "core/common/native_bridge.hpp"
#include "core/common/native_mobile_wait.hpp"
#include "core/export/native_export_channel.hpp"
#include "core/export/native_export_operation.hpp"
#include "webhost/window.hpp"

namespace qb::core {

inline constexpr std::chrono::seconds k_export_lifetime{180};
inline constexpr std::uint64_t k_export_system_lifetime_ns = 180'000'000'000;
inline constexpr std::chrono::seconds k_export_query_limit{3};
inline constexpr std::chrono::seconds k_export_exchange_limit{12};
inline constexpr std::chrono::seconds k_export_retire_limit{5};

// Which system export path is in use: full (PDF and CSV, and share), CSV only (no share, reports
// by a file descriptor, and a system clock that must be non-zero and fit in signed 64 bits), or
// none.
enum class ExportMode : std::uint8_t { Full = 0, CsvOnly = 1, Off = 2 };

// Whether a command on an existing operation needs its family's switch: status and cancel work
// whatever the switches, so that an operation can always be observed and ended.
enum class SwitchGate : std::uint8_t { Checked, Skipped };

// The switches as the system side gives them: mode 0 full, 1 CSV only, any other value off.
struct ExportSwitches {
    std::uint8_t mode = 2;
    bool export_enabled = false;
    bool share_enabled = false;
};

ExportMode export_mode_of(std::uint8_t value);

// Why a command was refused before it acted, with the operation when the key found one, so that
// each family can write the error with that operation's texts.
struct KeyedRefusal {
    ExportError error;
    ExportOperationRef op;
};

// What a cancel found: the operation (retired as cancelled) or none, and the key as given.
struct CancelTarget {
    SystemKey key;
    ExportOperationRef op;
};

// A step that moves an operation on: prepare keeps the checked content and moves to preparing;
// present uses up the ticket and moves to presenting.
struct ExportStep {
    enum class Kind : std::uint8_t { Prepare, Present };
    Kind kind = Kind::Prepare;
    CheckedContent content;             // prepare
    std::optional<std::string> ticket;  // present
};

RecordVersion record_version_of(ExportFamily family);

class NativeExportBroker : public std::enable_shared_from_this<NativeExportBroker> {
  public:
    // This platform's values: switched off, inert bridge, no channel, the steady clock.
    NativeExportBroker();
    // Test build only: its library defines this constructor; nothing in the program does.
    NativeExportBroker(ExportSwitches switches, std::shared_ptr<NativeBridge> bridge,
                       std::shared_ptr<SystemExportChannel> channel,
                       std::shared_ptr<const MonotonicClock> clock);

    // Lock order: an operation's state lock may be held while this one is taken (the currency
    // test), never the other way round.
    PoisonableMutex<ExportOperationRef> current;
    // Only its clock is used here.
    const std::shared_ptr<NativeBridge> bridge;
    PoisonableMutex<std::shared_ptr<SystemExportChannel>> channel;
    const std::shared_ptr<NativeCallSlots> slots = std::make_shared<NativeCallSlots>();
    const ExportMode mode;
    const bool export_enabled;
    const bool share_enabled;
    const std::shared_ptr<const MonotonicClock> clock;

    ExportResult<void> ensure_export_enabled();
    ExportResult<void> ensure_share_enabled();
    ExportResult<std::shared_ptr<SystemExportChannel>> system_channel();
    // Slot 0 holds an exchange.
    bool exchange_in_flight() const;

    // Creates the operation and makes it current, replacing one that has ended.
    ExportResult<ExportOperationRef> begin(const UuidBytes& operation_id,
                                           const ExportDocument& document, ExportFamily family);
    // The current operation of `family` whose recorded key is the page's.
    ExportResult<ExportOperationRef> find(std::string_view operation_id,
                                          std::string_view generation, ExportFamily family);

    // Active, before both deadlines, and still the broker's current operation.
    bool is_current(const ExportOperation& op);
    // The smaller of the local and the system time left, in milliseconds.
    std::uint64_t remaining_ms(const ExportOperation& op);

    // `reason` is cancelled, expired, failed or unknown. An open phase becomes the reason
    // (unknown once something may have gone out); a final phase stays. Starts the system retire
    // once.
    void retire(const ExportOperationRef& op, ExportPhase reason);
    void send_system_retire(const ExportOperationRef& op);
    // Not current any more: retired as expired, and the error says so.
    ExportError expire(const ExportOperationRef& op);

    // The steps every command shares; each family writes a refusal its own way.
    ExportResult<void> ensure_enabled(ExportFamily family);
    // The family's record version; else invalidRequest, naming the operation that `key` finds.
    Result<void, KeyedRefusal> check_version(ExportFamily family, std::uint8_t version,
                                             const ExportKeyTexts* key);
    // A begin: window, version, a mode that takes the format, the switch, the id; then `begin`.
    ExportResult<ExportOperationRef> open(const webhost::Window& window, ExportFamily family,
                                          std::uint8_t version, std::string_view operation_id,
                                          const ExportDocument& document);
    // Every command on an existing operation: window, version, (the switch), the key; then the
    // operation's claim, which the command holds to its end.
    Result<ExportClaim, KeyedRefusal> claim(const webhost::Window& window, ExportFamily family,
                                            std::uint8_t version, const ExportKeyTexts& key,
                                            SwitchGate gate);
    // A cancel: window, version, the key's form; then the operation the key finds, retired as
    // cancelled. A well-formed key that finds none is no error: the page is told it is unknown.
    Result<CancelTarget, KeyedRefusal> cancel(const webhost::Window& window, ExportFamily family,
                                              std::uint8_t version, const ExportKeyTexts& key);
    // An operation that is not current is retired as expired (once); true when it was not.
    bool retire_if_stale(const ExportOperationRef& op);

    // Reserved and never presented, or invalidRequest.
    ExportResult<void> check_may_prepare(const ExportOperationRef& op);
    // Moves the operation on by `step` once its phase allows it and it is still current, both
    // tested again in the hold that commits, so that a cancel or the deadline cannot be
    // overwritten. Export commits in the command, before its exchange; share's system side runs
    // the commit within its exchange, so there it never waits for the lock and the exchange's
    // end retires a stale operation.
    ExportResult<void> commit(const ExportOperationRef& op, const ExportStep& step);
    // A failed exchange: busy keeps the operation, any other error retires it by its code.
    ExportError retire_after_wait_failure(const ExportOperationRef& op, ExportError error);

    // A deadline on the broker's clock, as the wait machinery (which reads the steady clock)
    // needs it: the same time from now.
    Deadline wait_deadline(Clock::time_point broker_deadline) const;
    // The earlier of the operation's local deadline and `limit` from now, on the broker's clock.
    Clock::time_point exchange_deadline(const ExportOperation& op,
                                        std::chrono::nanoseconds limit) const;
    // The predicate of the export and share exchanges.
    LivenessPredicate liveness(const ExportOperationRef& op);
};

// Where the broker's own tasks (deadline watchers, retire calls) run: a new strand of the
// runtime for each.
asio::any_io_executor export_executor();

ExportResult<void> ensure_export_main_window(const webhost::Window& window);
// 36 hyphenated characters, either case, any version, not nil.
ExportResult<UuidBytes> check_export_id(std::string_view text);

// Retires the operation as cancelled when a command that began it ends without releasing it.
class ExportLease {
  public:
    ExportLease(NativeExportBroker& broker, ExportOperationRef op)
        : m_broker(broker), m_op(std::move(op)) {}
    ExportLease(ExportLease&&) = delete;
    ExportLease& operator=(ExportLease&&) = delete;
    ExportLease(const ExportLease&) = delete;
    ExportLease& operator=(const ExportLease&) = delete;
    ~ExportLease() {
        if (m_op) {
            m_broker.retire(m_op, ExportPhase::Cancelled);
        }
    }
    void release() { m_op.reset(); }

  private:
    NativeExportBroker& m_broker;
    ExportOperationRef m_op;
};

}  // namespace qb::core
