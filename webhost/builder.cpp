#include "webhost/builder.hpp"

#include <algorithm>

#include "platform/random.hpp"
#include "webhost/core_plugins.hpp"

namespace qb::webhost {
namespace {

constexpr std::size_t k_invoke_key_bytes = 32;

}  // namespace

Result<Builder> Builder::create() {
    QB_TRY_ASSIGN(std::string key, platform::random_hex(k_invoke_key_bytes));
    return Builder(std::move(key));
}

Builder& Builder::plugin(Plugin plugin) {
    std::erase_if(m_plugins, [&](const Plugin& existing) { return existing.name == plugin.name; });
    m_plugins.push_back(std::move(plugin));
    return *this;
}

Builder& Builder::setup(SetupStep step) {
    m_setup = std::move(step);
    return *this;
}

Builder& Builder::invoke_handler(CommandHandler handler, CommandLookup lookup) {
    m_handler = std::move(handler);
    m_lookup = std::move(lookup);
    return *this;
}

std::vector<std::string> Builder::plugin_names() const {
    std::vector<std::string> names;
    for (const auto& plugin : m_plugins) {
        names.push_back(plugin.name);
    }
    return names;
}

Result<std::unique_ptr<App>> Builder::build(Context context,
                                            const WindowSystemFactory& make_system) {
    QB_TRY_ASSIGN(std::unique_ptr<platform::WindowSystem> system, make_system());
    std::unique_ptr<App> app(new App(std::move(context), std::move(system), m_invoke_key,
                                     std::move(m_plugins), make_core_plugins(), std::move(m_setup),
                                     std::move(m_handler), std::move(m_lookup), m_states));
    for (const auto& plugin : app->m_plugins) {
        if (plugin.setup) {
            if (auto done = plugin.setup(*app); !done) {
                return fail("plugin " + plugin.name + ": " + done.error().message);
            }
        }
    }
    return app;
}

}  // namespace qb::webhost
