// The export commands: the page asks what export can do, begins an operation for one document
// and receives its key, hands over the content, polls the status until the system side reports
// the document prepared with a ticket, presents the ticket, and may cancel at any time. Each
// reads the page's arguments and hands them to the broker and the operation; every failure is
// an ExportError.
#pragma once

#include <asio/awaitable.hpp>
#include <cstdint>
#include <string>

#include "core/export/native_export.hpp"
#include "webhost/json.hpp"
#include "webhost/window.hpp"

namespace qb::core {

ExportResult<webhost::OrderedJson> native_export_capabilities(const webhost::Window& window,
                                                              NativeExportBroker& broker);
asio::awaitable<ExportResult<webhost::OrderedJson>> native_export_begin(
    const webhost::Window& window, NativeExportBroker& broker, std::uint8_t version,
    std::string operation_id, ExportDocument document);
asio::awaitable<ExportResult<webhost::OrderedJson>> native_export_prepare(
    const webhost::Window& window, NativeExportBroker& broker, std::uint8_t version,
    std::string operation_id, std::string generation, std::string_view content_base64);
asio::awaitable<ExportResult<webhost::OrderedJson>> native_export_status(
    const webhost::Window& window, NativeExportBroker& broker, std::uint8_t version,
    std::string operation_id, std::string generation);
asio::awaitable<ExportResult<webhost::OrderedJson>> native_export_present(
    const webhost::Window& window, NativeExportBroker& broker, std::uint8_t version,
    std::string operation_id, std::string generation, std::string ticket);
ExportResult<webhost::OrderedJson> native_export_cancel(const webhost::Window& window,
                                                        NativeExportBroker& broker,
                                                        std::uint8_t version,
                                                        const std::string& operation_id,
                                                        const std::string& generation);

}  // namespace qb::core
