// read_file_posix.cpp: taking a data file in on POSIX systems (and in the browser, whose C
// library is emscripten's, over its file system in memory): the file read once through a
// descriptor that cannot wait.
#include "data_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

// Without O_NONBLOCK the open of a FIFO waits for a writer; without O_NOCTTY a terminal could
// become the program's own.
bool read_regular_file(const char *name, size_t max_bytes, std::vector<unsigned char> &bytes)
{
    const int fd = open(name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat status;
    bool whole = fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
                 static_cast<uint64_t>(status.st_size) <= max_bytes;
    if (whole) {
        bytes.resize(status.st_size);
        size_t got = 0;
        ssize_t n = 1;
        while (got < bytes.size() && n > 0) {
            n = read(fd, bytes.data() + got, bytes.size() - got);
            if (n > 0)
                got += n;
            else if (n < 0 && errno == EINTR)
                n = 1;
        }
        // A file that has grown since, or whose length the file system does not know (as in
        // /proc or /sys), gives more.
        unsigned char more;
        while ((n = read(fd, &more, 1)) < 0 && errno == EINTR) {
        }
        whole = got == bytes.size() && n == 0;
    }
    close(fd);
    return whole;
}
