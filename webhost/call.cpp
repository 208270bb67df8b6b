#include "webhost/call.hpp"

#include <set>

namespace qb::webhost {
namespace {

SecureBytes to_bytes(std::string_view text) {
    const auto* first = reinterpret_cast<const std::byte*>(text.data());
    return SecureBytes(first, first + text.size());
}

template <typename J>
SecureBytes dump(const J& value) {
    // Replacement keeps an invalid UTF-8 text from throwing while it is written.
    return to_bytes(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}

constexpr const char* k_json_type = "application/json";

}  // namespace

Call::Call(std::string name, PayloadKind kind, SecureBytes payload, std::shared_ptr<Window> window,
           std::unique_ptr<platform::SchemeResponder> responder, CallScopes scopes)
    : m_name(std::move(name)),
      m_kind(kind),
      m_payload(std::move(payload)),
      m_window(std::move(window)),
      m_responder(std::move(responder)),
      m_scopes(std::move(scopes)) {}

Call::~Call() {
    if (m_responder) {
        reject_text("command " + m_name + " ended without an answer");
    }
}

std::string_view Call::plugin() const {
    std::string_view name = m_name;
    if (!name.starts_with("plugin:")) {
        return {};
    }
    name.remove_prefix(7);
    return name.substr(0, name.find('|'));
}

std::string_view Call::command() const {
    std::string_view name = m_name;
    if (!name.starts_with("plugin:")) {
        return name;
    }
    const auto bar = name.find('|');
    return bar == std::string_view::npos ? std::string_view{} : name.substr(bar + 1);
}

Result<const Json*> Call::args() {
    if (!m_args) {
        if (m_kind != PayloadKind::JsonObject) {
            return fail("command " + m_name + " expects a JSON object of arguments");
        }
        // The general reader keeps the last of a key given twice; the first such key of the
        // top-level object is noted so that commands can refuse the call instead of guessing.
        std::set<std::string, std::less<>> keys;
        std::optional<std::string> duplicated;
        const Json::parser_callback_t note_keys = [&](int depth, Json::parse_event_t event,
                                                      Json& parsed) {
            if (depth == 1 && event == Json::parse_event_t::key && !duplicated
                && !keys.insert(parsed.get<std::string>()).second) {
                duplicated = parsed.get<std::string>();
            }
            return true;
        };
        Json parsed = Json::parse(as_text(m_payload), note_keys, false);
        if (parsed.is_discarded() || !parsed.is_object()) {
            return fail("command " + m_name + " expects a JSON object of arguments");
        }
        m_args = std::move(parsed);
        m_duplicated_key = std::move(duplicated);
    }
    return &*m_args;
}

void Call::set_payload(SecureBytes payload) {
    wipe_payload();
    m_args.reset();
    m_duplicated_key.reset();
    m_payload = std::move(payload);
}

void Call::answer(int status, const char* content_type, SecureBytes body,
                  std::function<void(SecureBytes)> recycle) {
    if (!m_responder) {
        return;
    }
    platform::SchemeResponse response;
    response.status = status;
    response.content_type = content_type;
    response.body = std::move(body);
    response.recycle_body = std::move(recycle);
    auto responder = std::move(m_responder);
    responder->respond(std::move(response));
}

void Call::resolve(const OrderedJson& value) {
    answer(200, k_json_type, dump(value));
}
void Call::resolve(const Json& value) {
    answer(200, k_json_type, dump(value));
}
void Call::resolve_json_text(SecureBytes text) {
    answer(200, k_json_type, std::move(text));
}
void Call::resolve_bytes(SecureBytes bytes, std::function<void(SecureBytes)> recycle) {
    answer(200, "application/octet-stream", std::move(bytes), std::move(recycle));
}
void Call::reject(const OrderedJson& value) {
    answer(400, k_json_type, dump(value));
}
void Call::reject(const Json& value) {
    answer(400, k_json_type, dump(value));
}
void Call::reject_text(std::string_view message) {
    reject(Json(std::string(message)));
}

void Call::wipe_payload() {
    wipe(m_payload.data(), m_payload.size());
    m_payload.clear();
}

}  // namespace qb::webhost
