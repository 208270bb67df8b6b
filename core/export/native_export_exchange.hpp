// One call through the system channel for an export or share operation, by the wait-for-delivery
// machinery: slot 0, a deadline no later than the operation's own, and the operation still
// current as the liveness test. No broker lock is held while it waits.
//
// Every coroutine call here and in the commands takes named values only: this compiler destroys
// a temporary of a full expression that holds a co_await twice (a captured reference count, say,
// is released once too often).
#pragma once

#include <asio/this_coro.hpp>
#include <chrono>
#include <variant>

#include "core/common/native_mobile_wait.hpp"
#include "core/export/native_export.hpp"

namespace qb::core {

template <typename Outcome>
using ExportCallFactory = NativeCallFactory<Outcome>;

template <typename Outcome, typename Start>
ExportCallFactory<Outcome> export_call_factory(Start start) {
    return std::make_shared<const std::function<std::optional<asio::awaitable<Outcome>>()>>(
        std::move(start));
}

template <typename Outcome>
asio::awaitable<std::variant<Outcome, WaitFailure>> run_export_call(
    NativeExportBroker& broker, const ExportOperationRef& op, std::chrono::nanoseconds limit,
    ExportCallFactory<Outcome> factory, typename Delivery<Outcome>::Fallback fallback) {
    NativeDeliveryPlan<Outcome> plan{broker.wait_deadline(broker.exchange_deadline(*op, limit)),
                                     broker.slots,
                                     NativeCallSlots::Slot::Exchange,
                                     broker.liveness(op),
                                     std::move(factory),
                                     std::move(fallback)};
    const auto executor = co_await asio::this_coro::executor;
    auto started = start_native_delivery(executor, std::move(plan));
    if (const auto* failure = std::get_if<WaitFailure>(&started)) {
        co_return *failure;
    }
    auto wait = std::move(std::get<MobileWait<Outcome>>(started));
    auto result = co_await wait_for_delivery(std::move(wait));
    co_return result;
}

// The availability query of export and share begin (3 s at most): ready, or the error that the
// answer or the wait gives.
asio::awaitable<ExportResult<void>> query_export_availability(NativeExportBroker& broker,
                                                              const ExportOperationRef& op);

// One export exchange: the reply, or the error (the system side's own, or the wait's). A reply
// that nobody took still records a reservation's key, so that the retire can name it.
asio::awaitable<ExportResult<ExportReply>> export_exchange(NativeExportBroker& broker,
                                                           const ExportOperationRef& op,
                                                           ExportRequest request);

}  // namespace qb::core
