// The private folder where this instance of the program fetches its downloads before they are
// stored: one folder per running instance, beside a lock file of the same name that the instance
// holds (flock) for as long as it runs. A later start can thus tell what a crashed instance left
// from what a running one is still writing.
#pragma once

#include <string>

#include "base/result.hpp"
#include "platform/unique_fd.hpp"

namespace qb::platform {

class DownloadStaging {
  public:
    DownloadStaging(std::string folder, UniqueFd lock)
        : m_folder(std::move(folder)), m_lock(std::move(lock)) {}
    // Each download stages in a folder of its own inside this one.
    const std::string& folder() const { return m_folder; }

  private:
    std::string m_folder;
    UniqueFd m_lock;  // held until the instance ends
};

// Removes from `root` every entry that no running instance holds, then claims a new folder there.
Result<DownloadStaging> claim_download_staging(const std::string& root);

}  // namespace qb::platform
