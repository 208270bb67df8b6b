// File dialogs for tests: each shown dialog takes the next scripted step (answer with these
// locations, the user cancels, end without an answer, or stay open until closed or answered by
// the test). Records every request and every close.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/file_dialogs.hpp"

namespace qb::platform {

class ScriptedFileDialogs final : public FileDialogs {
  public:
    struct Step {
        enum class Kind { Answer, EndWithoutAnswer, Hold };
        Kind kind = Kind::EndWithoutAnswer;
        DialogAnswer answer;
    };
    static Step choose(std::vector<DialogLocation> locations);
    static Step choose_paths(const std::vector<std::string>& paths);
    static Step user_cancels();
    static Step end_without_answer();
    static Step hold();

    // A dialog without a scripted step ends without an answer.
    void push(Step step);

    DialogSession show(FileDialogRequest request, DialogReply reply) override;

    std::vector<FileDialogRequest> requests() const;
    std::size_t closed_while_open() const;
    bool wait_until_shown(std::size_t count, std::chrono::milliseconds timeout) const;
    // Answers the dialog that is being held open; false when none is.
    bool answer_held(DialogAnswer answer);

  private:
    void close(std::size_t id);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::deque<Step> m_steps;
    std::vector<FileDialogRequest> m_requests;
    std::optional<DialogReply> m_held;
    std::size_t m_held_id = 0;
    std::size_t m_closed = 0;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

}  // namespace qb::platform
