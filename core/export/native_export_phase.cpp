/*
 * Translates phases between their numbers, their export names and their share names. Export names
 * are found by position in one table, while share names are searched in a table of pairs, because
 * share has no name for some phases and its own name for another.
 */
#include "core/export/native_export_phase.hpp"

#include <array>

namespace qb::core {
namespace {

// The position is the enum's number, so the order must match ExportPhase: 4 is
// "systemReportedExported". The size also sets the limit in export_phase_of.
constexpr std::array<std::string_view, 11> k_export_phases{"reserved",
                                                           "preparing",
                                                           "prepared",
                                                           "presenting",
                                                           "systemReportedExported",
                                                           "systemReportedCancelled",
                                                           "descriptorVerified",
                                                           "cancelled",
                                                           "expired",
                                                           "failed",
                                                           "unknown"};

struct SharePhase {
    std::string_view name;
    ExportPhase phase;
};
constexpr std::array<SharePhase, 8> k_share_phases{{
    {"reserved", ExportPhase::Reserved},
    {"preparing", ExportPhase::Preparing},
    {"prepared", ExportPhase::Prepared},
    {"claimed", ExportPhase::Presenting},
    {"cancelled", ExportPhase::Cancelled},
    {"expired", ExportPhase::Expired},
    {"failed", ExportPhase::Failed},
    {"unknown", ExportPhase::Unknown},
}};

}  // namespace

std::optional<ExportPhase> export_phase_of(std::uint8_t number) {
    // The cast alone would accept any byte: 10 gives Unknown, 11 gives nothing.
    if (number >= k_export_phases.size()) {
        return std::nullopt;
    }
    return static_cast<ExportPhase>(number);
}

std::string_view export_phase_name(ExportPhase phase) {
    return k_export_phases.at(static_cast<std::size_t>(phase));
}

std::optional<std::string_view> share_phase_name(ExportPhase phase) {
    // Presenting gives "claimed"; DescriptorVerified and the two system-reported phases are not in
    // the table and give nothing.
    for (const SharePhase& entry : k_share_phases) {
        if (entry.phase == phase) {
            return entry.name;
        }
    }
    return std::nullopt;
}

std::optional<ExportPhase> parse_share_phase(std::string_view text) {
    // The match is exact, so "claimed" gives Presenting but "presenting" gives nothing.
    for (const SharePhase& entry : k_share_phases) {
        if (entry.name == text) {
            return entry.phase;
        }
    }
    return std::nullopt;
}

}  // namespace qb::core
