/*
 * Plays back a queue of steps in place of real dialogs. push() adds steps at the back; each show()
 * records its request, takes the front step and answers, drops or holds the reply accordingly. A
 * held reply waits in m_held until answer_held() delivers it or its session closes it. One mutex
 * guards the queue, the records and the held reply, and m_changed wakes tests that wait for a
 * dialog.
 */
#include "platform/file_dialogs_scripted.hpp"

namespace qb::platform {

ScriptedFileDialogs::Step ScriptedFileDialogs::choose(std::vector<DialogLocation> locations) {
    Step step;
    step.kind = Step::Kind::Answer;
    step.answer.locations = std::move(locations);
    return step;
}

ScriptedFileDialogs::Step ScriptedFileDialogs::choose_paths(const std::vector<std::string>& paths) {
    std::vector<DialogLocation> locations;
    locations.reserve(paths.size());
    for (const auto& path : paths) {
        locations.push_back(DialogLocation{DialogLocation::Kind::Path, path});
    }
    return choose(std::move(locations));
}

ScriptedFileDialogs::Step ScriptedFileDialogs::user_cancels() {
    Step step;
    step.kind = Step::Kind::Answer;
    step.answer.cancelled = true;
    return step;
}

ScriptedFileDialogs::Step ScriptedFileDialogs::end_without_answer() {
    return Step{};
}

ScriptedFileDialogs::Step ScriptedFileDialogs::hold() {
    Step step;
    step.kind = Step::Kind::Hold;
    return step;
}

void ScriptedFileDialogs::push(Step step) {
    std::lock_guard lock(m_mutex);
    m_steps.push_back(std::move(step));
}

DialogSession ScriptedFileDialogs::show(FileDialogRequest request, DialogReply reply) {
    Step step;
    std::size_t id = 0;
    std::optional<DialogReply> to_answer;
    {
        std::lock_guard lock(m_mutex);
        m_requests.push_back(std::move(request));
        // The count after the push serves as the id, so the first dialog is 1 and the initial
        // m_held_id of 0 matches none.
        id = m_requests.size();
        // With no step queued, the default step stays, which ends without an answer.
        if (!m_steps.empty()) {
            step = std::move(m_steps.front());
            m_steps.pop_front();
        }
        switch (step.kind) {
            case Step::Kind::Hold:
                m_held.emplace(std::move(reply));
                m_held_id = id;
                break;
            case Step::Kind::Answer:
                to_answer.emplace(std::move(reply));
                break;
            case Step::Kind::EndWithoutAnswer:
                // The reply goes unanswered when this function returns.
                break;
        }
        m_changed.notify_all();
    }
    // Delivered after the lock is released, because the receiver may call back into this object
    // and the mutex is not recursive. A test in wait_until_shown() can therefore wake before the
    // answer has arrived.
    if (to_answer) {
        to_answer->deliver(std::move(step.answer));
    }
    // A session may outlive this object; the weak pointer has then expired and the close does
    // nothing.
    return DialogSession([this, id, alive = std::weak_ptr<bool>(m_alive)] {
        if (alive.lock()) {
            close(id);
        }
    });
}

void ScriptedFileDialogs::close(std::size_t id) {
    // Declared outside the locked block so that the reply is dropped, and its receiver told, only
    // after the unlock.
    std::optional<DialogReply> dropped;
    {
        std::lock_guard lock(m_mutex);
        // Only a dialog that is still held counts as closed while open; one that was answered or
        // ended has left the slot, or another id holds it.
        if (!m_held || m_held_id != id) {
            return;
        }
        dropped = std::move(m_held);
        m_held.reset();
        ++m_closed;
        m_changed.notify_all();
    }
}

std::vector<FileDialogRequest> ScriptedFileDialogs::requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
}

std::size_t ScriptedFileDialogs::closed_while_open() const {
    std::lock_guard lock(m_mutex);
    return m_closed;
}

bool ScriptedFileDialogs::wait_until_shown(std::size_t count,
                                           std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // Counts every dialog shown so far, ended ones included. False when the timeout passes first.
    return m_changed.wait_for(lock, timeout, [&] { return m_requests.size() >= count; });
}

bool ScriptedFileDialogs::answer_held(DialogAnswer answer) {
    std::optional<DialogReply> reply;
    {
        std::lock_guard lock(m_mutex);
        if (!m_held) {
            return false;
        }
        reply = std::move(m_held);
        // Without the reset the moved-from optional would still look held, and a later close would
        // count it.
        m_held.reset();
    }
    reply->deliver(std::move(answer));
    return true;
}

}  // namespace qb::platform
