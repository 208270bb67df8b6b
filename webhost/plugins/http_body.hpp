// An answer body between libcurl and the page: what has arrived and not yet been read, bounded
// so that a page that reads slowly pauses the transfer instead of growing the buffer.
#pragma once

#include <cstddef>

#include "base/secure.hpp"

namespace qb::webhost {

class BodyBuffer {
  public:
    // Pieces of at most `piece_limit` bytes; full from `limit` bytes on.
    BodyBuffer(std::size_t piece_limit, std::size_t limit);

    std::size_t buffered() const { return m_bytes.size() - m_offset; }
    bool full() const { return buffered() >= m_limit; }
    void append(const char* data, std::size_t size);
    // The next piece followed by the end flag 0; only when something is buffered.
    SecureBytes take();

  private:
    std::size_t m_piece_limit;
    std::size_t m_limit;
    SecureBytes m_bytes;
    std::size_t m_offset = 0;
};

}  // namespace qb::webhost
