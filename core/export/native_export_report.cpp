#include "core/export/native_export_report.hpp"

namespace qb::core {
namespace {

// Where the families' reports are taken differently.
struct ReportRules {
    // The operation is not current when the report is looked at.
    ExportCode stale;
    // The operation's lock is unusable.
    ExportCode unusable;
    // Under the lock: the operation still current in full, or only active and before its local
    // deadline (a share report reads the rest again once the lock is released).
    bool full_recheck;
    // Once applied, a final phase starts the system retire and an open one must still be current.
    bool settles_with_system;
};

constexpr ReportRules k_export_rules{ExportCode::InvalidResponse, ExportCode::InvalidRequest, true,
                                     false};
constexpr ReportRules k_share_rules{ExportCode::Expired, ExportCode::InvalidResponse, false, true};

const ReportRules& rules_of(ExportFamily family) {
    return family == ExportFamily::Export ? k_export_rules : k_share_rules;
}

ExportError refused() {
    return export_error(ExportCode::InvalidResponse);
}

// The file description fits the operation's document and the content its prepare checked.
bool metadata_fits(const ExportOperation& op, const ExportOperationState& s,
                   const ExportMetadata& metadata) {
    const bool form_fits = op.document.format == ExportFormat::Pdf
                               ? metadata.kind == ExportFormat::Pdf && metadata.page_count >= 1
                                     && metadata.page_count <= 1000
                               : metadata.kind == ExportFormat::Csv;
    return metadata.name == export_document_name(op.document) && metadata.byte_length >= 1
           && metadata.byte_length <= k_export_max_bytes && form_fits && s.prepared
           && s.prepared->byte_length == metadata.byte_length
           && s.prepared->sha256 == metadata.sha256 && (!s.metadata || *s.metadata == metadata);
}

// The rules of a report under the operation's lock. A report that something went out before the
// present is refused, but what it says is kept.
ExportResult<void> report_fits(ExportMode mode, const ExportOperation& op, ExportOperationState& s,
                               const StatusReport& report) {
    const ExportPhase p = report.phase;
    // Mode 1 reports a cancel by the system side without the file's description.
    const bool quiet_cancel =
        mode == ExportMode::CsvOnly && p == ExportPhase::SystemReportedCancelled;
    if (is_final_phase(s.phase)) {
        return fail(refused());
    }
    if (p == ExportPhase::Unknown && !report.may_have_gone_out) {
        return fail(refused());
    }
    if (report.may_have_gone_out && !s.presented) {
        s.may_have_gone_out = true;
        return fail(refused());
    }
    const ExportPhase other_modes_phase = mode == ExportMode::CsvOnly
                                              ? ExportPhase::SystemReportedExported
                                              : ExportPhase::DescriptorVerified;
    if (p == other_modes_phase || (quiet_cancel && report.metadata)) {
        return fail(refused());
    }
    bool verified = false;
    if (!report.document) {
        if (p != ExportPhase::Unknown || !report.may_have_gone_out || report.metadata
            || report.ticket) {
            return fail(refused());
        }
    } else {
        if (*report.document != op.document) {
            return fail(refused());
        }
        if (report.metadata) {
            if (!metadata_fits(op, s, *report.metadata)) {
                return fail(refused());
            }
            verified = true;
        }
    }
    if (!verified && s.metadata && p != ExportPhase::Unknown && !quiet_cancel) {
        return fail(refused());
    }
    if (describes_made_file(p) && !verified && !quiet_cancel) {
        return fail(refused());
    }
    if (report.ticket.has_value() != (p == ExportPhase::Prepared)) {
        return fail(refused());
    }
    const bool late_prepared = p == ExportPhase::Prepared && s.presented;
    if (p == ExportPhase::Prepared) {
        if (s.ticket && report.ticket != s.ticket) {
            return fail(refused());
        }
    } else if (p == ExportPhase::Reserved || p == ExportPhase::Preparing) {
        if (verified || report.may_have_gone_out) {
            return fail(refused());
        }
    } else if (follows_present(p)) {
        if (!report.may_have_gone_out || !s.presented) {
            return fail(refused());
        }
    }
    // Phases never move back; a late "prepared" after the present changes nothing.
    if (!late_prepared && p < s.phase) {
        return fail(refused());
    }
    return {};
}

// The report moves the operation on; true when it ended it.
bool apply(ExportMode mode, ExportOperation& op, ExportOperationState& s,
           const StatusReport& report) {
    s.may_have_gone_out = s.may_have_gone_out || report.may_have_gone_out;
    if (!(report.phase == ExportPhase::Prepared && s.presented)) {
        s.phase = reported_phase(report.phase, s.may_have_gone_out);
        s.ticket = s.may_have_gone_out ? std::nullopt : report.ticket;
    }
    if (!report.document) {
        s.document_visible = false;
        s.metadata.reset();
    } else if (mode == ExportMode::CsvOnly
               && (report.phase == ExportPhase::Unknown
                   || report.phase == ExportPhase::SystemReportedCancelled)) {
        s.metadata.reset();
    } else if (report.metadata) {
        s.metadata = report.metadata;
    }
    if (!is_final_phase(s.phase)) {
        return false;
    }
    op.enter_final(s, s.phase);
    return true;
}

}  // namespace

ExportResult<void> accept_report(NativeExportBroker& broker, const ExportOperationRef& op,
                                 const StatusReport& report) {
    const ReportRules& rules = rules_of(op->family);
    QB_TRY(op->check_reported_key(report.operation_id, report.generation));
    if (!broker.is_current(*op)) {
        return fail(export_error(rules.stale));
    }
    StatusReport canonical = report;
    if (report.ticket) {
        const auto bytes = parse_export_family_id(*report.ticket);
        if (!bytes) {
            return fail(refused());
        }
        canonical.ticket = canonical_uuid(*bytes);
    }
    bool ended = false;
    {
        auto locked = op->state.lock();
        if (!locked) {
            return fail(export_error(rules.unusable));
        }
        ExportOperationState& s = **locked;
        QB_TRY(report_fits(broker.mode, *op, s, canonical));
        const bool still_current =
            rules.full_recheck ? broker.is_current(*op)
                               : op->active.load() && broker.clock->now() < op->local_deadline;
        if (!still_current) {
            return fail(export_error(ExportCode::Expired));
        }
        ended = apply(broker.mode, *op, s, canonical);
    }
    if (!rules.settles_with_system) {
        return {};
    }
    if (ended) {
        broker.send_system_retire(op);
        return {};
    }
    if (!broker.is_current(*op)) {
        return fail(export_error(ExportCode::Expired));
    }
    return {};
}

}  // namespace qb::core
