/*
 * Checks the system side's replies against the operation they answer before the broker acts on
 * them. The broker's mode decides which form of reservation or report is accepted, and the other
 * form is refused as InvalidResponse. The CSV forms are converted to the full ones, so that later
 * steps handle a single shape. A reservation has to come first, because it records the key that
 * preparations, presentations and CSV reports are compared with here.
 */
#include "core/export/native_export_replies.hpp"

#include <charconv>

#include "core/export/native_export_report.hpp"

namespace qb::core {
namespace {

ExportError invalid_response() {
    return export_error(ExportCode::InvalidResponse);
}

bool is_export_version(std::uint8_t version) {
    return version == version_number(RecordVersion::Export);
}

// 1 to 20 ASCII digits, no leading zero, not above the largest signed 64-bit value; rewritten in
// plain decimal.
std::optional<std::string> csv_deadline_text(const std::string& text) {
    // This refuses "0" as well as "0123".
    if (text.empty() || text.size() > 20 || text[0] == '0') {
        return std::nullopt;
    }
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end check refuses trailing text such as "12a", and the error check catches values too
    // large for 64 bits. 9223372036854775807 passes; one more is refused, so no 20-digit text gets
    // through.
    if (error != std::errc() || end != text.data() + text.size()
        || value > static_cast<std::uint64_t>(INT64_MAX)) {
        return std::nullopt;
    }
    return std::to_string(value);
}

// What the checks need of a reservation of either form.
struct ReservationView {
    std::uint8_t version = 0;
    // Points into the reply, so the view must not outlive it.
    const ExportKeyTexts* key = nullptr;
    ExportDocument document;
    std::string deadline;
};

std::optional<ReservationView> reservation_of_mode(ExportMode mode, const ExportReply& reply) {
    // The form and the mode must agree: a full reservation in CsvOnly mode gives nothing, even if
    // its contents would match.
    if (const auto* full = std::get_if<ExportReservation>(&reply);
        full && mode == ExportMode::Full) {
        return ReservationView{full->version, &full->key, full->document, full->deadline};
    }
    if (const auto* csv = std::get_if<CsvReservation>(&reply); csv && mode == ExportMode::CsvOnly) {
        auto plain = csv_deadline_text(csv->deadline);
        if (!plain) {
            return std::nullopt;
        }
        // A CSV reservation carries only a title number, so the format is filled in here to allow
        // comparison with the operation's document.
        return ReservationView{csv->version, &csv->key,
                               ExportDocument{ExportFormat::Csv, csv->csv_title},
                               std::move(*plain)};
    }
    return std::nullopt;
}

// A mode 0 report in the broker's terms; a version or a phase it does not know is refused.
ExportResult<StatusReport> read_full_report(const ExportStatusReport& report) {
    // A number past the last phase gives nothing and is refused. The key, document and metadata go
    // into the result as they came.
    const auto phase = export_phase_of(report.phase);
    if (!is_export_version(report.version) || !phase) {
        return fail(invalid_response());
    }
    return StatusReport{
        report.key.operation_id, report.key.generation, report.document,         *phase,
        report.ticket,           report.metadata,       report.may_have_exported};
}

// A mode 1 report, checked as far as it differs, then read as a mode 0 report.
ExportResult<StatusReport> read_csv_report(NativeExportBroker& broker, const ExportOperationRef& op,
                                           const CsvStatusReport& report) {
    if (!is_export_version(report.version)) {
        return fail(invalid_response());
    }
    // The key and the current operation are checked before the state is touched, so a report for
    // another operation cannot set this one's flag.
    QB_TRY(op->check_reported_key(report.key.operation_id, report.key.generation));
    if (!broker.is_current(*op)) {
        return fail(invalid_response());
    }
    {
        auto locked = op->state.lock();
        if (!locked) {
            return fail(export_error(ExportCode::InvalidRequest));
        }
        ExportOperationState& s = **locked;
        if (is_final_phase(s.phase)) {
            return fail(invalid_response());
        }
        // The flag only ever goes from false to true. It is set before the checks below, so a
        // report that they refuse still leaves it set.
        s.may_have_gone_out = s.may_have_gone_out || report.may_have_exported;
    }
    const auto phase = export_phase_of(report.phase);
    // In this mode SystemReportedExported is refused, a cancelled report must not describe a file,
    // and a description must be of a CSV.
    if (!phase || *phase == ExportPhase::SystemReportedExported
        || (*phase == ExportPhase::SystemReportedCancelled && report.descriptor)
        || (report.descriptor && report.descriptor->mime_type != "text/csv")) {
        return fail(invalid_response());
    }
    // The document and the metadata start empty and are filled in below only if the report carries
    // them.
    StatusReport converted{report.key.operation_id,
                           report.key.generation,
                           std::nullopt,
                           *phase,
                           report.ticket,
                           std::nullopt,
                           report.may_have_exported};
    if (report.csv_title) {
        // Titles run from 0 to 2; a 3 would make the title table's bounds-checked lookup throw
        // later.
        if (*report.csv_title > 2) {
            return fail(invalid_response());
        }
        converted.document = ExportDocument{ExportFormat::Csv, *report.csv_title};
    }
    if (report.descriptor) {
        converted.metadata =
            ExportMetadata{ExportFormat::Csv, report.descriptor->name,
                           report.descriptor->byte_length, report.descriptor->sha256, 0};
    }
    return converted;
}

}  // namespace

const ExportKeyTexts* reserved_key(ExportMode mode, const ExportReply& reply) {
    // Returns the key's texts unparsed and unchecked, as a pointer into `reply` that is valid only
    // as long as the reply is. A reply of another kind, or of the other mode's form, gives null.
    if (const auto* full = std::get_if<ExportReservation>(&reply);
        full && mode == ExportMode::Full) {
        return &full->key;
    }
    if (const auto* csv = std::get_if<CsvReservation>(&reply); csv && mode == ExportMode::CsvOnly) {
        return &csv->key;
    }
    return nullptr;
}

ExportResult<void> check_export_reservation(NativeExportBroker& broker,
                                            const ExportOperationRef& op,
                                            const ExportReply& reply) {
    const auto reservation = reservation_of_mode(broker.mode, reply);
    if (!reservation) {
        return fail(invalid_response());
    }
    QB_TRY_ASSIGN(const SystemKey parsed,
                  parse_system_key(reservation->key->operation_id, reservation->key->generation));
    // The operation id was fixed when the operation was made, so a reservation must repeat it; the
    // generation is first learned here.
    if (parsed.operation_id != op->operation_id) {
        return fail(invalid_response());
    }
    // Recorded before the remaining checks, so a reservation refused below for its version,
    // document or deadline still leaves the key available to recorded_key.
    QB_TRY(op->record_key(parsed));
    if (!is_export_version(reservation->version) || reservation->document != op->document
        || reservation->deadline != std::to_string(op->system_deadline)
        || !broker.is_current(*op)) {
        return fail(invalid_response());
    }
    return {};
}

bool is_export_preparation(ExportOperation& op, const ExportReply& reply) {
    const auto* preparation = std::get_if<ExportPreparation>(&reply);
    // Any failure of the key check, including no recorded key, becomes plain false and its error
    // code is dropped. A phase number out of range gives an empty optional, which never equals
    // Preparing.
    return preparation != nullptr && is_export_version(preparation->version)
           && op.check_reported_key(preparation->key.operation_id, preparation->key.generation)
           && export_phase_of(preparation->phase) == ExportPhase::Preparing;
}

bool is_export_presentation(ExportOperation& op, const ExportReply& reply) {
    const auto* presentation = std::get_if<ExportPresentation>(&reply);
    // The key is checked before `accepted` is read, so an acceptance that names another operation
    // does not count.
    return presentation != nullptr && is_export_version(presentation->version)
           && op.check_reported_key(presentation->key.operation_id, presentation->key.generation)
           && presentation->accepted;
}

ExportResult<void> accept_export_report(NativeExportBroker& broker, const ExportOperationRef& op,
                                        const ExportReply& reply) {
    // Starts as a failure, so a reply that matches neither branch, by kind or by mode, ends as
    // InvalidResponse.
    ExportResult<StatusReport> report = fail(invalid_response());
    if (const auto* full = std::get_if<ExportStatusReport>(&reply);
        full && broker.mode == ExportMode::Full) {
        report = read_full_report(*full);
    } else if (const auto* csv = std::get_if<CsvStatusReport>(&reply);
               csv && broker.mode == ExportMode::CsvOnly) {
        report = read_csv_report(broker, op, *csv);
    }
    // A refused report returns here with its own error, so accept_report sees only reports that
    // were read in full.
    QB_TRY_ASSIGN(const StatusReport read, std::move(report));
    return accept_report(broker, op, read);
}

}  // namespace qb::core
