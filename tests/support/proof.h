// proof.h: a data file's proof on bytes of a test's own: the bytes written as the kind's file
// in a folder of the test's, and proven there as the program proves the file in its working
// directory, by its trial's child and the program's parser. A test program that proves calls
// run_trial_if_asked first in main: the child is that program started again.
#ifndef TARVOLIN_PROOF_H
#define TARVOLIN_PROOF_H

#include "data_files.h"
#include "file_bytes.h"

#include <filesystem>
#include <string>
#include <vector>

inline bool proven(const std::string &dir, DataFileKind kind,
                   const std::vector<unsigned char> &bytes, std::vector<unsigned char> &form)
{
    write_bytes(dir + "/" + DATA_FILES[kind].name, bytes);
    const std::filesystem::path home = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    const bool proved = prove_file(kind, form);
    std::filesystem::current_path(home);
    return proved;
}

#ifndef _WIN32
#include <sys/resource.h>

// The processor seconds that this process's children have taken, the trials' among them.
inline double children_seconds()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The children that have ended: each trial's child adds its page faults, which no child fails
// to make.
inline long children_faults()
{
    rusage usage;
    getrusage(RUSAGE_CHILDREN, &usage);
    return usage.ru_minflt;
}
#endif

#endif
