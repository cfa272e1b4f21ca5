// Loading a DLL from the system folder only, for the libraries the program does not import.
#pragma once

#include <windows.h>

namespace zarvo::platform {

// The library `name` (a bare file name) from the system folder, or nullptr with the last error
// set. The bare name keeps a manifest's side-by-side redirection (a full path would bypass it).
HMODULE LoadSystemLibrary(const wchar_t* name);

}  // namespace zarvo::platform
