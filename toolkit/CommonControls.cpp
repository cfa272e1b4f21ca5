// comctl32 is not a known DLL, so it is loaded at run time from the system folder.
#include "toolkit/CommonControls.h"

#include <commctrl.h>

#include "platform/Win32Error.h"
#include "platform/SystemLibrary.h"

namespace zarvo::toolkit {

void LoadCommonControls(DWORD classes) {
  // Kept loaded for good: the window classes it registers live in it.
  static HMODULE library = nullptr;
  if (!library) library = platform::LoadSystemLibrary(L"comctl32.dll");
  if (!library) platform::ThrowLastError("LoadLibraryExW(comctl32.dll)");
  using InitFunction = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
  const auto init = reinterpret_cast<InitFunction>(
      reinterpret_cast<void*>(::GetProcAddress(library, "InitCommonControlsEx")));
  if (!init) platform::ThrowLastError("GetProcAddress(InitCommonControlsEx)");
  INITCOMMONCONTROLSEX controls{sizeof(controls), classes};
  init(&controls);
}

}  // namespace zarvo::toolkit
