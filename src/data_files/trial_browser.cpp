// trial_browser.cpp: trying a data file in the browser, where no child can be had: the page
// carries only its own data files, so the trial is the checks, run in front, in the program's
// own process, on the private copy; it passes what they pass. The file is taken in by
// private_copy_posix.cpp, over emscripten's file system in memory.
#include "data_files.h"

#include "private_copy.h"

struct Trial {
    bool passed;
};

Trial *start_trial(DataFileKind kind, DrawingPlace)
{
    bool passed = false;
    if (enter_private_folder()) {
        const DataFileFacts &file = DATA_FILES[kind];
        passed = !trials_check_files() || file.is_safe(file.name);
        leave_private_folder();
    }
    return new Trial{passed};
}

bool trial_passed(Trial *trial)
{
    if (!trial)
        return false;
    const bool passed = trial->passed;
    delete trial;
    return passed;
}

// There is no other process to start.
void run_trial_if_asked(int, char **) {}
