// An answer body between libcurl and the page: what has arrived and not yet been read, kept as
// the pieces that later reads answer, so that each byte is copied once, from curl's buffer into
// the piece that goes to the page as it is. Bounded twice: each body holds at most its own limit,
// and all open bodies together at most one shared budget; past either the transfer is paused
// until the page reads on.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "base/secure.hpp"

namespace qb::webhost {

// The read-ahead that every open body of one bridge holds together. Changed on the engine's
// thread only; `used` may be read anywhere.
class ReadAheadBudget {
  public:
    // `on_change` (if any) hears the new total on every change, on the engine's thread.
    explicit ReadAheadBudget(std::size_t limit, std::function<void(std::size_t)> on_change = {})
        : m_limit(limit), m_on_change(std::move(on_change)) {}
    ReadAheadBudget(const ReadAheadBudget&) = delete;
    ReadAheadBudget& operator=(const ReadAheadBudget&) = delete;

    bool spent() const { return m_used.load(std::memory_order_relaxed) >= m_limit; }
    std::size_t used() const { return m_used.load(std::memory_order_relaxed); }
    void add(std::size_t bytes) { changed(m_used.fetch_add(bytes) + bytes); }
    void release(std::size_t bytes) { changed(m_used.fetch_sub(bytes) - bytes); }

  private:
    void changed(std::size_t now) const {
        if (m_on_change) {
            m_on_change(now);
        }
    }

    std::size_t m_limit;
    std::atomic<std::size_t> m_used{0};
    std::function<void(std::size_t)> m_on_change;
};

// The storage of large pieces, used again once the page has had its copy: otherwise every read
// of a large body maps fresh pages, faults them in, wipes them and unmaps them again. Holds at
// most `limit` bytes of storage; what a piece held is wiped before its storage is used again,
// and when the pool goes. Any thread.
class PiecePool {
  public:
    // Pieces smaller than this come from the heap and go back to it.
    static constexpr std::size_t k_smallest = std::size_t{256} * 1024;

    explicit PiecePool(std::size_t limit) : m_limit(limit) {}
    PiecePool(const PiecePool&) = delete;
    PiecePool& operator=(const PiecePool&) = delete;

    // Empty, with room for at least `capacity` bytes.
    SecureBytes get(std::size_t capacity);
    // Keeps the storage of a piece that is done with, while the pool has room.
    void put(SecureBytes piece);
    std::size_t held() const;

  private:
    mutable std::mutex m_mutex;
    std::vector<SecureBytes> m_free;  // still holding what they held, wiped when taken
    std::size_t m_held = 0;
    std::size_t m_limit;
};

class BodyBuffer {
  public:
    // Pieces of at most `piece_limit` bytes, their storage from `pool`; full from `limit` bytes
    // on. What it holds counts against `budget` until it is read or the buffer goes.
    BodyBuffer(std::size_t piece_limit, std::size_t limit, ReadAheadBudget& budget,
               PiecePool& pool);
    ~BodyBuffer();
    BodyBuffer(const BodyBuffer&) = delete;
    BodyBuffer& operator=(const BodyBuffer&) = delete;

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
    ReadAheadBudget& m_budget;
    PiecePool& m_pool;
    std::deque<SecureBytes> m_pieces;  // every one but the last is full
    std::size_t m_buffered = 0;
    std::optional<std::uint64_t> m_remaining;
};

}  // namespace qb::webhost
