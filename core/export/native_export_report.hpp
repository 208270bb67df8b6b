// A status report of the system side, of either family, and the one check that accepts it: the
// report must fit the operation's document, its checked content, its phase (phases never move
// back) and what it already holds; only then does it move the operation on. The families differ
// only in the few rules of their row in the table of the source.
#pragma once

#include <optional>
#include <string>

#include "core/export/native_export.hpp"

namespace qb::core {

// The report in the broker's terms, once its family's record has been read.
struct StatusReport {
    std::string operation_id;
    std::string generation;
    std::optional<ExportDocument> document;
    ExportPhase phase = ExportPhase::Reserved;
    std::optional<std::string> ticket;
    std::optional<ExportMetadata> metadata;
    // mayHaveExported, mayHaveShared.
    bool may_have_gone_out = false;
};

// Checks the report against the operation and applies it (the operation's lock is held while it
// takes the broker's). A refused report is invalidResponse and changes nothing, but that it says
// something may have gone out.
ExportResult<void> accept_report(NativeExportBroker& broker, const ExportOperationRef& op,
                                 const StatusReport& report);

}  // namespace qb::core
