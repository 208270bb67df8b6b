// The failures of the export and share commands: seven codes, each with one export text and one
// share text, and whether something may already have left the device. Both records go to the
// page with their keys in alphabetical order.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/common/native_mobile_wait.hpp"
#include "core/export/native_export_records.hpp"
#include "webhost/json.hpp"

namespace qb::core {

enum class ExportCode : std::uint8_t {
    Unsupported = 0,
    InvalidRequest = 1,
    Busy = 2,
    Expired = 3,
    Cancelled = 4,
    InvalidResponse = 5,
    Unavailable = 6,
};

std::string_view export_code_name(ExportCode code);
std::string_view export_message(ExportCode code);
std::string_view share_message(ExportCode code);

struct ExportError {
    ExportCode code = ExportCode::InvalidRequest;
    bool may_have_exported = false;
    bool operator==(const ExportError&) const = default;
};

inline ExportError export_error(ExportCode code, bool may_have_exported = false) {
    return ExportError{code, may_have_exported};
}

// {"code", "mayHaveExported", "message"}.
webhost::Json to_json(const ExportError& error);

// busy, cancelled, expired and unavailable keep their names; nothing may have gone out.
ExportError export_error_for_wait_failure(WaitFailure failure);

// A share command's failure: the share text of its code, and the key of the operation it
// concerns when that operation has one.
struct ShareError {
    ExportCode code = ExportCode::InvalidRequest;
    std::optional<SystemKey> key;
    bool may_have_shared = false;
};

// {"code", "family", "generation", "mayHaveShared", "message", "operationId", "version"}.
webhost::Json to_json(const ShareError& error);

}  // namespace qb::core
