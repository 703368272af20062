// process_status.h: sizes of a running process, as Linux reports them in /proc.
#ifndef TARVOLIN_PROCESS_STATUS_H
#define TARVOLIN_PROCESS_STATUS_H

#include <sys/types.h>

#include <string>

// A size from a running process's /proc status, such as "VmRSS" (resident now), "VmHWM" (the
// peak resident size) or "VmSize" (the address space mapped); 0 when it cannot be read.
long status_kib(pid_t pid, const std::string &field);

#endif
