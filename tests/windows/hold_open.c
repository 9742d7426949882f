/* Holds a file open, as an image editor or a spreadsheet does, for the
 * Windows tests: hold_open FILE SECONDS [SHARING]. SHARING is none (the
 * default) or what others may do with it meanwhile, any of r (read), w
 * (write) and d (remove or rename it), such as r, rw or rwd. Says "held" on
 * standard output once the file is open, and lets go after SECONDS. */
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <wchar.h>

int wmain(int argc, wchar_t** argv)
{
    if (argc != 3 && argc != 4) {
        fputs("usage: hold_open FILE SECONDS [none|r|w|d|rw|rd|wd|rwd]\n", stderr);
        return 2;
    }
    DWORD share = 0;
    if (argc == 4 && wcscmp(argv[3], L"none") != 0) {
        for (const wchar_t* c = argv[3]; *c; ++c) {
            if (*c == L'r') share |= FILE_SHARE_READ;
            else if (*c == L'w') share |= FILE_SHARE_WRITE;
            else if (*c == L'd') share |= FILE_SHARE_DELETE;
            else {
                fputs("hold_open: SHARING is none or any of r, w and d\n", stderr);
                return 2;
            }
        }
    }
    HANDLE h = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, share, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE) {
        fprintf(stderr, "hold_open: cannot open the file (error %lu)\n", GetLastError());
        return 1;
    }
    puts("held");
    fflush(stdout);
    Sleep((DWORD)_wtoi(argv[2]) * 1000);
    CloseHandle(h);
    return 0;
}
