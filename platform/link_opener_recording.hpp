// A link opener for tests: records every URL and opens nothing.
#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include "platform/link_opener.hpp"

namespace qb::platform {

class RecordingLinkOpener final : public LinkOpener {
  public:
    Result<void> open(const std::string& url) override {
        std::lock_guard lock(m_mutex);
        m_opened.push_back(url);
        if (m_failure) {
            return fail(*m_failure);
        }
        return {};
    }

    std::vector<std::string> opened() const {
        std::lock_guard lock(m_mutex);
        return m_opened;
    }

    // Every later open fails with `message` (after being recorded).
    void fail_with(std::string message) {
        std::lock_guard lock(m_mutex);
        m_failure = std::move(message);
    }

  private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_opened;
    std::optional<std::string> m_failure;
};

}  // namespace qb::platform
