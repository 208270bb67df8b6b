/*
 * Asks the system side whether an export can start and turns its numeric answer into success or an
 * error. Begin awaits this before it reserves, so an unavailable system side ends the operation
 * early. Wait failures, call errors and invalid answers stay distinct.
 */
#include "core/native_export_exchange.hpp"

namespace qb::core {

asio::awaitable<ExportResult<void>> query_export_availability(const ExportBroker& broker,
                                                              const ExportOperationRef& op) {
    auto channel = system_channel(*broker);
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
    // The state is read only when the answer marks itself as valid.
    if (answer.valid != 1) {
        co_return fail(export_error(ExportCode::InvalidResponse));
    }
    // Only state 3 lets the export go on. States without a case of their own, such as 1 or 2,
    // count as Busy.
    switch (answer.state) {
        case 3:
            co_return ExportResult<void>();
        case 0:
            co_return fail(export_error(ExportCode::Unsupported));
        case 4:
            co_return fail(export_error(ExportCode::Unavailable));
        default:
            co_return fail(export_error(ExportCode::Busy));
    }
}

}  // namespace qb::core
