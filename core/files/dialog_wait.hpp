// Showing an operation's one system file window and waiting for whichever comes first: the
// operation's cancel signal, its deadline, or the window's answer (checked in that order when
// several are ready). A window that is no longer wanted is closed; its late answer goes nowhere.
#pragma once

#include <asio/awaitable.hpp>

#include "base/result.hpp"
#include "core/common/operation_handle.hpp"
#include "platform/file_dialogs.hpp"

namespace qb::core {

struct DialogWait {
    enum class End { Cancelled, Expired, Answered, NoAnswer };
    End end = End::NoAnswer;
    platform::DialogAnswer answer;  // when Answered
};

asio::awaitable<DialogWait> show_dialog_and_wait(platform::FileDialogs& dialogs,
                                                 platform::FileDialogRequest request,
                                                 OperationHandle handle);

// How a finished wait fails, the same for every file window: cancelled, expired, the operation
// no longer live, or no answer at all. Succeeds when the window answered (the user may still
// have dismissed it: see `answer.cancelled`).
Result<void> check_dialog_wait(const DialogWait& waited, const OperationHandle& handle);

}  // namespace qb::core
