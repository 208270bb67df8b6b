// The peak proportional set size of this process while a piece of work runs, sampled from
// /proc/self/smaps_rollup by a thread of its own every half millisecond.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <string>
#include <thread>

namespace bench {

inline std::uint64_t pss_bytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string line;
    while (std::getline(rollup, line)) {
        if (line.starts_with("Pss:")) {
            return std::stoull(line.substr(4)) * 1024U;
        }
    }
    return 0;
}

class PeakPss {
  public:
    PeakPss() : m_peak(pss_bytes()), m_sampler([this] { sample(); }) {}
    ~PeakPss() { stop(); }
    PeakPss(const PeakPss&) = delete;
    PeakPss& operator=(const PeakPss&) = delete;

    std::uint64_t stop() {
        if (m_sampler.joinable()) {
            m_running.store(false);
            m_sampler.join();
            record(pss_bytes());
        }
        return m_peak.load();
    }

  private:
    void sample() {
        while (m_running.load()) {
            record(pss_bytes());
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    }
    void record(std::uint64_t value) {
        std::uint64_t seen = m_peak.load();
        while (value > seen && !m_peak.compare_exchange_weak(seen, value)) {
        }
    }

    std::atomic<std::uint64_t> m_peak;
    std::atomic<bool> m_running{true};
    std::thread m_sampler;
};

}  // namespace bench
