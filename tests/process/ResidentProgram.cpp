// A program of the product that stays running while an update replaces its files: it loads the
// module it is given (--module PATH), then says it is ready (--ready EVENT) and waits for the test
// that started it to end it.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string_view>

#include "platform/Handles.h"

namespace {

struct ArgumentsFreer {
  void operator()(wchar_t** arguments) const { ::LocalFree(arguments); }
};

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  const std::unique_ptr<wchar_t*, ArgumentsFreer> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!arguments) return 2;
  HMODULE module = nullptr;
  for (int i = 1; i + 1 < count; i += 2) {
    const std::wstring_view name = arguments.get()[i];
    const wchar_t* value = arguments.get()[i + 1];
    if (name == L"--module") {
      module = ::LoadLibraryW(value);
      if (!module) return 3;
    } else if (name == L"--ready") {
      const zarvo::platform::UniqueKernelObject ready(::OpenEventW(EVENT_MODIFY_STATE, FALSE, value));
      if (!ready || !::SetEvent(ready.get())) return 4;
    }
  }
  // A test that failed to end it does not leave it behind for ever.
  ::Sleep(5 * 60 * 1000);
  if (module) ::FreeLibrary(module);
  return 0;
}
