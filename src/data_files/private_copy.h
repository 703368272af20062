// private_copy.h: what each platform's file (private_copy_posix.cpp on POSIX systems and in the
// browser, trial_windows.cpp on Windows) gives the rest of the data files for taking a file in:
// reading it once, and the run's private folder that holds what was read, from which the trial
// and the load read it under its own name.
#ifndef TARVOLIN_PRIVATE_COPY_H
#define TARVOLIN_PRIVATE_COPY_H

#include <cstddef>
#include <vector>

// Reads the file `name` of the working directory whole, once, where it is a regular file of at
// most `max_bytes`, which the reads deliver in exactly the length that the file system states.
// Anything else (missing, a FIFO, a device, a directory, longer, shorter or longer than stated)
// answers false, without a read or an open that could wait.
bool read_regular_file(const char *name, size_t max_bytes, std::vector<unsigned char> &bytes);
// The private folder, made where there is none, readable by the user alone; it goes with its
// last copy (remove_private_copy) or whole (remove_private_folder).
bool make_private_folder();
void remove_private_folder();
// Writes `bytes` as the file `name` of the private folder.
bool write_private_copy(const char *name, const std::vector<unsigned char> &bytes);
void remove_private_copy(const char *name);
// Makes the private folder the working directory for a load of a copy by its name, and back.
bool enter_private_folder();
void leave_private_folder();

#endif
