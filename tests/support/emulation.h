// emulation.h: whether the tests run under qemu-user, as the Raspberry Pi test runs its ARM
// builds (it sets TARVOLIN_EMULATOR). There a program's address-space limit is the host's, which
// the emulator needs for itself, and /proc's figures of a program are the emulator's.
#ifndef TARVOLIN_EMULATION_H
#define TARVOLIN_EMULATION_H

#include <cstdlib>

inline bool under_emulation()
{
    const char *emulator = std::getenv("TARVOLIN_EMULATOR");
    return emulator && *emulator;
}

#endif
