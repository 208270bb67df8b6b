// Gathers what the application is made of (its states, plugins, setup step and command handler)
// and builds it with the framework's core plugins.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/fatal.hpp"
#include "webhost/application.hpp"
#include "webhost/context.hpp"
#include "webhost/plugin.hpp"
#include "webhost/state_registry.hpp"

namespace qb::webhost {

class Builder {
  public:
    // Draws the per-launch invoke key from the system random source.
    static Result<Builder> create();

    // Registers a state; a second value of the same type is a fatal start-up error.
    template <typename T>
    Builder& manage(std::shared_ptr<T> value) {
        if (auto added = m_states->manage<T>(std::move(value)); !added) {
            fatal(added.error().message);
        }
        return *this;
    }

    // A plugin under a name already registered replaces the earlier one and goes to the end.
    Builder& plugin(Plugin plugin);
    Builder& setup(SetupStep step);
    // The application's own commands (names without "plugin:"). Without a lookup every name is
    // read, up to the general limit, and handed over in order.
    Builder& invoke_handler(CommandHandler handler, CommandLookup lookup = {});

    // Creates the event loop, registers the framework's core plugins, and runs every plugin's
    // setup step in registration order.
    Result<std::unique_ptr<App>> build(Context context, const WindowSystemFactory& make_system);

    const std::string& invoke_key() const { return m_invoke_key; }
    std::vector<std::string> plugin_names() const;
    StateRegistry& states() { return *m_states; }

  private:
    explicit Builder(std::string invoke_key)
        : m_invoke_key(std::move(invoke_key)), m_states(std::make_shared<StateRegistry>()) {}

    std::string m_invoke_key;
    std::shared_ptr<StateRegistry> m_states;
    std::vector<Plugin> m_plugins;
    SetupStep m_setup;
    CommandHandler m_handler;
    CommandLookup m_lookup;
};

}  // namespace qb::webhost
