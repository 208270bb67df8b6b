// Share exchanges with the system side: what each share command sends, the commit step the
// system side runs before it acts, what a reply records the moment it arrives (a reservation's
// key, a report that something may have been shared), the fallback for a reply that arrives too
// late, and the checks each reply must pass. Every reply is one JSON text that must pass the
// bounded reader and check before any field of it is read.
#pragma once

#include <asio/awaitable.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "core/native_export.hpp"
#include "core/native_export_share_wire.hpp"

namespace qb::core {

// The share operation is current; else expired.
ExportResult<void> check_share_current(ExportBrokerShared& broker, const ExportOperation& op);

// A reply text as a JSON object within the bounds, or nothing.
std::optional<webhost::Json> read_share_reply(std::string_view text);

// What the commit step of an exchange commits: prepare stores the checked content and moves to
// preparing; present consumes the ticket and moves to claimed; the others only test currency.
struct ShareCommit {
    enum class Kind : std::uint8_t { Reserve, Prepare, Status, Present, Retire };
    Kind kind = Kind::Status;
    CheckedContent content;             // prepare
    std::optional<std::string> ticket;  // present
};

ExportResult<void> commit_share_step(const ExportBroker& broker, const ExportOperationRef& op,
                                     const ShareCommit& commit, std::atomic<bool>& committed);

void record_reservation_key(ExportOperation& op, ShareCommit::Kind kind,
                            const webhost::Json& reply);
void record_may_have_shared(ExportOperation& op, const webhost::Json& reply);
// The same for a reply still in its text (late replies, the retire's reply).
void record_may_have_shared_text(ExportOperation& op, std::string_view reply);

// One share exchange; the reply (a JSON object within the bounds) or the error.
asio::awaitable<ExportResult<webhost::Json>> run_share_exchange(const ExportBroker& broker,
                                                                const ExportOperationRef& op,
                                                                ExportRequest request,
                                                                ShareCommit commit);

ExportResult<void> check_reservation(ExportOperation& op, const webhost::Json& reply);
ExportResult<void> check_preparation(ExportOperation& op, const webhost::Json& reply);
ExportResult<void> check_presentation(ExportOperation& op, const webhost::Json& reply);
ExportResult<void> apply_share_status_report(const ExportBroker& broker,
                                             const ExportOperationRef& op,
                                             const webhost::Json& reply);

}  // namespace qb::core
