// The phases of an export or share operation: four open ones that the commands and reports move
// through in order, then the final ones, after which nothing changes but a late report that
// something went out. Export receipts and share receipts name them differently.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace qb::core {

enum class ExportPhase : std::uint8_t {
    Reserved = 0,
    Preparing = 1,
    Prepared = 2,
    Presenting = 3,
    SystemReportedExported = 4,
    SystemReportedCancelled = 5,
    DescriptorVerified = 6,
    Cancelled = 7,
    Expired = 8,
    Failed = 9,
    Unknown = 10,
};

// The phase a status report's number names; nothing past the last.
std::optional<ExportPhase> export_phase_of(std::uint8_t number);

// Reserved to presenting are open; the system side's reports and the ends are final.
inline bool is_final_phase(ExportPhase phase) {
    return phase > ExportPhase::Presenting;
}

// Prepared to descriptor verified: the system side has made the file, so a report of one of
// them carries its verified description.
inline bool describes_made_file(ExportPhase phase) {
    return phase >= ExportPhase::Prepared && phase <= ExportPhase::DescriptorVerified;
}

// Presenting to descriptor verified: only the present hands the file over.
inline bool follows_present(ExportPhase phase) {
    return phase >= ExportPhase::Presenting && phase <= ExportPhase::DescriptorVerified;
}

// The phase a status report moves to: an end that says nothing went out (cancelled, expired,
// failed) is unknown once something may have gone out.
inline ExportPhase reported_phase(ExportPhase phase, bool may_have_gone_out) {
    const bool quiet_end = phase == ExportPhase::Cancelled || phase == ExportPhase::Expired
                           || phase == ExportPhase::Failed;
    return may_have_gone_out && quiet_end ? ExportPhase::Unknown : phase;
}

// The name that export receipts carry.
std::string_view export_phase_name(ExportPhase phase);
// The name that share receipts carry; nothing for the phases that belong to export only.
std::optional<std::string_view> share_phase_name(ExportPhase phase);
// The internal phase of a share phase text.
std::optional<ExportPhase> parse_share_phase(std::string_view text);

}  // namespace qb::core
