// The share commands: the page reserves a share operation for one document, hands over its
// content, polls its status until the system side reports it prepared, asks the system side to
// present it, and may cancel at any time. Share operations live in the export broker, one
// operation (export or share) at a time; every failure is a ShareError with the share texts.
#pragma once

#include <asio/awaitable.hpp>

#include "core/export/native_export.hpp"
#include "core/export/native_export_share_wire.hpp"
#include "webhost/json.hpp"
#include "webhost/window.hpp"

namespace qb::core {

template <typename T>
using ShareResult = Result<T, ShareError>;

ShareError share_error_from(const ExportError& error, ExportOperation* op = nullptr);

// The content of a ShareStatusReceipt; a share operation in a phase of export only cannot be
// shown (invalidResponse).
ExportResult<webhost::OrderedJson> share_status_receipt(NativeExportBroker& broker,
                                                        const ExportOperationRef& op);

ShareResult<webhost::OrderedJson> native_share_capabilities(const webhost::Window& window,
                                                            NativeExportBroker& broker);
asio::awaitable<ShareResult<webhost::OrderedJson>> native_share_begin(const webhost::Window& window,
                                                                      NativeExportBroker& broker,
                                                                      ShareBeginRequest request);
asio::awaitable<ShareResult<webhost::OrderedJson>> native_share_prepare(
    const webhost::Window& window, NativeExportBroker& broker, SharePrepareRequest request);
asio::awaitable<ShareResult<webhost::OrderedJson>> native_share_status(
    const webhost::Window& window, NativeExportBroker& broker, ShareKeyRequest request);
asio::awaitable<ShareResult<webhost::OrderedJson>> native_share_present(
    const webhost::Window& window, NativeExportBroker& broker, SharePresentRequest request);
ShareResult<webhost::OrderedJson> native_share_cancel(const webhost::Window& window,
                                                      NativeExportBroker& broker,
                                                      const ShareKeyRequest& request);

}  // namespace qb::core
