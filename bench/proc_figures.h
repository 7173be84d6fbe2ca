#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace tarvex::bench {

// What /proc says about processes: the figures the benchmarks print.

// The direct children of a process.
std::vector<int> child_processes(int parent);
// Every process below `root` (children, their children, ...), not `root` itself.
std::vector<int> descendant_processes(int root);
// The short name of a process or thread (its `comm`), empty when it is gone.
std::string process_name(int pid);

// Resident, proportional and private set sizes in KiB; 0 for a process that is gone.
// Private memory is shared with no other process, so it does not depend on what else
// runs on the machine.
struct Memory {
    long rss_kib = 0;
    long pss_kib = 0;
    long private_kib = 0;
};
Memory memory_of(int pid);

// Where a process's memory lies, by mapping: a library's file name, "[heap]", "anon" for
// unnamed memory, ...; largest PSS first.
struct MappingMemory {
    std::string name;
    long pss_kib = 0;
    long shared_kib = 0;  // resident and shared with some other process
    long private_kib = 0;
    long dirty_kib = 0;         // written to: private and shared
    long shared_dirty_kib = 0;  // of that, shared with some other process
};
std::vector<MappingMemory> memory_by_mapping(int pid);

// The PSS a set of processes would have if nothing else ran: their private memory plus
// each shared mapping once (the most any of them holds of it). Unlike PSS it does not
// fall when other programs load the same libraries. In KiB.
long own_pss_kib(const std::vector<int>& pids);
// The same of the pages written to (the heaps, the script heap, drawing buffers), leaving
// out the libraries' clean pages, which come and go with what else runs on the machine:
// memory that a leak grows. In KiB.
long own_dirty_kib(const std::vector<int>& pids);

// User and system CPU time the process has used, threads that ended included, in
// milliseconds.
double cpu_time_ms(int pid);

// Time every thread of a process has run on a CPU, by thread: ids, names and
// nanoseconds from the scheduler's statistics (finer than the clock ticks of `stat`),
// and how many times it was put on a CPU.
struct ThreadTime {
    int tid = 0;
    std::string name;
    long long run_ns = 0;
    long long runs = 0;
};
std::vector<ThreadTime> thread_times(int pid);

// CPU time of a set of processes over a wall-clock interval, as a share of one core.
class CpuMeter {
  public:
    explicit CpuMeter(std::vector<int> pids);
    // Percent of one core each process used since construction, in the order given.
    std::vector<double> percent_of_core() const;
    // How often each process's threads were put on a CPU since construction, per
    // second, threads that ended meanwhile left out. Unlike the CPU time it hardly
    // depends on how busy the machine is: what a program costs at rest is mostly the
    // wake-ups.
    std::vector<double> wakes_per_second() const;
    // The same per thread of one of the processes, busiest first.
    std::vector<std::pair<std::string, double>> thread_percent(int pid) const;

  private:
    // Run time since construction: the threads' scheduler times (threads that ended
    // meanwhile are lost to them) or the process's clock ticks, whichever is larger.
    long long used_ns(std::size_t index) const;
    double wall_ns() const;

    struct Start {
        int pid;
        std::vector<ThreadTime> threads;
        long long ticks;
    };
    std::vector<Start> starts_;
    std::chrono::steady_clock::time_point start_;
};

}  // namespace tarvex::bench
