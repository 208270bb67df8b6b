/*
 * Runs one file window as a coroutine. The window's reply callback feeds a one-shot channel, and a
 * loop sleeps on that channel, the cancel signal and the deadline timer at once. After each wake
 * it decides from the current state, not from which of the waits finished. check_dialog_wait then
 * turns the outcome into a text or success, so the answer is to be used only once that check has
 * succeeded.
 */
#include "core/files/dialog_wait.hpp"

#include <asio/experimental/awaitable_operators.hpp>
#include <asio/steady_timer.hpp>

#include "core/common/one_shot.hpp"
#include "core/files/file_texts.hpp"

namespace qb::core {

asio::awaitable<DialogWait> show_dialog_and_wait(platform::FileDialogs& dialogs,
                                                 platform::FileDialogRequest request,
                                                 OperationHandle handle) {
    using namespace asio::experimental::awaitable_operators;
    using Answer = std::optional<platform::DialogAnswer>;
    auto [sender, receiver] = new_one_shot<Answer>();
    // The callback shares ownership of the sender, so an answer that comes after this coroutine
    // has returned still finds a live object to send through.
    auto shared_sender = std::make_shared<OneShotSender<Answer>>(std::move(sender));
    platform::DialogReply reply(
        [shared_sender](Answer answer) { shared_sender->send(std::move(answer)); });
    CancelReceiver cancel = handle.subscribe();
    asio::steady_timer deadline(co_await asio::this_coro::executor, handle.deadline());
    const auto token = asio::experimental::as_tuple(asio::use_awaitable);

    platform::DialogSession session = dialogs.show(std::move(request), std::move(reply));
    for (;;) {
        // Consumed before the flags are read: a cancel that comes after this line still counts as
        // a change and wakes the wait below.
        cancel.consume_change();
        const bool cancelled = cancel.cancelled_or_closed() || handle.is_cancelled();
        // The deadline watcher cancels an expired operation at its deadline; whichever of the two
        // signals arrives first, an operation past its deadline has expired.
        if (deadline_passed(handle.deadline())) {
            session.close();
            co_return DialogWait{DialogWait::End::Expired, {}};
        }
        if (cancelled) {
            session.close();
            co_return DialogWait{DialogWait::End::Cancelled, {}};
        }
        if (receiver.ready()) {
            auto polled = receiver.poll();
            // A reply without a value, or a poll result that is no Answer at all, ends as
            // NoAnswer.
            if (auto* answer = std::get_if<Answer>(&polled); answer != nullptr && *answer) {
                co_return DialogWait{DialogWait::End::Answered, std::move(**answer)};
            }
            co_return DialogWait{DialogWait::End::NoAnswer, {}};
        }
        // The result is dropped because the loop reads everything again. The token makes the timer
        // hand back its error code as a value, so a wait stopped by the others does not throw.
        co_await (cancel.wait_for_change() || deadline.async_wait(token) || receiver.wait());
    }
}

Result<void> check_dialog_wait(const DialogWait& waited, const OperationHandle& handle) {
    switch (waited.end) {
        case DialogWait::End::Cancelled:
            return fail(file_text::k_selection_cancelled);
        case DialogWait::End::Expired:
            return fail(file_text::k_selection_expired);
        case DialogWait::End::NoAnswer:
        case DialogWait::End::Answered:
            break;
    }
    // Asked even after an answer, since the operation may have ended in between. It precedes the
    // NoAnswer case, so a dead operation is reported as such.
    if (!handle.is_live()) {
        return fail(file_text::k_selection_cancelled_or_expired);
    }
    if (waited.end == DialogWait::End::NoAnswer) {
        return fail(file_text::k_dialog_no_answer);
    }
    return {};
}

}  // namespace qb::core
