// The calling window as commands see it: its label, and its state queried on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/web_window.hpp"

namespace qb::webhost {

struct WindowState {
    bool visible = false;
    bool focused = false;
    bool minimized = false;
    platform::WindowGeometry geometry;
};

// How long a worker waits for the main thread to answer a window query.
inline constexpr std::chrono::milliseconds k_window_query_bound{2000};

class Window {
  public:
    Window(std::string label, platform::WindowSystem& system)
        : m_label(std::move(label)), m_system(system) {}

    const std::string& label() const { return m_label; }

    // Runs the query on the main thread: directly when called there, otherwise posted there
    // while the caller waits at most `bound`. Nothing when the window has been destroyed or the
    // main thread did not answer in time. A worker must not hold a lock that the main thread may
    // be waiting for while it asks.
    std::optional<WindowState> query_state(
        std::chrono::milliseconds bound = k_window_query_bound) const;
    // The same; a window that is gone or does not answer reads as hidden and unfocused.
    WindowState state() const { return query_state().value_or(WindowState{}); }

    // Main thread only; does nothing once the window has been destroyed.
    void evaluate_script(const std::string& script) const;

  private:
    std::string m_label;
    platform::WindowSystem& m_system;
};

}  // namespace qb::webhost
