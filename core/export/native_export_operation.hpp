// One export or share operation: its document, its deadlines, the key the system side's
// reservation gives it, and its progress under its own lock, which moves only through the steps
// below. Entering a final phase always drops the ticket, stops the operation and sends its cancel.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/poisonable_mutex.hpp"
#include "core/common/cancel_watch.hpp"
#include "core/common/operation_handle.hpp"
#include "core/export/native_export_channel.hpp"
#include "core/export/native_export_errors.hpp"
#include "core/export/native_export_records.hpp"

namespace qb::core {

enum class ExportFamily : std::uint8_t { Export = 0, Share = 1 };

template <typename T>
using ExportResult = Result<T, ExportError>;

// What an operation has reached, under its lock.
struct ExportOperationState {
    std::optional<std::string> ticket;
    std::optional<CheckedContent> prepared;
    std::optional<ExportMetadata> metadata;
    bool presented = false;
    // Something may have left the device (mayHaveExported, mayHaveShared).
    bool may_have_gone_out = false;
    bool document_visible = true;
    ExportPhase phase = ExportPhase::Reserved;

    // Reserved, so never presented: the content may be handed over.
    bool can_prepare() const;
    // Reserved to preparing: the checked content is kept for the reports to match.
    void start_preparing(CheckedContent content);
    // Prepared and not yet presented, holding exactly `given` as its ticket.
    bool can_present(const std::optional<std::string>& given) const;
    // Prepared to presenting: the ticket is good for one present, and from now on something may
    // have gone out.
    void start_presenting();
};

class ExportOperation {
  public:
    ExportOperation(Deadline local_deadline, UuidBytes operation_id, std::uint64_t system_deadline,
                    ExportDocument document, ExportFamily family);

    const Deadline local_deadline;
    const std::unique_ptr<CancelSender> cancel_sender;
    const UuidBytes operation_id;
    const std::uint64_t system_deadline;
    PoisonableMutex<ExportOperationState> state;
    const ExportDocument document;
    const ExportFamily family;
    std::atomic<bool> active{true};
    // A prepare, status or present is working on the operation.
    std::atomic<bool> in_use{false};
    // The system retire has been started (at most once).
    std::atomic<bool> retire_requested{false};

    // The one way into a final phase, with the operation's lock held as `s`.
    void enter_final(ExportOperationState& s, ExportPhase phase);
    // Inactive, and its deadline watcher and every wait on it end; the cancel goes out once.
    void stop();

    // The key is recorded once from the system side's reservation and never changed afterwards.
    ExportResult<SystemKey> recorded_key();
    // Records `key` unless one is recorded; an unusable lock is invalidRequest.
    ExportResult<void> record_key(const SystemKey& key);
    // A key the system side reports passes the id rule and equals the recorded key
    // (invalidResponse); none recorded is invalidRequest.
    ExportResult<void> check_reported_key(std::string_view reported_id,
                                          std::string_view reported_generation);

    // `error` with the operation's "something may have gone out".
    ExportError flagged(ExportError error);

  private:
    PoisonableMutex<std::optional<SystemKey>> m_system_key;
};

using ExportOperationRef = std::shared_ptr<ExportOperation>;

// Both texts by the id rule, else invalidResponse.
ExportResult<SystemKey> parse_system_key(std::string_view operation_id,
                                         std::string_view generation);
ExportKeyTexts key_texts(const SystemKey& key);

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

}  // namespace qb::core
