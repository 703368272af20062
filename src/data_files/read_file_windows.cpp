// read_file_windows.cpp: taking a data file in on Windows: the file read once, as a file on a
// disk whose reads deliver the size that it states.
#include "data_files.h"

#include <winalleg.h>

#include <cstdint>

// Only a file on a disk, not a directory, whose reads deliver the size that it states.
bool read_regular_file(const char *name, size_t max_bytes, std::vector<unsigned char> &bytes)
{
    HANDLE file = CreateFileA(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    BY_HANDLE_FILE_INFORMATION information;
    LARGE_INTEGER size;
    bool whole =
        GetFileType(file) == FILE_TYPE_DISK && GetFileInformationByHandle(file, &information) &&
        !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && GetFileSizeEx(file, &size) &&
        size.QuadPart >= 0 && static_cast<uint64_t>(size.QuadPart) <= max_bytes;
    if (whole) {
        bytes.resize(static_cast<size_t>(size.QuadPart));
        size_t got = 0;
        DWORD n = 1;
        while (
            got < bytes.size() && n > 0 &&
            ReadFile(file, bytes.data() + got, static_cast<DWORD>(bytes.size() - got), &n, nullptr))
            got += n;
        unsigned char more;
        whole = got == bytes.size() && ReadFile(file, &more, 1, &n, nullptr) && n == 0;
    }
    CloseHandle(file);
    return whole;
}
