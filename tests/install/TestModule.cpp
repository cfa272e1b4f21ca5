// A DLL with nothing in it but its being loaded: a program's module that an update must replace
// while the program runs.
#include <windows.h>

extern "C" __declspec(dllexport) int ZarvoTestModuleVersion() { return 1; }
