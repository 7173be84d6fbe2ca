#pragma once

#include <utility>
#include <vector>

namespace tarvex::e2e {

// What /proc tells about the program's processes, for the benchmarks.

// The processes whose parent is `parent` (the program's web processes).
std::vector<int> child_processes(int parent);

// Resident and proportional set sizes in KiB.
std::pair<long, long> memory_of(int pid);

// User and system CPU time the process has used, in milliseconds.
double cpu_time_of(int pid);

}  // namespace tarvex::e2e
