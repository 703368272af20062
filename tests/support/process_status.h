// process_status.h: sizes of a running process, and what it made of the system's memory, as Linux
// reports them in /proc.
#ifndef TARVOLIN_PROCESS_STATUS_H
#define TARVOLIN_PROCESS_STATUS_H

#include <sys/types.h>

#include <string>

// A size from a running process's /proc status, such as "VmRSS" (resident now), "VmHWM" (the
// peak resident size) or "VmSize" (the address space mapped); 0 when it cannot be read.
long status_kib(pid_t pid, const std::string &field);

// How many System V shared memory segments that the process `creator` made are on the machine
// (or in its IPC namespace), whether or not that process still runs.
int shared_segments_made_by(pid_t creator);

#endif
