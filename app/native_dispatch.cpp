/*
 * Keeps the native commands in one compile-time table and answers two questions from it: how a
 * call is to be taken in, and which route runs it. Both functions search the same rows by exact
 * name, so a command's size limit and inline flag cannot drift apart from its route. The route
 * made by inline_command runs the body before it returns, while the one made by task_command hands
 * the call to the runtime. make_row checks the number of keys but not their order, so the keys in
 * a row must follow the order of the body's page parameters.
 */
#include "app/native_dispatch.hpp"

#include <array>

#include "app/native_command.hpp"
#include "app/native_export_arguments.hpp"
#include "core/export/native_export_commands.hpp"
#include "core/export/native_export_share.hpp"
#include "core/files/committed_save.hpp"
#include "core/files/image_selection.hpp"
#include "core/files/native_files.hpp"
#include "core/files/save_target.hpp"
#include "core/lan/native_lan.hpp"
#include "core/print/native_print.hpp"

namespace qb::app {
namespace {

using core::NativeExportBroker;
using core::NativeFileBroker;
using core::NativeLanBroker;
using core::NativePrintBroker;

// In the order in which the names are compared. A new command is one row here and its body in
// its broker's module; the table counts its rows itself.
constexpr auto k_commands = std::to_array<NativeCommand>({
    inline_command<core::native_file_capabilities>("native_file_capabilities"),
    inline_command<core::native_begin_file_operation, NativeFileBroker>(
        "native_begin_file_operation", {"operationId"}),
    task_command<core::native_select_save_target, NativeFileBroker>(
        "native_select_save_target", {"operationId", "generation", "filename", "kind"}),
    task_command<core::native_commit_save, NativeFileBroker>(
        "native_commit_save", {"operationId", "generation", "ticket", "contentBase64"},
        k_document_arguments),
    inline_command<core::native_cancel_file_operation, NativeFileBroker>(
        "native_cancel_file_operation", {"operationId", "generation"}),
    task_command<core::native_pick_images, NativeFileBroker>("native_pick_images",
                                                             {"operationId", "generation"}),
    inline_command<core::native_read_selected_image, NativeFileBroker>(
        "native_read_selected_image", {"operationId", "generation", "ticket"}),
    inline_command<core::native_print_capabilities>("native_print_capabilities"),
    task_command<core::native_select_print_settings, NativePrintBroker>(
        "native_select_print_settings", {"operationId", "title", "contentBase64", "sha256"},
        k_document_arguments),
    task_command<core::native_commit_print, NativePrintBroker>("native_commit_print",
                                                               {"operationId", "ticket"}),
    inline_command<core::native_cancel_print, NativePrintBroker>("native_cancel_print",
                                                                 {"operationId"}),
    inline_command<core::native_lan_capabilities>("native_lan_capabilities"),
    task_command<core::native_lan_begin, NativeLanBroker>("native_lan_begin", {"operationId"}),
    task_command<core::native_lan_discover, NativeLanBroker>("native_lan_discover",
                                                             {"operationId", "generation"}),
    task_command<core::native_lan_manual_target, NativeLanBroker>(
        "native_lan_manual_target", {"operationId", "generation", "address"}),
    task_command<core::native_lan_probe, NativeLanBroker>("native_lan_probe",
                                                          {"operationId", "generation", "ticket"}),
    inline_command<core::native_lan_cancel, NativeLanBroker>("native_lan_cancel",
                                                             {"operationId", "generation"}),
    task_command<core::native_export_capabilities, NativeExportBroker>(
        "native_export_capabilities"),
    task_command<core::native_export_begin, NativeExportBroker>(
        "native_export_begin", {"version", "operationId", "document"}),
    task_command<core::native_export_prepare, NativeExportBroker>(
        "native_export_prepare", {"version", "operationId", "generation", "contentBase64"},
        k_document_arguments),
    task_command<core::native_export_status, NativeExportBroker>(
        "native_export_status", {"version", "operationId", "generation"}),
    task_command<core::native_export_present, NativeExportBroker>(
        "native_export_present", {"version", "operationId", "generation", "ticket"}),
    task_command<core::native_export_cancel, NativeExportBroker>(
        "native_export_cancel", {"version", "operationId", "generation"}),
    task_command<core::native_share_capabilities, NativeExportBroker>("native_share_capabilities"),
    task_command<core::native_share_begin, NativeExportBroker>("native_share_begin", {"request"}),
    task_command<core::native_share_prepare, NativeExportBroker>("native_share_prepare",
                                                                 {"request"}, k_document_arguments),
    task_command<core::native_share_status, NativeExportBroker>("native_share_status", {"request"}),
    task_command<core::native_share_present, NativeExportBroker>("native_share_present",
                                                                 {"request"}),
    task_command<core::native_share_cancel, NativeExportBroker>("native_share_cancel", {"request"}),
});

}  // namespace

// For example, "native_commit_save" gives 44,739,244 + 65,536 = 44,804,780 bytes and false, as it
// carries a document and runs as a task; "native_cancel_print" gives 65,536 bytes and true.
std::optional<webhost::CommandIntake> native_command_intake(std::string_view name) {
    for (const NativeCommand& command : k_commands) {
        if (name == command.name) {
            // The values are given by position: the byte limit first, then the inline flag.
            return webhost::CommandIntake{command.max_arguments, command.runs_inline};
        }
    }
    // An unknown name gets no default limit; the caller sees that the table has no such row.
    return std::nullopt;
}

// Takes the call by reference, but a task route moves it out, so after a true result the caller
// must not count on its contents.
bool dispatch_native_command(webhost::App& app, webhost::Call& call) {
    // Rows are taken by reference because page_keys() points into the row itself. A task may read
    // its keys after this function has returned, which works since k_commands lives as long as the
    // program; a copy of the row would leave that task with a dangling span.
    for (const NativeCommand& command : k_commands) {
        if (call.name() != command.name) {
            continue;
        }
        // The route answers the call itself, with a rejection when an argument cannot be read, so
        // no result comes back here.
        command.route(app, call, command.page_keys());
        // Leaving at once also keeps the loop from asking for the name of a call that may have
        // been moved away.
        return true;
    }
    // Up to here only the call's name has been read, so the caller still holds it whole and
    // unanswered.
    return false;
}

}  // namespace qb::app
