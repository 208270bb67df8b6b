#include "webhost/application.hpp"

#include <algorithm>
#include <deque>
#include <mutex>

#include "base/fatal.hpp"
#include "base/hex.hpp"
#include "webhost/args.hpp"

namespace qb::webhost {

// The calls whose bodies are being read, shared with the reads and parses in flight, which may
// end after the application has gone.
struct CallIntake {
    struct Ready {
        bool in_order = true;
        std::shared_ptr<Call> call;  // null: refused while it was read
        App::CallStep step;
    };

    std::mutex mutex;
    App* app = nullptr;  // null once the application is gone
    std::map<std::uint64_t, Ready> ready;
    // The calls that run in order, by arrival; the main thread's alone.
    std::deque<std::uint64_t> order;
    std::uint64_t next_ticket = 0;
};

namespace {

constexpr std::string_view k_body_too_large = "the call's body is too large";
// The longest body that the main thread parses itself when it is at hand at once: a parse this
// size takes microseconds, far less than a hand-over to a worker and back.
constexpr std::size_t k_main_thread_body = std::size_t{16} * 1024;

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

// The command name from the call's path ("/" + percent-encoded name). Empty when malformed or
// longer than any name a command has.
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
        // Any byte may stand in a name: a name that the application does not list, a listed one
        // with a blank or a zero byte after it among them, is not found.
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

SecureBytes join(platform::BodyRead body) {
    if (body.pieces.size() == 1) {
        return std::move(body.pieces.front());
    }
    SecureBytes whole;
    whole.reserve(body.size);
    for (SecureBytes& piece : body.pieces) {
        whole.insert(whole.end(), piece.begin(), piece.end());
        SecureBytes().swap(piece);
    }
    return whole;
}

// Main thread: runs every call whose turn has come.
void run_ready(CallIntake& intake) {
    std::vector<CallIntake::Ready> due;
    App* app = nullptr;
    {
        std::lock_guard lock(intake.mutex);
        app = intake.app;
        for (auto it = intake.ready.begin(); it != intake.ready.end();) {
            if (!it->second.in_order) {
                due.push_back(std::move(it->second));
                it = intake.ready.erase(it);
            } else {
                ++it;
            }
        }
        while (!intake.order.empty()) {
            const auto next = intake.ready.find(intake.order.front());
            if (next == intake.ready.end()) {
                break;
            }
            due.push_back(std::move(next->second));
            intake.ready.erase(next);
            intake.order.pop_front();
        }
    }
    for (CallIntake::Ready& entry : due) {
        if (app != nullptr && entry.call && !entry.call->answered()) {
            entry.step(*app, *entry.call);
        }
    }
}

// Any thread: the call's turn may have come.
void hand_back(const std::shared_ptr<CallIntake>& intake, std::uint64_t ticket,
               CallIntake::Ready entry) {
    std::lock_guard lock(intake->mutex);
    if (intake->app == nullptr) {
        return;
    }
    intake->ready.emplace(ticket, std::move(entry));
    intake->app->post_to_main([intake] { run_ready(*intake); });
}

bool is_local_page(const platform::SchemeRequest& request) {
    const std::string prefix = std::string(k_local_origin) + "/";
    if (!request.page_uri.starts_with(prefix)) {
        return false;
    }
    const std::string* origin = find_header(request.headers, "Origin");
    return origin == nullptr || *origin == k_local_origin;
}

}  // namespace

App::App(Context context, std::unique_ptr<platform::WindowSystem> system, std::string invoke_key,
         std::vector<Plugin> plugins, std::map<std::string, Plugin> core_plugins, SetupStep setup,
         CommandHandler handler, CommandLookup lookup, std::shared_ptr<StateRegistry> states)
    : m_context(std::move(context)),
      m_system(std::move(system)),
      m_invoke_key(std::move(invoke_key)),
      m_plugins(std::move(plugins)),
      m_core_plugins(core_plugins.begin(), core_plugins.end()),
      m_setup(std::move(setup)),
      m_handler(std::move(handler)),
      m_lookup(std::move(lookup)),
      m_intake(std::make_shared<CallIntake>()),
      m_states(*states),
      m_state_storage(std::move(states)) {
    m_intake->app = this;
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
    close_intake();
    m_windows.clear();
    m_plugins.clear();
    m_core_plugins.clear();
    m_system.reset();
}

void App::shut_down() {
    close_intake();
    m_windows.clear();
    m_system.reset();
}

void App::close_intake() {
    std::map<std::uint64_t, CallIntake::Ready> waiting;
    {
        std::lock_guard lock(m_intake->mutex);
        m_intake->app = nullptr;
        waiting.swap(m_intake->ready);
    }
    // Each call left answers as it goes, while the window system is still there to take it.
}

void App::take_call(Call call, std::unique_ptr<platform::RequestBody> body, std::size_t limit,
                    bool in_order, bool parse, std::string too_large, bool step_refuses,
                    CallStep step) {
    const std::uint64_t ticket = m_intake->next_ticket++;
    if (in_order) {
        std::lock_guard lock(m_intake->mutex);
        m_intake->order.push_back(ticket);
    }
    // A small body that is at hand at once is taken and parsed here: the trip to a worker and
    // back would cost a small call more than its parse does.
    std::optional<platform::BodyRead> now =
        body ? body->read_now(std::min(limit, k_main_thread_body)) : platform::BodyRead{};
    if (now) {
        auto ready = std::make_shared<Call>(std::move(call));
        ready->set_payload(join(std::move(*now)));
        if (parse) {
            static_cast<void>(ready->args());
        }
        {
            std::lock_guard lock(m_intake->mutex);
            m_intake->ready.emplace(ticket,
                                    CallIntake::Ready{in_order, std::move(ready), std::move(step)});
        }
        run_ready(*m_intake);
        return;
    }
    auto shared = std::make_shared<Call>(std::move(call));
    auto arrived = [intake = m_intake, ticket, in_order, parse, too_large = std::move(too_large),
                    step_refuses, step = std::move(step), shared](platform::BodyRead read) mutable {
        auto taken = std::make_shared<platform::BodyRead>(std::move(read));
        AsyncRuntime::instance().spawn([intake, ticket, in_order, parse, too_large, step_refuses,
                                        step, shared, taken]() mutable {
            if (taken->too_large && step_refuses) {
                shared->refuse_arguments(too_large);
                hand_back(intake, ticket, {in_order, std::move(shared), std::move(step)});
                return;
            }
            if (taken->too_large || taken->failed) {
                shared->reject_text(taken->too_large ? too_large
                                                     : "the call's body could not be read");
                hand_back(intake, ticket, {in_order, nullptr, {}});
                return;
            }
            shared->set_payload(join(std::move(*taken)));
            if (parse) {
                static_cast<void>(shared->args());
            }
            hand_back(intake, ticket, {in_order, std::move(shared), std::move(step)});
        });
    };
    body->read(limit, std::move(arrived));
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
    std::string name = command_from_path(request.path);
    const std::string* type = find_header(request.headers, "Content-Type");
    const PayloadKind kind = (type != nullptr && type->starts_with("application/octet-stream"))
                                 ? PayloadKind::Bytes
                                 : PayloadKind::JsonObject;
    std::shared_ptr<Window> window =
        request.window_label.empty() ? nullptr : this->window(request.window_label);
    const bool local = is_local_page(request);
    // Every refusal below needs only the request's head: its body stays unread.
    if (name.empty()) {
        Call(std::string("(unnamed)"), kind, {}, window, std::move(responder))
            .reject_text("the call names no valid command");
        return;
    }
    if (!name.starts_with("plugin:")) {
        Call call(std::move(name), kind, {}, window, std::move(responder));
        if (!local) {
            call.reject_text("command " + call.name() + " is not allowed from this page");
            return;
        }
        CommandIntake intake{k_max_call_body, true};
        std::string too_large(k_body_too_large);
        const bool listed = m_handler && m_lookup;
        if (listed) {
            const auto found = m_lookup(call.name());
            if (!found) {
                call.reject_text("command " + call.name() + " not found");
                return;
            }
            intake = *found;
            too_large = arguments_too_large_error(call.name(), intake.max_arguments);
        }
        take_call(std::move(call), std::move(request.body), intake.max_arguments, intake.in_order,
                  kind == PayloadKind::JsonObject, std::move(too_large), listed,
                  [](App& app, Call& taken) {
                      if (!app.m_handler || !app.m_handler(app, taken)) {
                          taken.reject_text("command " + taken.name() + " not found");
                      }
                  });
        return;
    }
    const std::string label = window ? window->label() : std::string();
    PermissionDecision decision = check_command(m_context.permissions, name, label, local);
    Call call(std::move(name), kind, {}, window, std::move(responder), std::move(decision.scopes));
    if (!decision.allowed) {
        call.reject_text(call.name() + " not allowed");
        return;
    }
    const Plugin* plugin = find_plugin(call.plugin());
    if (plugin == nullptr || !plugin->handler) {
        call.reject_text("plugin " + std::string(call.plugin()) + " not found");
        return;
    }
    // A plugin reads its payload itself (the vault into wiped buffers of its own), so it is not
    // parsed here.
    take_call(std::move(call), std::move(request.body), k_max_call_body, true, false,
              std::string(k_body_too_large), false, [plugin](App& app, Call& taken) {
                  if (!plugin->handler(app, taken)) {
                      taken.reject_text("command " + std::string(taken.command()) + " not found");
                  }
              });
}

}  // namespace qb::webhost
