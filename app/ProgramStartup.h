// The real start-up the setup window's creation runs: the process's command line, the lock file
// in the user's temporary folder, the thread locale and the registry.
#pragma once

#include <string>
#include <vector>

#include "ui/Startup.h"

namespace zarvo::app {

// The thread locale every run of the setup takes (Russian), whatever language it shows: the
// names it compares follow it.
inline constexpr unsigned long RussianLocale = 1049;

// The arguments after the program's own name: separated by blanks and tabs, double quotes group
// blanks and are removed, a backslash is an ordinary character (a quoted folder may end in one).
std::vector<std::wstring> SplitCommandLine(const wchar_t* commandLine);

class TProgramStartup final : public ui::TStartup {
public:
  std::vector<std::wstring> Arguments() const override;
  bool TakeLock(bool updateMode) override;
  void SetThreadLocale() override;
  std::uint16_t ReadOemCodePage() override;
};

}  // namespace zarvo::app
