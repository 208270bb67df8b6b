// The export broker's way to the device's system export and share service. Export exchanges
// typed records with it; share receives the same requests and answers each with one JSON text,
// which the broker checks with its bounded reader before it reads any field. Before the system
// side acts on a share request it must run the commit step it was given and honour its answer.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include "core/export/native_export_errors.hpp"
#include "core/export/native_export_records.hpp"

namespace qb::core {

// UUID texts in lower-case hyphenated form.
struct ExportKeyTexts {
    std::string operation_id;
    std::string generation;
    bool operator==(const ExportKeyTexts&) const = default;
};

struct ExportReserveRequest {
    std::string proposed_generation;
    std::string operation_id;
    std::string system_deadline;  // decimal nanoseconds
    ExportDocument document;
};
struct ExportPrepareRequest {
    // Shared, because a call that outlives its command may still read it.
    std::shared_ptr<const std::string> content_base64;
    ExportKeyTexts key;
};
struct ExportStatusRequest {
    ExportKeyTexts key;
};
struct ExportPresentRequest {
    std::string ticket;
    ExportKeyTexts key;
};
struct ExportRetireRequest {
    ExportKeyTexts key;
};
using ExportRequest = std::variant<ExportReserveRequest, ExportPrepareRequest, ExportStatusRequest,
                                   ExportPresentRequest, ExportRetireRequest>;

// Replies of the export call. Mode 0 reserves any document; mode 1 CSV documents only, and
// reports CSV files by a descriptor.
struct ExportReservation {
    std::uint8_t version = 0;
    ExportKeyTexts key;
    ExportDocument document;
    std::string deadline;
};
struct CsvReservation {
    std::uint8_t version = 0;
    ExportKeyTexts key;
    std::uint8_t csv_title = 0;
    std::string deadline;
};
struct ExportPreparation {
    std::uint8_t version = 0;
    ExportKeyTexts key;
    std::uint8_t phase = 0;
};
struct ExportStatusReport {
    std::uint8_t version = 0;
    ExportKeyTexts key;
    std::optional<ExportDocument> document;
    std::uint8_t phase = 0;
    std::optional<std::string> ticket;
    std::optional<ExportMetadata> metadata;
    bool may_have_exported = false;
};
struct CsvDescriptor {
    std::string mime_type;
    std::string name;
    std::uint64_t byte_length = 0;
    std::string sha256;
};
struct CsvStatusReport {
    std::uint8_t version = 0;
    ExportKeyTexts key;
    std::uint8_t phase = 0;
    bool may_have_exported = false;
    std::optional<std::uint8_t> csv_title;
    std::optional<std::string> ticket;
    std::optional<CsvDescriptor> descriptor;
};
struct ExportPresentation {
    std::uint8_t version = 0;
    ExportKeyTexts key;
    bool accepted = false;
};
struct ExportRetired {};
using ExportReply =
    std::variant<ExportReservation, CsvReservation, ExportPreparation, ExportStatusReport,
                 CsvStatusReport, ExportPresentation, ExportRetired>;

using ExportCallOutcome = std::variant<ExportReply, ExportError>;
// A share reply is one JSON text.
using ShareCallOutcome = std::variant<std::string, ExportError>;

// The availability states that are not busy: any other value is.
enum class AvailabilityState : std::uint8_t { Unsupported = 0, Ready = 3, Unavailable = 4 };

// `state` an AvailabilityState or busy; valid must be 1.
struct ExportAvailability {
    std::uint8_t state = 0;
    std::uint8_t valid = 0;
};
using AvailabilityOutcome = std::variant<ExportAvailability, ExportError>;

// Run by the system side before it acts on a share request; it may run on any thread.
using ShareCommitStep = std::function<Result<void, ExportError>()>;

class SystemExportChannel {
  public:
    virtual ~SystemExportChannel() = default;

    // Nothing when the system side has no call to start.
    virtual std::optional<asio::awaitable<ExportCallOutcome>> start_export(
        ExportRequest request) = 0;
    virtual std::optional<asio::awaitable<ShareCallOutcome>> start_share(
        ExportRequest request, ShareCommitStep commit) = 0;
    virtual std::optional<asio::awaitable<AvailabilityOutcome>> query_availability() = 0;
};

}  // namespace qb::core
