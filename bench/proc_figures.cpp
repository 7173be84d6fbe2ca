/*
 * Reads /proc for the figures the benchmarks print. Process trees come from scanning every numeric
 * entry of /proc and reading each one's parent from its stat line. Memory comes from smaps_rollup
 * and smaps, and CPU time from stat's clock ticks and each thread's schedstat. For a set of
 * processes, memory adds each one's private pages and counts each shared mapping once, by file
 * name, at the most any of them holds. CpuMeter snapshots threads and ticks at construction; each
 * later figure reads /proc again, subtracts that snapshot and divides by the wall time since.
 */
#include "proc_figures.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace tarvex::bench {
namespace {

// atoi gives 0 for ".", ".." and names like "self", so only positive ids are kept; a folder that
// cannot be opened yields an empty list.
std::vector<int> numeric_entries(const std::string& folder) {
    std::vector<int> ids;
    DIR* dir = opendir(folder.c_str());
    while (dirent* entry = dir ? readdir(dir) : nullptr) {
        const int id = std::atoi(entry->d_name);
        if (id > 0)
            ids.push_back(id);
    }
    if (dir)
        closedir(dir);
    return ids;
}

// Gives 0 when the process is gone or its stat cannot be read.
int parent_of(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The name in parentheses may hold spaces: the fields start after the last ')'.
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    // close + 2 skips ") " to land on the state (field 3), read only to reach ppid (field 4): for
    // "42 (a b) S 1 ..." the last ')' is at index 7, so the text from index 9, "S 1 ...", gives
    // ppid 1.
    std::istringstream rest(line.substr(close + 2));
    char state;
    int ppid = 0;
    rest >> state >> ppid;
    return ppid;
}

std::string first_line(const std::string& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

// Run time in nanoseconds, and how many times the thread was put on a CPU.
std::pair<long long, long long> schedstat_of(const std::string& task_folder) {
    std::ifstream schedstat(task_folder + "/schedstat");
    long long ns = 0;
    long long waiting_ns = 0;
    long long runs = 0;
    // The file holds time on a CPU, time waiting in a run queue and the number of timeslices; the
    // wait is read only to reach the count, and a missing file leaves all three at 0.
    schedstat >> ns >> waiting_ns >> runs;
    return {ns, runs};
}

// User and system time of a whole process, threads that ended included, in clock ticks.
long long cpu_ticks(int pid) {
    const std::string line = first_line("/proc/" + std::to_string(pid) + "/stat");
    const auto close = line.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    // Fields 3 to 13 come before utime (14) and stime (15).
    for (int i = 3; i <= 13; ++i)
        rest >> field;
    rest >> utime >> stime;
    return utime + stime;
}

// Finds a thread of a snapshot by id, so a thread that appeared after the snapshot counts from
// zero.
const ThreadTime* started(const std::vector<ThreadTime>& threads, int tid) {
    for (const ThreadTime& thread : threads) {
        if (thread.tid == tid)
            return &thread;
    }
    return nullptr;  // started since
}

long long started_ns(const std::vector<ThreadTime>& threads, int tid) {
    const ThreadTime* thread = started(threads, tid);
    return thread ? thread->run_ns : 0;
}

}  // namespace

std::vector<int> child_processes(int parent) {
    std::vector<int> children;
    for (const int pid : numeric_entries("/proc")) {
        if (parent_of(pid) == parent)
            children.push_back(pid);
    }
    return children;
}

// A depth-first walk with an explicit stack, so the result is not ordered by depth; each parent
// taken off the stack costs one full scan of /proc through child_processes.
std::vector<int> descendant_processes(int root) {
    std::vector<int> found;
    std::vector<int> parents{root};
    while (!parents.empty()) {
        const int parent = parents.back();
        parents.pop_back();
        for (const int child : child_processes(parent)) {
            found.push_back(child);
            parents.push_back(child);
        }
    }
    return found;
}

// For example, 250 ticks at 100 ticks a second give 2500 ms.
double cpu_time_ms(int pid) {
    return static_cast<double>(cpu_ticks(pid)) * 1000.0 /
           static_cast<double>(::sysconf(_SC_CLK_TCK));
}

std::string process_name(int pid) {
    return first_line("/proc/" + std::to_string(pid) + "/comm");
}

Memory memory_of(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    Memory memory;
    std::string key;
    std::getline(rollup, key);  // the address range line
    long value;
    std::string unit;
    // Each line after the header reads as key, number and unit ("Rss: 1234 kB"); private memory
    // adds the clean and dirty parts.
    while (rollup >> key >> value >> unit) {
        if (key == "Rss:")
            memory.rss_kib = value;
        if (key == "Pss:")
            memory.pss_kib = value;
        if (key == "Private_Clean:" || key == "Private_Dirty:")
            memory.private_kib += value;
    }
    return memory;
}

// Mappings merge by file name, so all of one library's mappings add into one entry and all unnamed
// ones into "anon"; names without a slash, such as "[heap]", stay whole.
std::vector<MappingMemory> memory_by_mapping(int pid) {
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::map<std::string, MappingMemory> by_name;
    MappingMemory* mapping = nullptr;
    std::string line;
    while (std::getline(smaps, line)) {
        std::istringstream fields(line);
        std::string first;
        fields >> first;
        // Field lines end their first word with ':'; a mapping's own line starts with an address
        // range, which does not.
        if (first.back() != ':') {
            // A mapping's own line: address range, permissions, offset, device, inode, path.
            std::string skipped;
            for (int field = 0; field < 4; ++field)
                fields >> skipped;
            std::string path;
            std::getline(fields >> std::ws, path);
            const auto slash = path.rfind('/');
            const std::string name =
                path.empty() ? "anon" : path.substr(slash == std::string::npos ? 0 : slash + 1);
            // Pointers to std::map elements stay valid as other names are inserted, so the current
            // entry can be held across later headers.
            mapping = &by_name[name];
            mapping->name = name;
            continue;
        }
        long kib = 0;
        fields >> kib;
        if (!mapping)
            continue;
        if (first == "Pss:")
            mapping->pss_kib += kib;
        else if (first == "Shared_Clean:" || first == "Shared_Dirty:")
            mapping->shared_kib += kib;
        else if (first == "Private_Clean:" || first == "Private_Dirty:")
            mapping->private_kib += kib;
        // Dirty counts private and shared written pages; the shared part is also kept apart so
        // own_dirty_kib can count it once across processes.
        if (first == "Private_Dirty:" || first == "Shared_Dirty:")
            mapping->dirty_kib += kib;
        if (first == "Shared_Dirty:")
            mapping->shared_dirty_kib += kib;
    }
    std::vector<MappingMemory> sorted;
    for (auto& [name, memory] : by_name)
        sorted.push_back(std::move(memory));
    // Entries with equal PSS come out in no set order.
    std::sort(sorted.begin(), sorted.end(),
              [](const MappingMemory& a, const MappingMemory& b) { return a.pss_kib > b.pss_kib; });
    return sorted;
}

// Example: two processes with 100 KiB private each, both mapping one library with 300 and 200 KiB
// shared, give 100 + 100 + 300 = 500 KiB.
long own_pss_kib(const std::vector<int>& pids) {
    long kib = 0;
    std::map<std::string, long> shared;
    for (const int pid : pids) {
        kib += memory_of(pid).private_kib;
        for (const MappingMemory& mapping : memory_by_mapping(pid))
            shared[mapping.name] = std::max(shared[mapping.name], mapping.shared_kib);
    }
    for (const auto& [name, shared_kib] : shared)
        kib += shared_kib;
    return kib;
}

long own_dirty_kib(const std::vector<int>& pids) {
    long kib = 0;
    std::map<std::string, long> shared;
    for (const int pid : pids) {
        for (const MappingMemory& mapping : memory_by_mapping(pid)) {
            // Dirty minus shared dirty is the private written part, added for every process; the
            // shared part waits for the per-name maximum below.
            kib += mapping.dirty_kib - mapping.shared_dirty_kib;
            shared[mapping.name] = std::max(shared[mapping.name], mapping.shared_dirty_kib);
        }
    }
    for (const auto& [name, shared_kib] : shared)
        kib += shared_kib;
    return kib;
}

std::vector<ThreadTime> thread_times(int pid) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task/";
    std::vector<ThreadTime> times;
    // A thread that ends between the listing and the reads keeps an empty name and zero times.
    for (const int tid : numeric_entries(tasks)) {
        const std::string folder = tasks + std::to_string(tid);
        const auto [run_ns, runs] = schedstat_of(folder);
        times.push_back({tid, first_line(folder + "/comm"), run_ns, runs});
    }
    return times;
}

// start_ is set in the initializer list, before the body reads /proc, so the wall interval begins
// before the snapshots; starts_ keeps the order of pids, which the result vectors follow.
CpuMeter::CpuMeter(std::vector<int> pids) : start_(std::chrono::steady_clock::now()) {
    for (const int pid : pids)
        starts_.push_back({pid, thread_times(pid), cpu_ticks(pid)});
}

double CpuMeter::wall_ns() const {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start_)
        .count();
}

long long CpuMeter::used_ns(std::size_t index) const {
    const Start& start = starts_[index];
    long long threads_ns = 0;
    for (const ThreadTime& now : thread_times(start.pid))
        threads_ns += now.run_ns - started_ns(start.threads, now.tid);
    // With 100 ticks a second a tick is 10,000,000 ns; if the threads' times sum to 30 ms but
    // ticks rose by 5 because a thread that ended ran too, the ticks' 50 ms wins.
    static const long tick_ns = 1'000'000'000L / ::sysconf(_SC_CLK_TCK);
    return std::max(threads_ns, (cpu_ticks(start.pid) - start.ticks) * tick_ns);
}

std::vector<double> CpuMeter::percent_of_core() const {
    const double wall = wall_ns();
    std::vector<double> shares;
    for (std::size_t i = 0; i < starts_.size(); ++i)
        shares.push_back(100.0 * static_cast<double>(used_ns(i)) / wall);
    return shares;
}

std::vector<double> CpuMeter::wakes_per_second() const {
    const double wall = wall_ns();
    std::vector<double> rates;
    for (const Start& start : starts_) {
        long long runs = 0;
        for (const ThreadTime& now : thread_times(start.pid)) {
            const ThreadTime* before = started(start.threads, now.tid);
            runs += now.runs - (before ? before->runs : 0);
        }
        rates.push_back(1e9 * static_cast<double>(runs) / wall);
    }
    return rates;
}

// A pid not given at construction yields an empty list; threads sharing a name appear as separate
// entries.
std::vector<std::pair<std::string, double>> CpuMeter::thread_percent(int pid) const {
    const double wall = wall_ns();
    std::vector<std::pair<std::string, double>> shares;
    for (const Start& start : starts_) {
        if (start.pid != pid)
            continue;
        for (const ThreadTime& now : thread_times(pid)) {
            const long long used = now.run_ns - started_ns(start.threads, now.tid);
            shares.emplace_back(now.name, 100.0 * static_cast<double>(used) / wall);
        }
    }
    std::sort(shares.begin(), shares.end(),
              [](const auto& a, const auto& b) { return a.second > b.second; });
    return shares;
}

}  // namespace tarvex::bench
