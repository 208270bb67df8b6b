// The JSON exchange with the Android system side: the pending wire request a lease holds, and
// the check of its reply. A reply is one JSON object of exactly seven keys; anything else is
// invalid, and nothing of an invalid reply is used. Whether the system side may already have
// started the job is recorded as soon as the reply's identity matches its request.
#pragma once

#include <asio/awaitable.hpp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "base/poisonable_mutex.hpp"
#include "core/common/native_mobile_wait.hpp"
#include "core/common/uuid.hpp"
#include "core/lan/lan_lease.hpp"

namespace qb::core {

// What the LAN broker keeps of a discovery's operation that a late wire reply can still reach.
struct LanOperationState {
    bool job_may_have_started = false;
};
using LanOperation = PoisonableMutex<LanOperationState>;

enum class WireStage : std::uint8_t { Begin, Prepare, Revalidate, Post, Document, Cancel };
std::string_view wire_stage_name(WireStage stage);

struct AndroidWireRequest {
    std::weak_ptr<LanOperation> operation;  // may be empty
    std::shared_ptr<LeaseFlags> flags;      // the lease's
    WireStage stage = WireStage::Begin;
    UuidBytes operation_id{};
    UuidBytes generation{};
    UuidBytes ticket{};
};

// The request as the system side receives it.
NativeRecord wire_request_record(const AndroidWireRequest& request);

// Canonical text of a version-4 UUID with the variant bits 10.
bool is_wire_uuid(std::string_view text);

// The largest legal reply: a "document" payload's Base64 of 12 MiB, plus room for the other
// keys, 64 headers of 8 KiB written with every character escaped, and white space. A raw reply
// above it is refused before it is parsed.
inline constexpr std::size_t k_max_wire_document_bytes = 12'582'912;
inline constexpr std::size_t k_max_wire_reply_bytes =
    (k_max_wire_document_bytes + 2) / 3 * 4 + 65'536;

struct WireReplyCheck {
    bool identity_matches = false;  // version, key, ticket, stage and the started flag
    bool job_may_have_started = false;
    bool valid = false;  // every rule of the reply holds
};

WireReplyCheck check_android_wire_reply(std::string_view raw, const AndroidWireRequest& request);

// Checks a wire call's outcome (in time or late) and records a started job: on the operation
// while it exists (under its lock), otherwise on the lease's flags. Nothing else of the reply
// is used.
WireReplyCheck handle_android_wire_outcome(const WireOutcome& outcome,
                                           const AndroidWireRequest& request);

// The waiting half of the wire exchange, run detached.
asio::awaitable<void> exchange_android_wire(MobileWait<WireOutcome> wait,
                                            AndroidWireRequest request);

}  // namespace qb::core
