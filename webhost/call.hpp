// One call from the page: the command's name, its payload, the calling window and the
// responder that answers it. A call is answered exactly once; a call that is destroyed while
// still unanswered answers with an internal failure so that the page never waits forever.
// Movable, so that a command can hand the whole call to a task.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.hpp"
#include "base/secure.hpp"
#include "platform/web_window.hpp"
#include "webhost/json.hpp"
#include "webhost/permissions.hpp"
#include "webhost/window.hpp"

namespace qb::webhost {

enum class PayloadKind { JsonObject, Bytes };

class Call {
  public:
    Call(std::string name, PayloadKind kind, SecureBytes payload, std::shared_ptr<Window> window,
         std::unique_ptr<platform::SchemeResponder> responder, CallScopes scopes = {});
    ~Call();
    Call(Call&&) noexcept = default;
    Call& operator=(Call&&) noexcept = default;
    Call(const Call&) = delete;
    Call& operator=(const Call&) = delete;

    // The full name: "plugin:<plugin>|<command>" or an application command.
    const std::string& name() const { return m_name; }
    // Empty for application commands.
    std::string_view plugin() const;
    // The part after "plugin:<plugin>|", or the whole name of an application command.
    std::string_view command() const;

    // Null when the caller is not a window.
    const std::shared_ptr<Window>& window() const { return m_window; }

    PayloadKind payload_kind() const { return m_kind; }
    // The payload as it arrived. Commands that carry secrets read it here and parse it into
    // wiped buffers of their own instead of calling args().
    std::span<const std::byte> payload() const { return m_payload; }

    // The payload parsed as a JSON object; fails with the framework's text when it is not one.
    // The framework parses an application command's payload off the main thread before the
    // command is handed over, so that this only returns what is already there.
    Result<const Json*> args();
    // Whether args() has parsed the payload already.
    bool arguments_parsed() const { return m_args.has_value(); }
    // The first top-level key that the payload's object gives more than once (the parsed value
    // keeps the last of them), once args() has parsed it; null when there is none.
    const std::string* duplicated_key() const {
        return m_duplicated_key ? &*m_duplicated_key : nullptr;
    }

    // The payload, once the framework has read it (calls are made before their body is in).
    void set_payload(SecureBytes payload);

    // Why the arguments were refused unread (they were longer than the command takes), for the
    // command to answer once the checks that come before its arguments have passed; null when
    // they were read.
    const std::string* arguments_refusal() const {
        return m_arguments_refusal ? &*m_arguments_refusal : nullptr;
    }
    void refuse_arguments(std::string why) { m_arguments_refusal = std::move(why); }

    // The URL scopes granted with this call (plugin commands only).
    const CallScopes& scopes() const { return m_scopes; }

    void resolve(const OrderedJson& value);
    void resolve(const Json& value);
    // Pre-serialised JSON text (for answers that hold secrets: the buffer is wiped).
    void resolve_json_text(SecureBytes text);
    // `recycle` (if any) takes the bytes back once the page has had them.
    void resolve_bytes(SecureBytes bytes, std::function<void(SecureBytes)> recycle = {});
    void reject(const OrderedJson& value);
    void reject(const Json& value);
    // Rejects with `message` as a JSON string.
    void reject_text(std::string_view message);

    bool answered() const { return m_responder == nullptr; }

    // Zeroes the payload now (it is also wiped when the call goes away).
    void wipe_payload();

  private:
    void answer(int status, const char* content_type, SecureBytes body,
                std::function<void(SecureBytes)> recycle = {});

    std::string m_name;
    PayloadKind m_kind;
    SecureBytes m_payload;
    std::optional<Json> m_args;
    std::optional<std::string> m_duplicated_key;
    std::optional<std::string> m_arguments_refusal;
    std::shared_ptr<Window> m_window;
    std::unique_ptr<platform::SchemeResponder> m_responder;
    CallScopes m_scopes;
};

}  // namespace qb::webhost
