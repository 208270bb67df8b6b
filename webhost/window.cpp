#include "webhost/window.hpp"

#include <future>

namespace qb::webhost {

WindowState Window::state() const {
    auto read = [native = m_native] {
        return WindowState{native->is_visible(), native->is_focused(), native->is_minimized(),
                           native->geometry()};
    };
    if (m_system.on_main_thread()) {
        return read();
    }
    auto promise = std::make_shared<std::promise<WindowState>>();
    auto answer = promise->get_future();
    m_system.post([promise, read] { promise->set_value(read()); });
    return answer.get();
}

void Window::evaluate_script(const std::string& script) const {
    m_native->evaluate_script(script);
}

}  // namespace qb::webhost
