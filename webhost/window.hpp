// The calling window as commands see it: its label, and its state queried on the main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/web_window.hpp"

namespace qb::webhost {

struct WindowState {
    bool visible = false;
    bool focused = false;
    bool minimized = false;
    platform::WindowGeometry geometry;
};

class Window {
  public:
    Window(std::string label, platform::WebWindow* native, platform::WindowSystem& system)
        : m_label(std::move(label)), m_native(native), m_system(system) {}

    const std::string& label() const { return m_label; }

    // Runs the query on the main thread: directly when called there, otherwise posted there
    // while the caller waits. A worker must not hold a lock that the main thread may be waiting
    // for while it asks.
    WindowState state() const;

    // Main thread only.
    void evaluate_script(const std::string& script) const;

  private:
    std::string m_label;
    platform::WebWindow* m_native;
    platform::WindowSystem& m_system;
};

}  // namespace qb::webhost
