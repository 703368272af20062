// private_copy_windows.cpp: taking a data file in on Windows: the file read once, and the
// private folder under the user's own temporary folder, whose permissions it takes, held open
// by a handle that lets no one rename or remove it while it is the run's (private_copy.h).
#include "private_copy.h"

#include "data_files.h"

#include <winalleg.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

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

// Names tried for the folder, after the process id.
enum { FOLDER_TRIES = 100 };

static std::wstring private_folder;
static HANDLE folder_handle = INVALID_HANDLE_VALUE;
static std::wstring saved_directory;

static std::wstring private_path(const char *name)
{
    return private_folder + L"\\" + std::wstring(name, name + std::strlen(name));
}

static void remove_whole_folder()
{
    if (private_folder.empty())
        return;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((private_folder + L"\\*").c_str(), &found);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((private_folder + L"\\" + found.cFileName).c_str());
        } while (FindNextFileW(search, &found));
        FindClose(search);
    }
    CloseHandle(folder_handle);
    folder_handle = INVALID_HANDLE_VALUE;
    RemoveDirectoryW(private_folder.c_str());
    private_folder.clear();
}

// A new folder, no link or junction, held by a handle that shares no deletion, so that it keeps
// its name until the run removes it.
static bool make_private_folder()
{
    wchar_t temporary[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temporary);
    if (length == 0 || length > MAX_PATH)
        return false;
    // A folder of this name left by another run is not taken: the next number is tried.
    for (unsigned n = 0; n < FOLDER_TRIES; n++) {
        const std::wstring name = std::wstring(temporary) + L"tarvolin-" +
                                  std::to_wstring(GetCurrentProcessId()) + L"-" +
                                  std::to_wstring(n);
        if (!CreateDirectoryW(name.c_str(), nullptr))
            continue;
        HANDLE handle = CreateFileW(
            name.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
            OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        BY_HANDLE_FILE_INFORMATION information;
        if (handle == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(handle, &information) ||
            (information.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            if (handle != INVALID_HANDLE_VALUE)
                CloseHandle(handle);
            RemoveDirectoryW(name.c_str());
            return false;
        }
        private_folder = name;
        folder_handle = handle;
        return true;
    }
    return false;
}

// Made new, never an existing file or link.
bool write_private_copy(const char *name, const std::vector<unsigned char> &bytes)
{
    if (private_folder.empty() && !make_private_folder())
        return false;
    HANDLE file = CreateFileW(private_path(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    size_t written = 0;
    DWORD n = 1;
    while (written < bytes.size() && n > 0 &&
           WriteFile(file, bytes.data() + written, static_cast<DWORD>(bytes.size() - written), &n,
                     nullptr))
        written += n;
    const bool whole = CloseHandle(file) && written == bytes.size();
    // The folder stays for the run: a copy cut short would keep the name from the next one.
    if (!whole)
        DeleteFileW(private_path(name).c_str());
    return whole;
}

void remove_private_copy(const char *name)
{
    if (!private_folder.empty())
        DeleteFileW(private_path(name).c_str());
}

// The folder of a killed run is left to the clean-up of the user's temporary folder (Storage
// Sense, Disk Cleanup): a sweep here would have to tell its maker from a later process of the
// same id, which Windows gives out again soon.
void remove_stale_private_folders() {}

// A window program has no console whose keys could end it; its end is its exit.
void remove_private_folder_at_the_end()
{
    static const int registered = std::atexit(remove_whole_folder);
    static_cast<void>(registered);
}

void hold_ending_signals() {}
void release_ending_signals() {}

bool enter_private_folder()
{
    wchar_t here[MAX_PATH + 1];
    const DWORD length = GetCurrentDirectoryW(MAX_PATH + 1, here);
    if (length == 0 || length > MAX_PATH || private_folder.empty() ||
        !SetCurrentDirectoryW(private_folder.c_str()))
        return false;
    saved_directory = here;
    return true;
}

// Where the way back failed, the files would be looked for in the private folder, which holds
// none of them once the load is over: they would be refused.
void leave_private_folder()
{
    if (!saved_directory.empty())
        SetCurrentDirectoryW(saved_directory.c_str());
    saved_directory.clear();
}
