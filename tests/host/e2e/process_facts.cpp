/*
 * Reads facts about processes from /proc for the benchmarks: a process's children, its resident
 * and proportional memory, and its CPU time. Every per-process lookup goes through stat_fields,
 * which splits a /proc/<pid>/stat line after the command name, so an unreadable or vanished
 * process yields empty fields, zeros or no match rather than an error.
 */
#include "process_facts.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

namespace tarvex::e2e {
namespace {

// The fields of /proc/<pid>/stat after the command name, from the state (field 3) on.
std::vector<std::string> stat_fields(int pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    // The last ')' is used because the command name itself may hold spaces or parentheses; the +2
    // skips ") ".
    const auto close = line.rfind(')');
    if (close == std::string::npos || close + 2 > line.size())
        return {};
    std::istringstream rest(line.substr(close + 2));
    return {std::istream_iterator<std::string>(rest), std::istream_iterator<std::string>()};
}

}  // namespace

std::vector<int> child_processes(int parent) {
    std::vector<int> children;
    DIR* proc = opendir("/proc");
    while (dirent* entry = proc ? readdir(proc) : nullptr) {
        const int pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        const auto fields = stat_fields(pid);
        // Index 1 is the parent pid (field 4), since index 0 is the state (field 3).
        if (fields.size() > 1 && std::atoi(fields[1].c_str()) == parent)
            children.push_back(pid);
    }
    if (proc)
        closedir(proc);
    return children;
}

std::pair<long, long> memory_of(int pid) {
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    long rss = 0, pss = 0;
    std::string key;
    std::getline(rollup, key);  // the address range line
    long value;
    std::string unit;
    // Lines read as "Rss: 1234 kB"; a missing file leaves both sizes 0.
    while (rollup >> key >> value >> unit) {
        if (key == "Rss:")
            rss = value;
        if (key == "Pss:")
            pss = value;
    }
    return {rss, pss};
}

double cpu_time_of(int pid) {
    // utime and stime are fields 14 and 15, in clock ticks.
    const auto fields = stat_fields(pid);
    if (fields.size() < 13)
        return 0;
    // Indices 11 and 12 are fields 14 and 15; 250 ticks at 100 per second give 2500 ms.
    const double ticks = std::atof(fields[11].c_str()) + std::atof(fields[12].c_str());
    return ticks * 1000.0 / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

}  // namespace tarvex::e2e
