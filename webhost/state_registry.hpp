// Managed states: one value per type, registered once and never replaced or removed. Commands
// and plugins look a state up by its type and share it.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>

#include "base/result.hpp"

namespace qb::webhost {

std::string readable_type_name(const std::type_info& type);

class StateRegistry {
  public:
    // Fails, dropping `value`, when a value of type T is registered already.
    template <typename T>
    Result<void> manage(std::shared_ptr<T> value) {
        std::lock_guard lock(m_mutex);
        const std::type_index key(typeid(T));
        if (m_states.contains(key)) {
            return fail("state for type '" + readable_type_name(typeid(T))
                        + "' is already being managed");
        }
        m_states.emplace(key, std::shared_ptr<void>(std::move(value)));
        return {};
    }

    template <typename T>
    std::shared_ptr<T> get() const {
        std::lock_guard lock(m_mutex);
        const auto found = m_states.find(std::type_index(typeid(T)));
        if (found == m_states.end()) {
            return nullptr;
        }
        return std::static_pointer_cast<T>(found->second);
    }

    template <typename T>
    bool contains() const {
        std::lock_guard lock(m_mutex);
        return m_states.contains(std::type_index(typeid(T)));
    }

    std::size_t size() const {
        std::lock_guard lock(m_mutex);
        return m_states.size();
    }

  private:
    mutable std::mutex m_mutex;
    std::map<std::type_index, std::shared_ptr<void>> m_states;
};

}  // namespace qb::webhost
