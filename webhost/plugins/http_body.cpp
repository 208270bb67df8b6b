/*
 * Collects arriving body bytes in a queue of pieces and reuses the storage of large ones. append
 * fills the last piece and opens another when it is full, while take removes the oldest; both keep
 * the buffer's own count and the shared budget in step. Storage comes from the pool and is offered
 * back when a piece is outgrown or the buffer goes. The pool guards its list with a mutex, since
 * pieces may come back on any thread.
 */
#include "webhost/plugins/http_body.hpp"

#include <algorithm>

namespace qb::webhost {
namespace {

// A body of unknown length starts small (most answers are short) and grows.
constexpr std::size_t k_unknown_length_start = std::size_t{64} * 1024;

}  // namespace

SecureBytes PiecePool::get(std::size_t capacity) {
    SecureBytes piece;
    if (capacity >= k_smallest) {
        std::lock_guard lock(m_mutex);
        // The smallest that is large enough, so that large storage stays for large pieces.
        auto best = m_free.end();
        for (auto it = m_free.begin(); it != m_free.end(); ++it) {
            if (it->capacity() >= capacity
                && (best == m_free.end() || it->capacity() < best->capacity())) {
                best = it;
            }
        }
        if (best != m_free.end()) {
            piece = std::move(*best);
            m_free.erase(best);
            m_held -= piece.capacity();
        }
    }
    if (piece.capacity() > 0) {
        // A pooled piece keeps its size, so size() still spans what it held; clearing it first
        // would leave wipe nothing to cover.
        wipe(piece.data(), piece.size());
        piece.clear();
    } else {
        piece.reserve(capacity);
    }
    return piece;
}

void PiecePool::put(SecureBytes piece) {
    if (piece.capacity() < k_smallest) {
        return;
    }
    std::lock_guard lock(m_mutex);
    if (m_held + piece.capacity() > m_limit) {
        return;  // the allocator wipes it as it frees it
    }
    m_held += piece.capacity();
    m_free.push_back(std::move(piece));
}

std::size_t PiecePool::held() const {
    std::lock_guard lock(m_mutex);
    return m_held;
}

BodyBuffer::BodyBuffer(std::size_t piece_limit, std::size_t limit, ReadAheadBudget& budget,
                       PiecePool& pool)
    : m_piece_limit(std::max<std::size_t>(piece_limit, 1)),
      m_limit(limit),
      m_budget(budget),
      m_pool(pool) {}

BodyBuffer::~BodyBuffer() {
    // Bytes that were never read still count against the shared budget; without this, other bodies
    // could stay paused for them.
    m_budget.release(m_buffered);
    for (SecureBytes& piece : m_pieces) {
        m_pool.put(std::move(piece));
    }
}

std::size_t BodyBuffer::first_capacity() const {
    const std::uint64_t guess = m_remaining.value_or(k_unknown_length_start);
    // With a piece limit of 1000 and 2500 bytes expected, successive pieces start at 1000, 1000
    // and 500, because append lowers the remainder as it goes.
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(std::max<std::uint64_t>(guess, 1), m_piece_limit));
}

void BodyBuffer::append(const char* data, std::size_t size) {
    const auto* bytes = reinterpret_cast<const std::byte*>(data);
    while (size > 0) {
        if (m_pieces.empty() || m_pieces.back().size() == m_piece_limit) {
            m_pieces.push_back(m_pool.get(first_capacity() + 1));
        }
        SecureBytes& piece = m_pieces.back();
        const std::size_t take = std::min(size, m_piece_limit - piece.size());
        // Room for the end flag too, so that handing the piece over never moves it.
        const std::size_t needed = piece.size() + take + 1;
        if (needed > piece.capacity()) {
            // Doubling keeps the copying rare: for an unknown length and a large limit, small
            // arrivals ask for 65537, then 131074, then 262148 bytes, up to the limit plus one.
            SecureBytes grown =
                m_pool.get(std::min(std::max(needed, 2 * piece.capacity()), m_piece_limit + 1));
            grown.insert(grown.end(), piece.begin(), piece.end());
            m_pool.put(std::move(piece));
            piece = std::move(grown);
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
    // Added after the counts are lowered, so the flag is never part of the budget.
    piece.push_back(std::byte{0});
    return piece;
}

}  // namespace qb::webhost
