// wine_probe.cpp: run under Wine by the Windows tests, to see what X alone does not show.
//   wine_probe box MS         waits for a message box; prints its place on the screen (left,
//                             top, width, height) on one line and its text after it
//   wine_probe foreground MS  waits until a 640 x 480 program window is in the foreground again
// Each waits at most MS milliseconds; status 1 when what it waits for did not come.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The box's text is the longest text of its static controls; the icon has none.
BOOL CALLBACK take_static_text(HWND child, LPARAM result)
{
    char name[32] = "";
    GetClassNameA(child, name, sizeof name);
    char text[1024] = "";
    if (lstrcmpiA(name, "Static") == 0 && GetWindowTextA(child, text, sizeof text) > 0) {
        std::string &longest = *reinterpret_cast<std::string *>(result);
        if (std::string(text).size() > longest.size())
            longest = text;
    }
    return TRUE;
}

bool print_box()
{
    HWND box = FindWindowA("#32770", nullptr);
    if (!box || !IsWindowVisible(box))
        return false;
    std::string text;
    EnumChildWindows(box, take_static_text, reinterpret_cast<LPARAM>(&text));
    RECT r;
    GetWindowRect(box, &r);
    std::printf("%ld %ld %ld %ld\n%s", r.left, r.top, r.right - r.left, r.bottom - r.top,
                text.c_str());
    return true;
}

bool program_in_foreground()
{
    HWND window = GetForegroundWindow();
    RECT r;
    return window && GetClientRect(window, &r) && r.right - r.left == 640 &&
           r.bottom - r.top == 480;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "box") != 0 && std::strcmp(argv[1], "foreground"))) {
        std::fprintf(stderr, "usage: wine_probe box|foreground MS\n");
        return 2;
    }
    const bool box = std::strcmp(argv[1], "box") == 0;
    const DWORD timeout_ms = std::strtoul(argv[2], nullptr, 10);
    const DWORD start = GetTickCount();
    while (!(box ? print_box() : program_in_foreground())) {
        if (GetTickCount() - start > timeout_ms)
            return 1;
        Sleep(20);
    }
    return 0;
}
