// A mutex around a value that remembers whether a holder left by an exception. The value may be
// half-changed at that point, so every later lock() refuses it until restart; the few paths that
// only clean up may still take it with lock_even_if_poisoned().
#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace qb {

template <typename T>
class PoisonableMutex {
  public:
    class Guard {
      public:
        Guard(Guard&& other) noexcept
            : m_owner(std::exchange(other.m_owner, nullptr)),
              m_lock(std::move(other.m_lock)),
              m_exceptions(other.m_exceptions) {}
        Guard& operator=(Guard&&) = delete;
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;
        ~Guard() {
            if (m_owner != nullptr && std::uncaught_exceptions() > m_exceptions) {
                m_owner->m_poisoned.store(true);
            }
        }

        T& operator*() const { return m_owner->m_value; }
        T* operator->() const { return &m_owner->m_value; }

      private:
        friend class PoisonableMutex;
        explicit Guard(PoisonableMutex& owner)
            : m_owner(&owner), m_lock(owner.m_mutex), m_exceptions(std::uncaught_exceptions()) {}
        Guard(PoisonableMutex& owner, std::try_to_lock_t /*tag*/)
            : m_owner(&owner),
              m_lock(owner.m_mutex, std::try_to_lock),
              m_exceptions(std::uncaught_exceptions()) {
            if (!m_lock.owns_lock()) {
                m_owner = nullptr;
            }
        }

        PoisonableMutex* m_owner;
        std::unique_lock<std::mutex> m_lock;
        int m_exceptions;
    };

    template <typename... Args>
    explicit PoisonableMutex(Args&&... args) : m_value(std::forward<Args>(args)...) {}
    PoisonableMutex(const PoisonableMutex&) = delete;
    PoisonableMutex& operator=(const PoisonableMutex&) = delete;

    // Waits for the lock; nothing when it is poisoned.
    std::optional<Guard> lock() {
        Guard guard(*this);
        if (m_poisoned.load()) {
            return std::nullopt;
        }
        return std::optional<Guard>(std::move(guard));
    }

    Guard lock_even_if_poisoned() { return Guard(*this); }

    enum class Refusal : std::uint8_t { Held, Poisoned };
    // One attempt that never waits: the guard, or why there is none.
    std::variant<Guard, Refusal> try_lock() {
        Guard guard(*this, std::try_to_lock);
        if (guard.m_owner == nullptr) {
            return Refusal::Held;
        }
        if (m_poisoned.load()) {
            return Refusal::Poisoned;
        }
        return std::variant<Guard, Refusal>(std::in_place_index<0>, std::move(guard));
    }

    bool poisoned() const { return m_poisoned.load(); }

  private:
    std::mutex m_mutex;
    std::atomic<bool> m_poisoned{false};
    T m_value;
};

}  // namespace qb
