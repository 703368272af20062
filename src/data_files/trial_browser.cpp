// trial_browser.cpp: trying a data file in the browser, where no child can be had: the page
// carries only its own data files, made in the program's form, which the parser proves as they
// are; a file in any other form is refused. The file is read in by read_file_posix.cpp, over
// emscripten's file system in memory.
#include "data_files.h"

#include <unistd.h>

Trial *start_trial(DataFileKind, const std::vector<unsigned char> &) { return nullptr; }

bool trial_output(Trial *, std::vector<unsigned char> &) { return false; }

// There is no other process to start, and so no child to end.
void run_trial_if_asked(int, char **) {}

void end_trial(bool, const std::vector<unsigned char> &) { _exit(1); }
