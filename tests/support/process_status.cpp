// process_status.cpp: reads a process's sizes from /proc/PID/status.
#include "process_status.h"

#include <cstdlib>
#include <fstream>

long status_kib(pid_t pid, const std::string &field)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    const std::string prefix = field + ":";
    for (std::string line; std::getline(status, line);) {
        if (line.compare(0, prefix.size(), prefix) == 0)
            return std::atol(line.c_str() + prefix.size());
    }
    return 0;
}
