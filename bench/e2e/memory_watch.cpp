/*
 * Samples the resident memory of a program and all its descendants every 50 ms on a thread that
 * starts in the constructor and is joined in the destructor. The thread keeps each pid's name,
 * peak and last reading under the mutex, where peaks() and lasts() read them. When any process
 * passes the limit, it kills the program and every descendant once.
 */
#include "memory_watch.h"

#include <signal.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include "proc_figures.h"

namespace tarvex::e2e {

using namespace std::chrono_literals;

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// thread_ is declared last, so every other member is set before run() starts.
MemoryWatch::MemoryWatch(int program, long stop_mib)
    : program_(program),
      stop_mib_(stop_mib),
      started_(std::chrono::steady_clock::now()),
      thread_([this] { run(); }) {}

MemoryWatch::~MemoryWatch() {
    done_ = true;
    // Waits for the pass in progress and its 50 ms sleep to finish.
    thread_.join();
}

std::pair<std::string, long> MemoryWatch::peaks() {
    std::lock_guard lock(mutex_);
    std::string text;
    long most = 0;
    for (const auto& [pid, peak] : peaks_) {
        text += (text.empty() ? "" : ", ") + peak.first + "[" + std::to_string(pid) + "] " +
                std::to_string(peak.second / 1024);
        // Integer division truncates: a peak of 1536 KiB counts as 1 MiB. With no readings, most
        // stays 0.
        most = std::max(most, peak.second / 1024);
    }
    return {text, most};
}

std::string MemoryWatch::lasts() {
    std::lock_guard lock(mutex_);
    std::string text;
    for (const auto& [pid, last] : lasts_) {
        // run() fills peaks_ for every pid it puts in lasts_, so this lookup finds the name
        // already stored.
        text += (text.empty() ? "" : ", ") + peaks_[pid].first + "[" + std::to_string(pid) + "] " +
                std::to_string(last / 1024);
    }
    return text;
}

void MemoryWatch::run() {
    while (!done_) {
        std::vector<int> pids = bench::descendant_processes(program_);
        pids.push_back(program_);
        for (const int pid : pids) {
            const long rss = bench::memory_of(pid).rss_kib;
            // A reading of 0 KiB records neither a peak nor a last reading.
            if (rss == 0)
                continue;
            std::lock_guard lock(mutex_);
            auto& peak = peaks_[pid];
            if (peak.first.empty())
                peak.first = bench::process_name(pid);
            peak.second = std::max(peak.second, rss);
            lasts_[pid] = rss;
            // Only the first crossing records the time and kills; later crossings are ignored.
            if (rss / 1024 > stop_mib_ && !stopped_) {
                stopped_after_ =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - started_)
                        .count();
                stopped_ = true;
                for (const int own : pids)
                    ::kill(own, SIGKILL);
            }
        }
        std::this_thread::sleep_for(50ms);
    }
}

std::string load_average() {
    std::ifstream file("/proc/loadavg");
    std::string one, five, fifteen;
    file >> one >> five >> fifteen;
    return one + " " + five + " " + fifteen;
}

}  // namespace tarvex::e2e
