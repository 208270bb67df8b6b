// The export family's replies as the broker's mode reads them: mode 0 (full) reserves any
// document and reports files by their metadata; mode 1 (CSV only) reserves CSV documents and
// reports files by a descriptor. A reply of the other mode's form is an invalid response.
#pragma once

#include "core/export/native_export.hpp"

namespace qb::core {

// The key a reservation of `mode`'s form names; nothing for any other reply.
const ExportKeyTexts* reserved_key(ExportMode mode, const ExportReply& reply);

// The reservation's checks; its key is recorded as soon as it parses.
ExportResult<void> check_export_reservation(NativeExportBroker& broker,
                                            const ExportOperationRef& op, const ExportReply& reply);

// The reply to a prepare: its form, the export version, the recorded key and phase preparing.
bool is_export_preparation(ExportOperation& op, const ExportReply& reply);
// The reply to a present: its form, the export version, the recorded key and accepted.
bool is_export_presentation(ExportOperation& op, const ExportReply& reply);

// A status report of the mode's form, read and accepted.
ExportResult<void> accept_export_report(NativeExportBroker& broker, const ExportOperationRef& op,
                                        const ExportReply& reply);

}  // namespace qb::core
