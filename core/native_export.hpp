// The export broker's state, shared by export and share: one managed object, created at start-up
// and kept until exit, holding at most one operation (export or share) at a time. Every operation
// has a local deadline 180 s after it begins, a deadline on the system side's clock, and a key
// that the system side's reservation gives it.
//
// On this platform export and share are switched off: mode 2, both switches clear, no system
// channel and no system clock. The broker's constructor fixes those values; only the test build's
// library (tests/support) defines the constructor that takes others.
#pragma once

#include <asio/any_io_executor.hpp>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/poisonable_mutex.hpp"
#include "core/monotonic_clock.hpp"
#include "core/native_bridge.hpp"
#include "core/native_export_channel.hpp"
#include "core/native_export_errors.hpp"
#include "core/native_export_records.hpp"
#include "core/operation_handle.hpp"
#include "webhost/json.hpp"
#include "webhost/window.hpp"

namespace qb::core {

inline constexpr std::chrono::seconds k_export_lifetime{180};
inline constexpr std::uint64_t k_export_system_lifetime_ns = 180'000'000'000;
inline constexpr std::chrono::seconds k_export_query_limit{3};
inline constexpr std::chrono::seconds k_export_exchange_limit{12};
inline constexpr std::chrono::seconds k_export_retire_limit{5};

enum class ExportFamily : std::uint8_t { Export = 0, Share = 1 };

// What the system side mode allows: 0 PDF and CSV and share; 1 CSV only, no share; any other
// value nothing.
struct ExportSwitches {
    std::uint8_t mode = 2;
    bool export_enabled = false;
    bool share_enabled = false;
};

struct ExportOperationState {
    std::optional<std::string> ticket;
    std::optional<CheckedContent> prepared;
    std::optional<ExportMetadata> metadata;
    bool presented = false;
    // Something may have left the device (mayHaveExported, mayHaveShared).
    bool may_have_gone_out = false;
    bool document_visible = true;
    ExportPhase phase = ExportPhase::Reserved;
};

// One export or share operation.
struct ExportOperation {
    ExportOperation(Deadline local_deadline, UuidBytes operation_id, std::uint64_t system_deadline,
                    ExportDocument document, ExportFamily family);

    const Deadline local_deadline;
    const std::unique_ptr<CancelSender> cancel_sender;
    const UuidBytes operation_id;
    const std::uint64_t system_deadline;
    PoisonableMutex<ExportOperationState> state;
    const ExportDocument document;
    const ExportFamily family;
    // Recorded once from the system side's reservation, never changed afterwards.
    PoisonableMutex<std::optional<SystemKey>> system_key;
    std::atomic<bool> active{true};
    // A prepare, status or present is working on the operation.
    std::atomic<bool> in_use{false};
    // The system retire has been started (at most once).
    std::atomic<bool> retire_requested{false};
};

using ExportOperationRef = std::shared_ptr<ExportOperation>;

struct ExportBrokerShared {
    // This platform's values: switched off, inert bridge, no channel, the steady clock.
    ExportBrokerShared();
    // Test build only: its library defines this constructor; nothing in the program does.
    ExportBrokerShared(ExportSwitches switches, std::shared_ptr<NativeBridge> bridge,
                       std::shared_ptr<SystemExportChannel> channel,
                       std::shared_ptr<const MonotonicClock> clock);

    PoisonableMutex<ExportOperationRef> current;
    // Only its clock is used here.
    const std::shared_ptr<NativeBridge> bridge;
    PoisonableMutex<std::shared_ptr<SystemExportChannel>> channel;
    const std::shared_ptr<NativeCallSlots> slots = std::make_shared<NativeCallSlots>();
    const std::uint8_t mode;
    const bool export_enabled;
    const bool share_enabled;
    const std::shared_ptr<const MonotonicClock> clock;
};

using ExportBroker = std::shared_ptr<ExportBrokerShared>;

class NativeExportBroker {
  public:
    NativeExportBroker() = default;
    explicit NativeExportBroker(ExportBroker shared) : m_shared(std::move(shared)) {}

    const ExportBroker& shared() const { return m_shared; }

  private:
    ExportBroker m_shared = std::make_shared<ExportBrokerShared>();
};

template <typename T>
using ExportResult = Result<T, ExportError>;

// Where the broker's own tasks (deadline watchers, retire calls) run: a new strand of the
// runtime for each.
asio::any_io_executor export_executor();

ExportResult<void> ensure_export_main_window(const webhost::Window& window);
ExportResult<void> ensure_export_enabled(ExportBrokerShared& broker);
ExportResult<void> ensure_share_enabled(ExportBrokerShared& broker);
ExportResult<std::shared_ptr<SystemExportChannel>> system_channel(ExportBrokerShared& broker);

// 36 hyphenated characters, either case, any version, not nil.
ExportResult<UuidBytes> check_export_id(std::string_view text);

ExportResult<ExportOperationRef> begin_export_operation(const ExportBroker& broker,
                                                        const UuidBytes& operation_id,
                                                        const ExportDocument& document,
                                                        ExportFamily family);
ExportResult<ExportOperationRef> check_export_key(ExportBrokerShared& broker,
                                                  std::string_view operation_id,
                                                  std::string_view generation, ExportFamily family);
ExportResult<void> check_export_version(ExportBrokerShared& broker, std::uint8_t version,
                                        std::string_view operation_id, std::string_view generation);

// Active, before both deadlines, and still the broker's current operation.
bool export_operation_is_current(ExportBrokerShared& broker, const ExportOperation& op);
// The smaller of the local and the system time left, in milliseconds.
std::uint64_t remaining_ms(ExportBrokerShared& broker, const ExportOperation& op);

// The content of a StatusReceipt.
ExportResult<webhost::OrderedJson> status_receipt_for(ExportBrokerShared& broker,
                                                      ExportOperation& op);

// `reason` is cancelled, expired, failed or unknown. An open phase becomes the reason (unknown
// once something may have gone out); a final phase stays. Starts the system retire once.
void retire_export_operation(const ExportBroker& broker, const ExportOperationRef& op,
                             ExportPhase reason);
void send_system_retire(const ExportBroker& broker, const ExportOperationRef& op);

ExportResult<SystemKey> recorded_system_key(ExportOperation& op);
ExportResult<SystemKey> parse_system_key(std::string_view operation_id,
                                         std::string_view generation);
ExportKeyTexts key_texts(const SystemKey& key);
// Records `key` unless one is recorded; an unusable lock is invalidRequest.
ExportResult<void> record_system_key(ExportOperation& op, const SystemKey& key);
// A key the system side reports passes the id rule and equals the recorded key
// (invalidResponse); none recorded is invalidRequest.
ExportResult<void> check_reported_key(ExportOperation& op, std::string_view operation_id,
                                      std::string_view generation);

ExportError with_may_have_exported(ExportOperation& op, ExportError error);
ExportError retire_after_wait_failure(const ExportBroker& broker, const ExportOperationRef& op,
                                      ExportError error);

// Claims the operation for one prepare, status or present; the claim goes with the guard.
class ExportClaim {
  public:
    static std::optional<ExportClaim> take(const ExportOperationRef& op);
    const ExportOperationRef& op() const { return m_op; }
    ExportClaim(ExportClaim&& other) noexcept : m_op(std::move(other.m_op)) {}
    ExportClaim& operator=(ExportClaim&&) = delete;
    ExportClaim(const ExportClaim&) = delete;
    ExportClaim& operator=(const ExportClaim&) = delete;
    ~ExportClaim() {
        if (m_op) {
            m_op->in_use.store(false);
        }
    }

  private:
    explicit ExportClaim(ExportOperationRef op) : m_op(std::move(op)) {}
    ExportOperationRef m_op;
};

// Retires the operation as cancelled when a command that began it ends without releasing it.
class ExportLease {
  public:
    ExportLease(ExportBroker broker, ExportOperationRef op)
        : m_broker(std::move(broker)), m_op(std::move(op)) {}
    ExportLease(ExportLease&&) = delete;
    ExportLease& operator=(ExportLease&&) = delete;
    ExportLease(const ExportLease&) = delete;
    ExportLease& operator=(const ExportLease&) = delete;
    ~ExportLease() {
        if (m_op) {
            retire_export_operation(m_broker, m_op, ExportPhase::Cancelled);
        }
    }
    void release() { m_op.reset(); }

  private:
    ExportBroker m_broker;
    ExportOperationRef m_op;
};

// A deadline on the broker's clock, as the wait machinery (which reads the steady clock) needs
// it: the same time from now.
Deadline wait_deadline(const ExportBrokerShared& broker, Clock::time_point broker_deadline);
// The earlier of the operation's local deadline and `limit` from now, on the broker's clock.
Clock::time_point exchange_deadline(const ExportBrokerShared& broker, const ExportOperation& op,
                                    std::chrono::nanoseconds limit);
// The predicate of the export and share exchanges.
LivenessPredicate export_liveness(const ExportBroker& broker, const ExportOperationRef& op);

}  // namespace qb::core
