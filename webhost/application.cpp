#include "webhost/application.hpp"

#include <algorithm>

#include "base/hex.hpp"
#include "platform/random.hpp"
#include "webhost/core_plugins.hpp"

namespace qb::webhost {
namespace {

constexpr std::size_t k_invoke_key_bytes = 32;
constexpr std::size_t k_max_command_name = 256;

const std::string* find_header(const std::vector<platform::Header>& headers,
                               std::string_view name) {
    for (const auto& [key, value] : headers) {
        if (key.size() == name.size()
            && std::equal(key.begin(), key.end(), name.begin(), [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a))
                          == std::tolower(static_cast<unsigned char>(b));
               })) {
            return &value;
        }
    }
    return nullptr;
}

// Compares in time that depends only on the length, so a page cannot learn the key byte by byte.
bool same_secret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

// The command name from the call's path ("/" + percent-encoded name). Empty when malformed.
std::string command_from_path(std::string_view path) {
    if (!path.starts_with('/')) {
        return {};
    }
    path.remove_prefix(1);
    std::string name;
    for (std::size_t i = 0; i < path.size(); ++i) {
        char c = path[i];
        if (c == '%') {
            if (i + 2 >= path.size()) {
                return {};
            }
            const int high = hex_value(path[i + 1]);
            const int low = hex_value(path[i + 2]);
            if (high < 0 || low < 0) {
                return {};
            }
            c = static_cast<char>(high * 16 + low);
            i += 2;
        }
        if (static_cast<unsigned char>(c) < 0x21 || static_cast<unsigned char>(c) > 0x7E) {
            return {};
        }
        name += c;
        if (name.size() > k_max_command_name) {
            return {};
        }
    }
    return name;
}

// Answers of the bridge carry the CORS header that lets the application's pages read them.
class CorsResponder final : public platform::SchemeResponder {
  public:
    explicit CorsResponder(std::unique_ptr<platform::SchemeResponder> inner)
        : m_inner(std::move(inner)) {}
    void respond(platform::SchemeResponse response) override {
        response.headers.emplace_back("Access-Control-Allow-Origin", std::string(k_local_origin));
        m_inner->respond(std::move(response));
    }

  private:
    std::unique_ptr<platform::SchemeResponder> m_inner;
};

bool is_local_page(const platform::SchemeRequest& request) {
    const std::string prefix = std::string(k_local_origin) + "/";
    if (!request.page_uri.starts_with(prefix)) {
        return false;
    }
    const std::string* origin = find_header(request.headers, "Origin");
    return origin == nullptr || *origin == k_local_origin;
}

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

Builder& Builder::invoke_handler(CommandHandler handler) {
    m_handler = std::move(handler);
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
                                     std::move(m_handler), m_states));
    for (const auto& plugin : app->m_plugins) {
        if (plugin.setup) {
            if (auto done = plugin.setup(*app); !done) {
                return fail("plugin " + plugin.name + ": " + done.error().message);
            }
        }
    }
    return app;
}

App::App(Context context, std::unique_ptr<platform::WindowSystem> system, std::string invoke_key,
         std::vector<Plugin> plugins, std::map<std::string, Plugin> core_plugins, SetupStep setup,
         CommandHandler handler, std::shared_ptr<StateRegistry> states)
    : m_context(std::move(context)),
      m_system(std::move(system)),
      m_invoke_key(std::move(invoke_key)),
      m_plugins(std::move(plugins)),
      m_core_plugins(core_plugins.begin(), core_plugins.end()),
      m_setup(std::move(setup)),
      m_handler(std::move(handler)),
      m_states(*states),
      m_state_storage(std::move(states)) {
    m_system->register_scheme(std::string(k_asset_scheme),
                              [this](const platform::SchemeRequest& request,
                                     std::unique_ptr<platform::SchemeResponder> responder) {
                                  handle_asset(request, std::move(responder));
                              });
    m_system->register_scheme(std::string(k_ipc_scheme),
                              [this](platform::SchemeRequest request,
                                     std::unique_ptr<platform::SchemeResponder> responder) {
                                  handle_ipc(std::move(request), std::move(responder));
                              });
}

// Plugins go before the window system: a plugin that still holds an unanswered call answers it
// through the system's loop.
App::~App() {
    m_windows.clear();
    m_plugins.clear();
    m_core_plugins.clear();
    m_system.reset();
}

void App::shut_down() {
    m_windows.clear();
    m_system.reset();
}

std::shared_ptr<Window> App::window(std::string_view label) const {
    const auto found = m_windows.find(label);
    return found == m_windows.end() ? nullptr : found->second;
}

std::vector<std::string> App::plugin_names() const {
    std::vector<std::string> names;
    for (const auto& plugin : m_plugins) {
        names.push_back(plugin.name);
    }
    return names;
}

std::vector<std::string> App::page_scripts() const {
    std::vector<std::string> scripts{bridge_script(m_invoke_key)};
    for (const auto& plugin : m_plugins) {
        if (plugin.page_script) {
            scripts.push_back(*plugin.page_script);
        }
    }
    return scripts;
}

int App::run() {
    return m_system->run([this] { on_ready(); });
}

void App::on_ready() {
    for (const WindowConfig& config : m_context.windows) {
        // Initialised as a whole: GCC 12 at -O3 warns falsely on assigning the members one by one.
        platform::WindowSpec spec{.label = config.label, .title = config.title};
        if (m_context.icon) {
            spec.icon = platform::RgbaImage{m_context.icon->rgba, m_context.icon->width,
                                            m_context.icon->height};
        }
        spec.width = config.width;
        spec.height = config.height;
        spec.min_width = config.min_width;
        spec.min_height = config.min_height;
        spec.local_origin_prefix = std::string(k_local_origin) + "/";
        spec.start_uri = spec.local_origin_prefix + config.url;
        spec.page_scripts = page_scripts();
        auto created = m_system->create_window(spec);
        if (!created) {
            fatal("setting up the application failed: " + created.error().message);
        }
        m_windows[config.label] = std::make_shared<Window>(config.label, *m_system);
    }
    if (m_setup) {
        if (auto done = m_setup(*this); !done) {
            fatal("setting up the application failed: " + done.error().message);
        }
    }
}

const Plugin* App::find_plugin(std::string_view name) const {
    for (const auto& plugin : m_plugins) {
        if (plugin.name == name) {
            return &plugin;
        }
    }
    const auto core = m_core_plugins.find(name);
    return core == m_core_plugins.end() ? nullptr : &core->second;
}

void App::handle_asset(const platform::SchemeRequest& request,
                       std::unique_ptr<platform::SchemeResponder> responder) {
    responder->respond(
        serve_asset(m_context.assets, m_context.content_security_policy, request.path));
}

void App::handle_ipc(platform::SchemeRequest request,
                     std::unique_ptr<platform::SchemeResponder> raw_responder) {
    // Without the launch's key the call is dropped: the caller learns nothing, not even that a
    // bridge is listening.
    const std::string* key = find_header(request.headers, k_invoke_key_header);
    if (key == nullptr || !same_secret(*key, m_invoke_key) || request.method != "POST") {
        return;
    }
    auto responder = std::make_unique<CorsResponder>(std::move(raw_responder));
    if (request.body_too_large) {
        Call(std::string("(too large)"), PayloadKind::Bytes, {}, nullptr, std::move(responder))
            .reject_text("the call's body is too large");
        return;
    }
    std::string name = command_from_path(request.path);
    const std::string* type = find_header(request.headers, "Content-Type");
    const PayloadKind kind = (type != nullptr && type->starts_with("application/octet-stream"))
                                 ? PayloadKind::Bytes
                                 : PayloadKind::JsonObject;
    std::shared_ptr<Window> window =
        request.window_label.empty() ? nullptr : this->window(request.window_label);
    const bool local = is_local_page(request);
    if (name.empty()) {
        Call(std::string("(unnamed)"), kind, std::move(request.body), window, std::move(responder))
            .reject_text("the call names no valid command");
        return;
    }
    if (!name.starts_with("plugin:")) {
        Call call(std::move(name), kind, std::move(request.body), window, std::move(responder));
        if (!local) {
            call.reject_text("command " + call.name() + " is not allowed from this page");
            return;
        }
        if (!m_handler || !m_handler(*this, call)) {
            call.reject_text("command " + call.name() + " not found");
        }
        return;
    }
    const std::string label = window ? window->label() : std::string();
    PermissionDecision decision = check_command(m_context.permissions, name, label, local);
    Call call(std::move(name), kind, std::move(request.body), window, std::move(responder),
              std::move(decision.scopes));
    if (!decision.allowed) {
        call.reject_text(call.name() + " not allowed");
        return;
    }
    const Plugin* plugin = find_plugin(call.plugin());
    if (plugin == nullptr || !plugin->handler) {
        call.reject_text("plugin " + std::string(call.plugin()) + " not found");
        return;
    }
    if (!plugin->handler(*this, call)) {
        call.reject_text("command " + std::string(call.command()) + " not found");
    }
}

}  // namespace qb::webhost
