// Share exchanges with the system side: what each share command sends, the commit step the
// system side runs before it acts, the fallback for a reply that arrives too late, and the checks
// each reply must pass. What a reply records the moment it arrives is in the share reply module.
#pragma once

#include <asio/awaitable.hpp>
#include <atomic>
#include <optional>
#include <string>

#include "core/export/native_export.hpp"
#include "webhost/json.hpp"

namespace qb::core {

// The share operation is current; else expired.
ExportResult<void> check_share_current(NativeExportBroker& broker, const ExportOperation& op);

// The commit step that the system side runs before it acts: the operation still current, and
// `step` (when given) committed by the broker's one commit; `committed` tells the exchange so.
ExportResult<void> commit_share_step(NativeExportBroker& broker, const ExportOperationRef& op,
                                     const std::optional<ExportStep>& step,
                                     std::atomic<bool>& committed);

// One share exchange; the reply (a JSON object within the bounds) or the error.
asio::awaitable<ExportResult<webhost::Json>> run_share_exchange(NativeExportBroker& broker,
                                                                const ExportOperationRef& op,
                                                                ExportRequest request,
                                                                std::optional<ExportStep> step);

ExportResult<void> check_reservation(ExportOperation& op, const webhost::Json& reply);
ExportResult<void> check_preparation(ExportOperation& op, const webhost::Json& reply);
ExportResult<void> check_presentation(ExportOperation& op, const webhost::Json& reply);
// Reads a status report and hands it to the one check of reports.
ExportResult<void> apply_share_status_report(NativeExportBroker& broker,
                                             const ExportOperationRef& op,
                                             const webhost::Json& reply);

}  // namespace qb::core
