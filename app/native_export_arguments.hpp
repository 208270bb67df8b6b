// How the export and share commands' records are read from the page's arguments: the tagged
// document and the four share request records. They are read from the call's text by the strict
// reader, so that a key given twice (which the general reader keeps the last of) is refused
// rather than guessed; every refusal is the framework's argument text.
#pragma once

#include "app/native_command.hpp"
#include "core/export/native_export_records.hpp"
#include "core/export/native_export_share_wire.hpp"

namespace qb::app {

namespace detail {

// The argument `key` from the strictly read payload; `read` turns it into the record.
template <typename Record, typename Read>
Result<Record> read_strict_argument(const PageArguments& args, std::string_view key, Read read);

Result<webhost::Json> strict_argument(const PageArguments& args, std::string_view key);

template <typename Record, typename Read>
Result<Record> read_strict_argument(const PageArguments& args, std::string_view key, Read read) {
    QB_TRY_ASSIGN(webhost::Json value, strict_argument(args, key));
    auto record = read(value);
    if (!record) {
        return fail(webhost::argument_error(args.command(), key, record.error().message));
    }
    return std::move(record).value();
}

}  // namespace detail

template <>
struct PageArgument<core::ExportDocument> {
    static Result<core::ExportDocument> read(const PageArguments& args, std::string_view key) {
        return detail::read_strict_argument<core::ExportDocument>(
            args, key,
            [](const webhost::Json& value) { return core::read_export_document(value); });
    }
};

template <>
struct PageArgument<core::ShareBeginRequest> {
    static Result<core::ShareBeginRequest> read(const PageArguments& args, std::string_view key) {
        return detail::read_strict_argument<core::ShareBeginRequest>(
            args, key, core::read_share_begin_request);
    }
};

template <>
struct PageArgument<core::ShareKeyRequest> {
    static Result<core::ShareKeyRequest> read(const PageArguments& args, std::string_view key) {
        return detail::read_strict_argument<core::ShareKeyRequest>(args, key,
                                                                   core::read_share_key_request);
    }
};

template <>
struct PageArgument<core::SharePrepareRequest> {
    static Result<core::SharePrepareRequest> read(const PageArguments& args, std::string_view key) {
        return detail::read_strict_argument<core::SharePrepareRequest>(
            args, key, core::read_share_prepare_request);
    }
};

template <>
struct PageArgument<core::SharePresentRequest> {
    static Result<core::SharePresentRequest> read(const PageArguments& args, std::string_view key) {
        return detail::read_strict_argument<core::SharePresentRequest>(
            args, key, core::read_share_present_request);
    }
};

}  // namespace qb::app
