// An answer body between libcurl and the page: what has arrived and not yet been read, kept as
// the pieces that later reads answer, so that each byte is copied once, from curl's buffer into
// the piece that goes to the page as it is. Bounded: once full, the transfer is paused until the
// page reads on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "base/secure.hpp"

namespace qb::webhost {

class BodyBuffer {
  public:
    // Pieces of at most `piece_limit` bytes; full from `limit` bytes on.
    BodyBuffer(std::size_t piece_limit, std::size_t limit);

    // The body's length when the head tells it, so that pieces are allocated at their size.
    void expect(std::optional<std::uint64_t> length) { m_remaining = length; }
    std::size_t buffered() const { return m_buffered; }
    bool full() const { return m_buffered >= m_limit; }
    void append(const char* data, std::size_t size);
    // The oldest piece followed by the end flag 0; only when something is buffered.
    SecureBytes take();

  private:
    std::size_t first_capacity() const;

    std::size_t m_piece_limit;
    std::size_t m_limit;
    std::deque<SecureBytes> m_pieces;  // every one but the last is full
    std::size_t m_buffered = 0;
    std::optional<std::uint64_t> m_remaining;
};

}  // namespace qb::webhost
