// proof.h: a data file's proof on bytes of a test's own: the bytes written as the kind's file
// in a folder of the test's, and proven there as the program proves the file in its working
// directory, by its trial's child and the program's parser. A test program that proves calls
// run_trial_if_asked first in main: the child is that program started again.
#ifndef TARVOLIN_PROOF_H
#define TARVOLIN_PROOF_H

#include "data_files.h"
#include "file_bytes.h"

#include <cstdlib>
#include <cstring>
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

// A seam of the test programs' own, never the program's: their trial's child is the test program
// started again, and where this variable gives a byte, the child first fills blocks of many
// sizes with it and frees every other one, so that its heap holds something else than a fresh
// one before it decodes. A test program that proves calls it before run_trial_if_asked.
const char CHILD_HEAP_FILL[] = "TARVOLIN_TEST_CHILD_HEAP_FILL";

inline void fill_the_heap_if_asked(int argc, char **argv)
{
    DataFileKind kind;
    const char *fill = std::getenv(CHILD_HEAP_FILL);
    if (!fill || !read_trial_command(argc, argv, kind))
        return;
    std::vector<void *> blocks;
    for (size_t size = 8; size < (size_t{1} << 20); size = size * 5 / 4 + 8) {
        for (int copies = 0; copies < 8; copies++) {
            void *block = std::malloc(size);
            std::memset(block, std::atoi(fill), size);
            blocks.push_back(block);
        }
    }
    for (size_t i = 0; i < blocks.size(); i += 2)
        std::free(blocks[i]);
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
