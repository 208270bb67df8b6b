#include "webhost/plugins/http_body.hpp"

#include <algorithm>

namespace qb::webhost {
namespace {

// A body of unknown length starts small (most answers are short) and grows.
constexpr std::size_t k_unknown_length_start = std::size_t{64} * 1024;

}  // namespace

BodyBuffer::BodyBuffer(std::size_t piece_limit, std::size_t limit, ReadAheadBudget& budget)
    : m_piece_limit(std::max<std::size_t>(piece_limit, 1)), m_limit(limit), m_budget(budget) {}

BodyBuffer::~BodyBuffer() {
    m_budget.release(m_buffered);
}

std::size_t BodyBuffer::first_capacity() const {
    const std::uint64_t guess = m_remaining.value_or(k_unknown_length_start);
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(guess, 1), m_piece_limit));
}

void BodyBuffer::append(const char* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    while (size > 0) {
        if (m_pieces.empty() || m_pieces.back().size() == m_piece_limit) {
            m_pieces.emplace_back().reserve(first_capacity() + 1);
        }
        SecureBytes& piece = m_pieces.back();
        const std::size_t take = std::min(size, m_piece_limit - piece.size());
        // Room for the end flag too, so that handing the piece over never moves it.
        const std::size_t needed = piece.size() + take + 1;
        if (needed > piece.capacity()) {
            piece.reserve(std::min(std::max(needed, 2 * piece.capacity()), m_piece_limit + 1));
        }
        piece.insert(piece.end(), bytes, bytes + take);
        bytes += take;
        size -= take;
        m_buffered += take;
        m_budget.add(take);
        if (m_remaining) {
            *m_remaining -= std::min<std::uint64_t>(*m_remaining, take);
        }
    }
}

SecureBytes BodyBuffer::take() {
    SecureBytes piece = std::move(m_pieces.front());
    m_pieces.pop_front();
    m_buffered -= piece.size();
    m_budget.release(piece.size());
    piece.push_back(std::byte{0});
    return piece;
}

}  // namespace qb::webhost
