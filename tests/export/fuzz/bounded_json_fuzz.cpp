// libFuzzer entry for the reader of the system side's share replies: any text, read as a reply
// with its bounds and then as each record, must be refused or read, never crash or hang.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/common/bounded_json.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto value = qb::core::read_json_text(text, {std::size_t{64} * 1024, 16});
    if (value) {
        static_cast<void>(qb::core::share_reply_within_bounds(*value));
        static_cast<void>(value->dump());
    }
    return 0;
}
