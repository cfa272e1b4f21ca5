// The start-up steps of the setup window's creation, on the real system.
#include "app/ProgramStartup.h"

#include <windows.h>

#include "app/OemCodePage.h"
#include "app/SingleInstance.h"

namespace zarvo::app {
namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

}  // namespace

std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine) {
  std::vector<std::wstring> arguments;
  if (!commandLine) return arguments;
  const wchar_t* c = commandLine;
  while (true) {
    while (IsBlank(*c)) ++c;
    if (!*c) break;
    // Quotes group blanks and are dropped; a backslash is an ordinary character, so a quoted
    // folder may end in one: "C:\Program Folder\".
    std::wstring argument;
    bool quoted = false;
    for (; *c && (quoted || !IsBlank(*c)); ++c) {
      if (*c == L'"')
        quoted = !quoted;
      else
        argument.push_back(*c);
    }
    arguments.push_back(std::move(argument));
  }
  // The program's own name comes first.
  if (!arguments.empty()) arguments.erase(arguments.begin());
  return arguments;
}

std::vector<std::wstring> TProgramStartup::Arguments() const { return SplitCommandLine(::GetCommandLineW()); }

bool TProgramStartup::TakeLock(bool updateMode) {
  const TTempPathBuffer tempPath = ShortTempPath();
  const bool locked = AcquireLock(
      updateMode, [&] { return OpenLockFile(LockPath(tempPath)); }, [] { ::Sleep(RetryPauseMilliseconds); });
  if (!locked) ActivateRunningInstance();
  return locked;
}

void TProgramStartup::SetThreadLocale() { ::SetThreadLocale(RussianLocale); }

std::uint16_t TProgramStartup::ReadOemCodePage() { return app::ReadOemCodePage(); }

}  // namespace zarvo::app
