// A library that is not a known DLL, imported, would be looked up the program's own folder first,
// before the program can restrict the search. So such libraries are loaded here, after that.
#include "platform/SystemLibrary.h"

namespace zarvo::platform {

HMODULE LoadSystemLibrary(const wchar_t* name) {
  HMODULE library = ::LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
  // Windows 7 without update KB2533623 refuses the flag; the process's own search order, which
  // the program restricts first thing, applies then.
  if (!library && ::GetLastError() == ERROR_INVALID_PARAMETER) library = ::LoadLibraryW(name);
  return library;
}

}  // namespace zarvo::platform
