/*
 * Passes the platform's entry point on to RunProgram and returns its exit code.
 */
#include "runner/Program.h"

#ifdef _WIN32
#include <windows.h>

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int) {
    return quillvane::RunProgram(__argc, __argv);
}
#else
int main(int argc, char** argv) { return quillvane::RunProgram(argc, argv); }
#endif
