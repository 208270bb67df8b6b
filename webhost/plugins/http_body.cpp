#include "webhost/plugins/http_body.hpp"

#include <algorithm>

namespace qb::webhost {

BodyBuffer::BodyBuffer(std::size_t piece_limit, std::size_t limit)
    : m_piece_limit(piece_limit), m_limit(limit) {}

void BodyBuffer::append(const char* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    m_bytes.insert(m_bytes.end(), bytes, bytes + size);
}

SecureBytes BodyBuffer::take() {
    const std::size_t size = std::min(buffered(), m_piece_limit);
    SecureBytes piece(size + 1);
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(m_offset), size, piece.begin());
    piece[size] = std::byte{0};
    m_offset += size;
    if (m_offset == m_bytes.size()) {
        m_bytes.clear();
        m_offset = 0;
    } else if (m_offset >= m_limit) {
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_offset));
        m_offset = 0;
    }
    return piece;
}

}  // namespace qb::webhost
