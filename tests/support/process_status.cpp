// process_status.cpp: reads a process's sizes from /proc/PID/status and the shared memory
// segments from /proc/sysvipc/shm.
#include "process_status.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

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

int shared_segments_made_by(pid_t creator)
{
    std::ifstream table("/proc/sysvipc/shm");
    std::string line;
    // The first line names the columns: key, shmid, perms, size, cpid, ...
    std::getline(table, line);
    int count = 0;
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        long key, id, perms, size;
        pid_t cpid = 0;
        if (fields >> key >> id >> perms >> size >> cpid && cpid == creator)
            count++;
    }
    return count;
}
