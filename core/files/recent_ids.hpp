// The file broker's ring of recently begun operation ids: an id stays blocked until 128 later
// operations have begun, so that a page cannot replay an old operation's id.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace qb::core {

class RecentIds {
  public:
    static constexpr std::size_t k_capacity = 128;

    bool contains(std::string_view id) const {
        return std::find(m_ids.begin(), m_ids.end(), id) != m_ids.end();
    }
    void add(std::string id) {
        m_ids.push_back(std::move(id));
        if (m_ids.size() > k_capacity) {
            m_ids.pop_front();
        }
    }
    std::size_t size() const { return m_ids.size(); }
    bool empty() const { return m_ids.empty(); }

  private:
    std::deque<std::string> m_ids;
};

}  // namespace qb::core
