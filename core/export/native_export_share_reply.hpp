// What a share reply records the moment it arrives, whoever waits for it: the key of a
// reservation, and a report that something may have been shared. Every reply is one JSON text
// that must pass the bounded reader and check before any field of it is read.
#pragma once

#include <optional>
#include <string_view>

#include "core/export/native_export_operation.hpp"
#include "webhost/json.hpp"

namespace qb::core {

// A reply text as a JSON object within the bounds, or nothing.
std::optional<webhost::Json> read_share_reply(std::string_view text);

// A share reservation's key, recorded when none is and it names the operation.
void record_reservation_key(ExportOperation& op, const webhost::Json& reply);
void record_may_have_shared(ExportOperation& op, const webhost::Json& reply);
// The same for a reply still in its text (late replies, the retire's reply).
void record_may_have_shared_text(ExportOperation& op, std::string_view reply);

}  // namespace qb::core
