#include "core/export/native_export_exchange.hpp"

#include "core/export/native_export_replies.hpp"

namespace qb::core {
namespace {

// A reply that nobody took: a reservation of the broker's form still names the key, so that the
// retire can release it.
void late_export_reply(const std::weak_ptr<NativeExportBroker>& weak_broker,
                       const std::weak_ptr<ExportOperation>& weak_op, ExportCallOutcome outcome) {
    auto broker = weak_broker.lock();
    auto op = weak_op.lock();
    if (!broker || !op) {
        return;
    }
    if (const auto* reply = std::get_if<ExportReply>(&outcome)) {
        if (const ExportKeyTexts* key = reserved_key(broker->mode, *reply)) {
            if (auto parsed = parse_system_key(key->operation_id, key->generation);
                parsed && parsed->operation_id == op->operation_id) {
                static_cast<void>(op->record_key(*parsed));
            }
        }
    }
    broker->retire(op, ExportPhase::Cancelled);
}

}  // namespace

asio::awaitable<ExportResult<void>> query_export_availability(NativeExportBroker& broker,
                                                              const ExportOperationRef& op) {
    auto channel = broker.system_channel();
    if (!channel) {
        co_return fail(channel.error());
    }
    std::shared_ptr<SystemExportChannel> system = std::move(channel).value();
    auto factory =
        export_call_factory<AvailabilityOutcome>([system] { return system->query_availability(); });
    // A late availability answer is dropped.
    Delivery<AvailabilityOutcome>::Fallback dropped;
    auto result = co_await run_export_call<AvailabilityOutcome>(
        broker, op, k_export_query_limit, std::move(factory), std::move(dropped));
    if (const auto* failure = std::get_if<WaitFailure>(&result)) {
        co_return fail(export_error_for_wait_failure(*failure));
    }
    const auto& outcome = std::get<AvailabilityOutcome>(result);
    if (const auto* error = std::get_if<ExportError>(&outcome)) {
        co_return fail(*error);
    }
    const auto& answer = std::get<ExportAvailability>(outcome);
    if (answer.valid != 1) {
        co_return fail(export_error(ExportCode::InvalidResponse));
    }
    switch (static_cast<AvailabilityState>(answer.state)) {
        case AvailabilityState::Ready:
            co_return ExportResult<void>();
        case AvailabilityState::Unsupported:
            co_return fail(export_error(ExportCode::Unsupported));
        case AvailabilityState::Unavailable:
            co_return fail(export_error(ExportCode::Unavailable));
    }
    co_return fail(export_error(ExportCode::Busy));
}

asio::awaitable<ExportResult<ExportReply>> export_exchange(NativeExportBroker& broker,
                                                           const ExportOperationRef& op,
                                                           ExportRequest request) {
    auto channel = broker.system_channel();
    if (!channel) {
        co_return fail(channel.error());
    }
    std::shared_ptr<SystemExportChannel> system = std::move(channel).value();
    const std::weak_ptr<NativeExportBroker> weak_broker = broker.weak_from_this();
    const std::weak_ptr<ExportOperation> weak_op = op;
    auto factory = export_call_factory<ExportCallOutcome>(
        [system, request = std::move(request)] { return system->start_export(request); });
    Delivery<ExportCallOutcome>::Fallback fallback = [weak_broker,
                                                      weak_op](ExportCallOutcome outcome) {
        late_export_reply(weak_broker, weak_op, std::move(outcome));
    };
    auto result = co_await run_export_call<ExportCallOutcome>(
        broker, op, k_export_exchange_limit, std::move(factory), std::move(fallback));
    if (const auto* failure = std::get_if<WaitFailure>(&result)) {
        co_return fail(export_error_for_wait_failure(*failure));
    }
    auto& outcome = std::get<ExportCallOutcome>(result);
    if (const auto* error = std::get_if<ExportError>(&outcome)) {
        co_return fail(*error);
    }
    co_return std::move(std::get<ExportReply>(outcome));
}

}  // namespace qb::core
