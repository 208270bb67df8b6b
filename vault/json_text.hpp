// Compact JSON written straight into a wiped buffer, for records that hold secrets. The buffer
// is reserved up front by the caller so that writing never moves the text.
#pragma once

#include <cstdint>
#include <string_view>

#include "base/secure.hpp"

namespace qb::vault {

class JsonText {
  public:
    explicit JsonText(std::size_t reserve) { m_bytes.reserve(reserve); }

    void raw(std::string_view text);
    // A JSON string with the standard escaping; other characters, non-ASCII included, as they
    // are.
    void string(std::string_view text);
    void number(std::uint64_t value);

    std::size_t size() const { return m_bytes.size(); }
    SecureBytes take() && { return std::move(m_bytes); }

  private:
    void put(char c) { m_bytes.push_back(static_cast<std::byte>(c)); }

    SecureBytes m_bytes;
};

}  // namespace qb::vault
