// Showing an operation's one system file window and waiting for whichever comes first: the
// operation's cancel signal, its deadline, or the window's answer (checked in that order when
// several are ready). A window that is no longer wanted is closed; its late answer goes nowhere.
#pragma once

#include <asio/awaitable.hpp>

#include "core/operation_handle.hpp"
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

}  // namespace qb::core
