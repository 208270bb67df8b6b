// The records that export and share commands answer with. The families differ only in their
// version, the share family's name, the member that says something may have gone out, and the
// phase names (a share operation in a phase of export only cannot be shown).
#pragma once

#include <cstdint>

#include "core/export/native_export.hpp"
#include "webhost/json.hpp"

namespace qb::core {

webhost::OrderedJson capabilities_record(ExportFamily family, ExportMode mode);
// Version, (family), operationId, generation.
webhost::OrderedJson receipt_head(ExportFamily family, const SystemKey& key);
// A begin's receipt: the head, the document, the time left.
ExportResult<webhost::OrderedJson> begin_receipt(ExportOperation& op, std::uint64_t remaining);
// A status receipt: what the operation has reached, under its lock.
ExportResult<webhost::OrderedJson> operation_receipt(ExportOperation& op, std::uint64_t remaining);
// A cancel's receipt for a key that names no operation: it may have gone out, nothing is known.
webhost::OrderedJson unknown_receipt(ExportFamily family, const SystemKey& key);

}  // namespace qb::core
