// private_copy.h: what each platform's file (private_copy_posix.cpp on POSIX systems and in the
// browser, private_copy_windows.cpp on Windows) gives the rest of the data files for taking a
// file in: reading it once, and the run's private folder that holds what was read, from which
// the trial and the load read it under its own name.
#ifndef TARVOLIN_PRIVATE_COPY_H
#define TARVOLIN_PRIVATE_COPY_H

#include <cstddef>
#include <vector>

// Reads the file `name` of the working directory whole, once, where it is a regular file of at
// most `max_bytes`, which the reads deliver in exactly the length that the file system states.
// Anything else (missing, a FIFO, a device, a directory, longer, shorter or longer than stated)
// answers false, without a read or an open that could wait.
bool read_regular_file(const char *name, size_t max_bytes, std::vector<unsigned char> &bytes);
// Writes `bytes` as the file `name` of the private folder, which is made where there is none,
// in a place where only the user can change it, and held by its handle from then on. Where the
// copy cannot be written there (the place is full, or unusable) and the folder holds no other
// copy, the folder goes and the places are tried anew. `name` is a string that lives as long as
// the program.
bool write_private_copy(const char *name, const std::vector<unsigned char> &bytes);
// The copy goes; the folder stays for the run and goes whole at the program's end
// (remove_private_folder_at_the_end, data_files.h).
void remove_private_copy(const char *name);
// Makes the private folder the working directory for a load of a copy by its name, and back.
bool enter_private_folder();
void leave_private_folder();
// On POSIX systems: writes all of `bytes` to the descriptor `fd`, through interrupted writes.
bool write_all(int fd, const std::vector<unsigned char> &bytes);

#endif
