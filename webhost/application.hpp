// The application: built once from a Builder and the compiled-in context, it owns the state
// registry, the plugins, the window system and the command bridge, and runs the event loop on
// the main thread.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/web_window.hpp"
#include "webhost/context.hpp"
#include "webhost/plugin.hpp"
#include "webhost/runtime.hpp"
#include "webhost/state_registry.hpp"

namespace qb::webhost {

// The application's own origin and the scheme that carries the page's calls.
inline constexpr std::string_view k_asset_scheme = "app";
inline constexpr std::string_view k_local_origin = "app://localhost";
inline constexpr std::string_view k_ipc_scheme = "ipc";
inline constexpr std::string_view k_invoke_key_header = "Qb-Invoke-Key";
// A call's body past this is not read, whatever the command.
inline constexpr std::size_t k_max_call_body = std::size_t{64} * 1024 * 1024;

struct CallIntake;

using WindowSystemFactory = std::function<Result<std::unique_ptr<platform::WindowSystem>>()>;

class App {
  public:
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    const Context& context() const { return m_context; }
    const PackageInfo& package() const { return m_context.package; }

    StateRegistry& states() { return m_states; }
    template <typename T>
    std::shared_ptr<T> state() const {
        return m_states.get<T>();
    }
    template <typename T>
    Result<void> manage(std::shared_ptr<T> value) {
        return m_states.manage<T>(std::move(value));
    }

    AsyncRuntime& runtime() { return AsyncRuntime::instance(); }
    platform::WindowSystem& window_system() { return *m_system; }
    void post_to_main(std::function<void()> task) { m_system->post(std::move(task)); }

    std::shared_ptr<Window> window(std::string_view label) const;

    // Registered plugin names, in registration order.
    std::vector<std::string> plugin_names() const;

    // Runs the event loop; creates the configured windows and runs the application setup step
    // once it is ready. Returns the loop's exit code.
    int run();

    // Closes the windows and the web view's context so that its data reaches the disk.
    void shut_down();

    // What runs on the main thread once a call's body is in.
    using CallStep = std::function<void(App&, Call&)>;

  private:
    friend class Builder;
    App(Context context, std::unique_ptr<platform::WindowSystem> system, std::string invoke_key,
        std::vector<Plugin> plugins, std::map<std::string, Plugin> core_plugins, SetupStep setup,
        CommandHandler handler, CommandLookup lookup, std::shared_ptr<StateRegistry> states);

    // Reads the call's body off the main thread (at most `limit` bytes), parses it there when
    // `parse` says so, and then runs `step` with the call on the main thread: in the order in
    // which the calls came when `in_order`, otherwise as soon as it is in. A longer body is
    // refused with `too_large`, or, when `step_refuses`, handed to `step` unread with that
    // refusal noted on the call.
    void take_call(Call call, std::unique_ptr<platform::RequestBody> body, std::size_t limit,
                   bool in_order, bool parse, std::string too_large, bool step_refuses,
                   CallStep step);
    // Lets go of every call still waiting for its turn, answering each.
    void close_intake();

    void on_ready();
    void handle_asset(const platform::SchemeRequest& request,
                      std::unique_ptr<platform::SchemeResponder> responder);
    void handle_ipc(platform::SchemeRequest request,
                    std::unique_ptr<platform::SchemeResponder> responder);
    const Plugin* find_plugin(std::string_view name) const;
    std::vector<std::string> page_scripts() const;

    Context m_context;
    std::unique_ptr<platform::WindowSystem> m_system;
    std::string m_invoke_key;
    std::vector<Plugin> m_plugins;
    std::map<std::string, Plugin, std::less<>> m_core_plugins;
    SetupStep m_setup;
    CommandHandler m_handler;
    CommandLookup m_lookup;
    std::shared_ptr<CallIntake> m_intake;
    StateRegistry& m_states;
    std::shared_ptr<StateRegistry> m_state_storage;
    std::map<std::string, std::shared_ptr<Window>, std::less<>> m_windows;
};

// The script that every page of the local origin gets first: it holds the invoke key and
// offers window.__QB_HOST__.invoke.
std::string bridge_script(std::string_view invoke_key);

}  // namespace qb::webhost
