/*
 * Turns a page's call into work for the transfer engine or refuses it at once. handle looks the
 * command up in one table, from which the permission manifest is also made. fetch is answered
 * right here with a new request id, while the other commands name such an id and are queued for
 * the engine's thread, which answers them later.
 */
#include "webhost/plugins/http_bridge.hpp"

#include <array>
#include <optional>

#include "webhost/args.hpp"
#include "webhost/command_table.hpp"
#include "webhost/plugins/http_engine.hpp"
#include "webhost/plugins/http_request.hpp"

namespace qb::webhost {
namespace {

// A command with no job is `fetch`, which the bridge answers itself.
struct HttpCommand {
    std::string_view name;
    std::optional<HttpEngine::Command> job;
};

// In the order in which a call's name is compared with them; the manifest is made from this.
constexpr auto k_http_commands = std::to_array<HttpCommand>({
    {"fetch", std::nullopt},
    {"fetch_send", HttpEngine::Command::Send},
    {"fetch_read_body", HttpEngine::Command::ReadBody},
    {"fetch_cancel", HttpEngine::Command::Cancel},
    {"fetch_cancel_body", HttpEngine::Command::CancelBody},
});

}  // namespace

PermissionManifest http_permission_manifest() {
    return table_manifest(k_http_commands, DefaultSet::AllowAll);
}

HttpBridge::HttpBridge(std::unique_ptr<HttpEngine> engine) : m_engine(std::move(engine)) {}

// Defaulted here because the header only declares HttpEngine, and unique_ptr needs the complete
// type to delete it.
HttpBridge::~HttpBridge() = default;

Result<std::unique_ptr<HttpBridge>> HttpBridge::create(HttpSettings settings) {
    auto engine = std::make_unique<HttpEngine>(std::move(settings));
    QB_TRY(engine->start());
    return std::unique_ptr<HttpBridge>(new HttpBridge(std::move(engine)));
}

bool HttpBridge::handle(Call& call) {
    const std::string_view command = call.command();
    const HttpCommand* row = find_command_row(k_http_commands, command);
    if (row == nullptr) {
        // The call is neither answered nor moved from, so the caller can still use it.
        return false;
    }
    if (!row->job) {
        fetch(call);
        return true;
    }
    auto args = call.args();
    if (!args) {
        call.reject_text(args.error().message);
        return true;
    }
    auto rid = arg_u64(**args, command, "rid");
    if (!rid) {
        call.reject_text(rid.error().message);
        return true;
    }
    // The call moves into the job, so every rejection has to come before this; after a true result
    // the caller must not count on its own object.
    m_engine->submit(*row->job, *rid, std::make_shared<Call>(std::move(call)));
    return true;
}

void HttpBridge::fetch(Call& call) {
    if (call.payload_kind() != PayloadKind::JsonObject) {
        call.reject_text("command " + call.name() + " expects a JSON object of arguments");
        return;
    }
    auto request = parse_fetch_request(call.payload(), call.scopes());
    // Wiped before the result is looked at, so that the arguments of a refused request are wiped
    // too.
    call.wipe_payload();
    if (!request) {
        call.reject_text(request.error().message);
        return;
    }
    // Only registered: nothing goes on the network before fetch_send.
    const auto rid = m_engine->admit(std::move(request).value(), call.scopes());
    if (!rid) {
        call.reject_text("too many HTTP requests are open");
        return;
    }
    call.resolve(Json(*rid));
}

std::size_t HttpBridge::open_resources() const {
    return m_engine->open_resources();
}

}  // namespace qb::webhost
