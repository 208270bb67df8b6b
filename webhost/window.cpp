#include "webhost/window.hpp"

#include <future>

namespace qb::webhost {
namespace {

// Main thread. The window is looked up afresh each time: one that the user closed is gone from
// its window system, and its handle must not be touched.
std::optional<WindowState> read_state(platform::WindowSystem& system, const std::string& label) {
    const platform::WebWindow* native = system.find_window(label);
    if (native == nullptr) {
        return std::nullopt;
    }
    return WindowState{native->is_visible(), native->is_focused(), native->is_minimized(),
                       native->geometry()};
}

}  // namespace

std::optional<WindowState> Window::query_state(std::chrono::milliseconds bound) const {
    if (m_system.on_main_thread()) {
        return read_state(m_system, m_label);
    }
    // Shared with the posted task, which may run after this wait has given up (or never, once
    // the loop has ended).
    auto promise = std::make_shared<std::promise<std::optional<WindowState>>>();
    auto answer = promise->get_future();
    m_system.post([promise, &system = m_system, label = m_label] {
        promise->set_value(read_state(system, label));
    });
    if (answer.wait_for(bound) != std::future_status::ready) {
        return std::nullopt;
    }
    return answer.get();
}

void Window::evaluate_script(const std::string& script) const {
    if (platform::WebWindow* native = m_system.find_window(m_label)) {
        native->evaluate_script(script);
    }
}

}  // namespace qb::webhost
