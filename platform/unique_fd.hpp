// Owns one file descriptor; it is closed with the wrapper.
#pragma once

#include <unistd.h>

#include <utility>

namespace qb::platform {

// Move-only, so two wrappers never share a descriptor through copying. Any negative value means
// nothing is held, while 0 is a valid descriptor.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int adopted) : m_fd(adopted) {}
    ~UniqueFd() { reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    // The source is left at -1, so its destructor closes nothing.
    UniqueFd(UniqueFd&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        // Without this test, a self-move would close the descriptor it should keep.
        if (this != &other) {
            reset();
            m_fd = std::exchange(other.m_fd, -1);
        }
        return *this;
    }

    int get() const { return m_fd; }
    explicit operator bool() const { return m_fd >= 0; }
    void reset() {
        if (m_fd >= 0) {
            ::close(m_fd);
            m_fd = -1;
        }
    }

  private:
    int m_fd = -1;
};

}  // namespace qb::platform
