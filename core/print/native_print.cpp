/*
 * Answers the page's print commands on a platform without printing. The capability query returns a
 * fixed record and the two job commands end in a refusal, while cancelling really works on the
 * broker's state under its lock. Each command tests the calling window first, so another window
 * learns nothing about print operations and cannot change them.
 */
#include "core/print/native_print.hpp"

#include <algorithm>

#include "core/common/uuid.hpp"
#include "core/common/window_guard.hpp"

namespace qb::core {

using webhost::OrderedJson;

// The record is the same for every call, since the argument carries no data of its own. The size
// and page limits are reported even though printing is unsupported.
OrderedJson to_json(const PrintCapabilities& /*capabilities*/) {
    OrderedJson record;
    record["platform"] = "unsupported";
    record["supported"] = false;
    record["maxPdfBytes"] = PrintCapabilities::k_max_pdf_bytes;
    record["maxPages"] = PrintCapabilities::k_max_pages;
    record["limitations"] =
        OrderedJson::array({print_text::k_unavailable, print_text::k_limitation_system_only});
    return record;
}

OrderedJson to_json(const PrintCancelReceipt& receipt) {
    OrderedJson record;
    record["status"] = receipt.status;
    record["mayHaveSubmitted"] = receipt.may_have_submitted;
    return record;
}

Result<void> ensure_print_main_window(const webhost::Window& window) {
    if (!is_main_window(window.label())) {
        return fail(print_text::k_not_main_window);
    }
    return {};
}

Result<PrintCapabilities> native_print_capabilities(const webhost::Window& window) {
    QB_TRY(ensure_print_main_window(window));
    return PrintCapabilities{};
}

namespace {

// The flag follows the status: only "unknown" says that a job may have been submitted. The status
// views point at string literals, so copies of these receipts stay valid.
constexpr PrintCancelReceipt k_cancelled{"cancelled", false};
constexpr PrintCancelReceipt k_unknown{"unknown", true};
constexpr PrintCancelReceipt k_not_found{"not_found", false};

// The current operation, if it is the one named: removed and cancelled.
std::optional<PrintCancelReceipt> cancel_current(PrintBrokerState& state,
                                                 std::string_view operation_id) {
    if (!state.current) {
        return std::nullopt;
    }
    if (!state.current->handle.is_live()) {
        // A stale operation goes whatever its id; the receipt then comes from what is known.
        const PrintOperation stale = std::move(*state.current);
        // Moving the value out leaves the optional engaged, so the reset is what actually frees
        // the slot.
        state.current.reset();
        stale.handle.cancel();
        return std::nullopt;
    }
    // A live operation under another id is left running; the caller goes on to the recent list.
    if (state.current->handle.operation_id() != operation_id) {
        return std::nullopt;
    }
    const PrintOperation removed = std::move(*state.current);
    state.current.reset();
    removed.handle.cancel();
    // A text stage, First and Second all give "cancelled". After HandedToSystem the job may still
    // print, so the receipt is "unknown" with the flag set.
    const auto* step = std::get_if<PrintStep>(&removed.stage);
    return step != nullptr && *step == PrintStep::HandedToSystem ? k_unknown : k_cancelled;
}

}  // namespace

// Looks at the current operation, then the recent ones, then the form of the id. For example, a
// recent entry that was never submitted gives "not_found", and so does an unlisted "abc", whereas
// an unlisted version 4 UUID gives "unknown".
Result<PrintCancelReceipt> native_cancel_print(const webhost::Window& window,
                                               NativePrintBroker& state,
                                               std::string_view operation_id) {
    QB_TRY(ensure_print_main_window(window));
    // The lock is held until the return, so the current operation and the recent list are read as
    // one consistent state.
    auto locked = state.state().lock();
    if (!locked) {
        return fail(print_text::k_state_unavailable);
    }
    PrintBrokerState& broker = **locked;
    if (const auto receipt = cancel_current(broker, operation_id)) {
        return *receipt;
    }
    const auto recent = std::find_if(
        broker.recent.begin(), broker.recent.end(),
        [&](const RecentPrintOperation& entry) { return entry.operation_id == operation_id; });
    if (recent != broker.recent.end()) {
        return recent->may_have_submitted ? k_unknown : k_not_found;
    }
    // An id the broker does not know may still name a job that reached the system.
    return is_uuid_v4(operation_id) ? k_unknown : k_not_found;
}

Result<OrderedJson> native_select_print_settings(const webhost::Window& window,
                                                 const NativePrintBroker& /*state*/,
                                                 std::string_view /*operation_id*/,
                                                 std::string_view /*title*/,
                                                 std::string_view /*content_base64*/,
                                                 std::string_view /*sha256*/) {
    // The window check runs first, so a wrong window gets its own message and the main window the
    // one about printing being unavailable.
    QB_TRY(ensure_print_main_window(window));
    return fail(print_text::k_unavailable);
}

Result<OrderedJson> native_commit_print(const webhost::Window& window,
                                        const NativePrintBroker& /*state*/,
                                        std::string_view /*operation_id*/,
                                        std::string_view /*ticket*/) {
    QB_TRY(ensure_print_main_window(window));
    return fail(print_text::k_unavailable);
}

}  // namespace qb::core
