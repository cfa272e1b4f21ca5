// A program of the product that stays running while an update replaces its files: it loads the
// module it is given (--module PATH), then says it is ready (--ready EVENT), may start its own
// unattended update (--update SETUP FOLDER LOG REPORT: the setup's process id, then its exit code,
// written to REPORT) and waits for the test that started it to end it.
#include <windows.h>
#include <shellapi.h>

#include <memory>
#include <string>
#include <string_view>

#include "platform/Handles.h"

namespace {

struct ArgumentsFreer {
  void operator()(wchar_t** arguments) const { ::LocalFree(arguments); }
};

bool WriteReport(const wchar_t* path, const std::string& text) {
  const zarvo::platform::UniqueFile file(
      ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  return file && ::WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

// Starts the setup as the product's updater does, and reports on it as it goes.
int RunUpdate(const wchar_t* setup, const wchar_t* folder, const wchar_t* log, const wchar_t* report) {
  std::wstring line = L"\"" + std::wstring(setup) + L"\" /update \"" + folder + L"\" /silent /log \"" + log + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION info{};
  if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info))
    return 5;
  const zarvo::platform::UniqueKernelObject process(info.hProcess), thread(info.hThread);
  if (!WriteReport(report, std::to_string(info.dwProcessId) + "\n")) return 6;
  ::WaitForSingleObject(process.get(), INFINITE);
  DWORD code = 0;
  ::GetExitCodeProcess(process.get(), &code);
  return WriteReport(report, std::to_string(code) + "\n") ? 0 : 6;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  int count = 0;
  const std::unique_ptr<wchar_t*, ArgumentsFreer> arguments(::CommandLineToArgvW(::GetCommandLineW(), &count));
  if (!arguments) return 2;
  HMODULE module = nullptr;
  for (int i = 1; i + 1 < count; i += 2) {
    if (std::wstring_view(arguments.get()[i]) == L"--update" && i + 4 < count) {
      wchar_t** update = arguments.get() + i + 1;
      if (const int failed = RunUpdate(update[0], update[1], update[2], update[3])) return failed;
      i += 3;
      continue;
    }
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
