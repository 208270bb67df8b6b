// The HTTP bridge's open requests and bodies, each under an id of its own. Ids are issued and
// slots taken on any thread (the main thread refuses a request when the table is full); the
// entries themselves belong to the engine's thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>

namespace qb::webhost {

template <typename Entry>
class ResourceTable {
  public:
    explicit ResourceTable(std::size_t limit) : m_limit(limit) {}

    // Any thread. Takes a slot for a new entry; false when every slot is taken.
    bool reserve() {
        if (m_open.fetch_add(1) >= m_limit) {
            m_open.fetch_sub(1);
            return false;
        }
        return true;
    }
    std::uint64_t issue_id() { return m_next_id.fetch_add(1); }
    std::size_t open() const { return m_open.load(); }

    // Engine thread. `add` fills a slot taken by `reserve`; `remove` frees it.
    Entry& add(std::uint64_t id, std::unique_ptr<Entry> entry) {
        return *(m_entries[id] = std::move(entry));
    }
    Entry* find(std::uint64_t id) const {
        const auto found = m_entries.find(id);
        return found == m_entries.end() ? nullptr : found->second.get();
    }
    // The same entry from now on under `to`.
    void rename(std::uint64_t from, std::uint64_t to) {
        auto node = m_entries.extract(from);
        node.key() = to;
        m_entries.insert(std::move(node));
    }
    void remove(std::uint64_t id) {
        if (m_entries.erase(id) != 0) {
            m_open.fetch_sub(1);
        }
    }
    template <typename F>
    void for_each(F&& visit) const {
        for (const auto& [id, entry] : m_entries) {
            visit(*entry);
        }
    }
    // Calls `last_words` on every entry, then empties the table.
    template <typename F>
    void clear(F&& last_words) {
        for (auto& [id, entry] : m_entries) {
            last_words(*entry);
        }
        m_open.fetch_sub(m_entries.size());
        m_entries.clear();
    }

  private:
    std::size_t m_limit;
    std::map<std::uint64_t, std::unique_ptr<Entry>> m_entries;
    std::atomic<std::uint64_t> m_next_id{1};
    std::atomic<std::size_t> m_open{0};
};

}  // namespace qb::webhost
