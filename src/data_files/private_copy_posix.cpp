// private_copy_posix.cpp: taking a data file in on POSIX systems (and in the browser, whose C
// library is emscripten's, over its file system in memory): the file read once through a
// descriptor that cannot wait, and the private folder under the temporary directory
// (private_copy.h).
#include "private_copy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <string>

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

// The private folder, made by mkdtemp readable by the user alone for a copy, and gone with
// the last copy: a program that is killed leaves none, but where it was killed during a load.
static std::string private_folder;
static int saved_directory = -1;

void remove_private_folder()
{
    if (private_folder.empty())
        return;
    if (DIR *folder = opendir(private_folder.c_str())) {
        while (const dirent *entry = readdir(folder)) {
            if (entry->d_name[0] != '.')
                unlinkat(dirfd(folder), entry->d_name, 0);
        }
        closedir(folder);
    }
    rmdir(private_folder.c_str());
}

bool make_private_folder()
{
    if (!private_folder.empty())
        return true;
    const char *temporary = std::getenv("TMPDIR");
    for (std::string base : {temporary && *temporary ? temporary : "/tmp", "/tmp"}) {
        std::string name = base + "/tarvolin-XXXXXX";
        if (mkdtemp(&name[0])) {
            private_folder = name;
            return true;
        }
    }
    return false;
}

bool write_private_copy(const char *name, const std::vector<unsigned char> &bytes)
{
    const std::string path = private_folder + "/" + name;
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n > 0)
            written += n;
        else if (!(n < 0 && errno == EINTR))
            break;
    }
    return close(fd) == 0 && written == bytes.size();
}

void remove_private_copy(const char *name)
{
    if (private_folder.empty())
        return;
    unlink((private_folder + "/" + name).c_str());
    if (rmdir(private_folder.c_str()) == 0)
        private_folder.clear();
}

bool enter_private_folder()
{
    saved_directory = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (saved_directory >= 0 && !private_folder.empty() && chdir(private_folder.c_str()) == 0)
        return true;
    leave_private_folder();
    return false;
}

void leave_private_folder()
{
    // Where the way back failed, the files would be looked for in the private folder, which
    // holds none of them once the load is over: they would be refused.
    if (saved_directory >= 0) {
        static_cast<void>(fchdir(saved_directory) == 0);
        close(saved_directory);
    }
    saved_directory = -1;
}
