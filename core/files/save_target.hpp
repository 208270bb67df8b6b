// Choosing where a document goes: the system save window, a new file name in a folder the user
// picked, checked and handed to the page as a ticket. The page never sees the path.
#pragma once

#include <asio/awaitable.hpp>
#include <memory>
#include <string>

#include "base/result.hpp"
#include "core/files/native_files.hpp"

namespace qb::core {

// Runs as a task. Unless it ends with "selected", it ends the operation.
asio::awaitable<Result<Selection>> native_select_save_target(
    std::shared_ptr<const webhost::Window> window, std::shared_ptr<NativeFileBroker> state,
    std::string operation_id, std::string generation, std::string filename, SaveKind kind);

}  // namespace qb::core
