#include "webhost/plugins/http_bridge.hpp"

#include "webhost/args.hpp"
#include "webhost/plugins/http_engine.hpp"
#include "webhost/plugins/http_request.hpp"

namespace qb::webhost {

HttpBridge::HttpBridge(std::unique_ptr<HttpEngine> engine) : m_engine(std::move(engine)) {}

HttpBridge::~HttpBridge() = default;

Result<std::unique_ptr<HttpBridge>> HttpBridge::create(HttpSettings settings) {
    auto engine = std::make_unique<HttpEngine>(std::move(settings));
    QB_TRY(engine->start());
    return std::unique_ptr<HttpBridge>(new HttpBridge(std::move(engine)));
}

bool HttpBridge::handle(Call& call) {
    const std::string_view command = call.command();
    if (command == "fetch") {
        fetch(call);
        return true;
    }
    using Command = HttpEngine::Command;
    Command job{};
    if (command == "fetch_send") {
        job = Command::Send;
    } else if (command == "fetch_read_body") {
        job = Command::ReadBody;
    } else if (command == "fetch_cancel") {
        job = Command::Cancel;
    } else if (command == "fetch_cancel_body") {
        job = Command::CancelBody;
    } else {
        return false;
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
    m_engine->submit(job, *rid, std::make_shared<Call>(std::move(call)));
    return true;
}

void HttpBridge::fetch(Call& call) {
    if (call.payload_kind() != PayloadKind::JsonObject) {
        call.reject_text("command " + call.name() + " expects a JSON object of arguments");
        return;
    }
    auto request = parse_fetch_request(call.payload(), call.scopes());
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
