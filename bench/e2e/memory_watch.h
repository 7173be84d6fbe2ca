#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace tarvex::e2e {

// What the benchmarks that watch the program through a load hold it to: every answer of
// the main window within a second, every process under 600 MB.
constexpr double kAnswerTargetMs = 1000;
constexpr long kResidentTargetMib = 600;

// Milliseconds from `start` to now.
double ms_since(std::chrono::steady_clock::time_point start);

// The resident memory of a program and every process below it, at its highest since the
// watch began, sampled every 50 ms on a thread of its own (the program's answers may take
// seconds). A process past `stop_mib` is ended with the program: the machine is shared.
class MemoryWatch {
  public:
    MemoryWatch(int program, long stop_mib);
    ~MemoryWatch();
    MemoryWatch(const MemoryWatch&) = delete;
    MemoryWatch& operator=(const MemoryWatch&) = delete;

    bool stopped() const { return stopped_; }
    // Seconds from the start of the watch to the stop.
    double stopped_after() const { return stopped_after_; }

    // "name[pid] MiB" of each process, and the largest.
    std::pair<std::string, long> peaks();
    // "name[pid] MiB" of each process at the last reading: what it holds at rest.
    std::string lasts();

  private:
    void run();

    int program_;
    long stop_mib_;
    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> done_ = false;
    std::atomic<bool> stopped_ = false;
    std::atomic<double> stopped_after_ = 0;
    std::mutex mutex_;
    std::map<int, std::pair<std::string, long>> peaks_;
    std::map<int, long> lasts_;
    std::thread thread_;
};

// The machine's load averages over 1, 5 and 15 minutes, as /proc/loadavg gives them.
std::string load_average();

}  // namespace tarvex::e2e
