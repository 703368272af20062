// box_text.cpp: run under Wine by the Windows tests. Waits, at most the given milliseconds, for a
// message box on the desktop and prints its place on the screen (left, top, width, height) on
// one line and its text after it; status 1 when none came.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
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

} // namespace

int main(int argc, char **argv)
{
    const DWORD timeout_ms = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 5000;
    const DWORD start = GetTickCount();
    for (;;) {
        HWND box = FindWindowA("#32770", nullptr);
        if (box && IsWindowVisible(box)) {
            std::string text;
            EnumChildWindows(box, take_static_text, reinterpret_cast<LPARAM>(&text));
            RECT r;
            GetWindowRect(box, &r);
            std::printf("%ld %ld %ld %ld\n%s", r.left, r.top, r.right - r.left, r.bottom - r.top,
                        text.c_str());
            return 0;
        }
        if (GetTickCount() - start > timeout_ms)
            return 1;
        Sleep(20);
    }
}
