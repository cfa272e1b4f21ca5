// The log of a run, for the administrator who started it: UTF-8 lines, each stamped with the local
// time, appended to the file the command line names.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/InstallRun.h"
#include "platform/Handles.h"
#include "ui/ExitCodes.h"

namespace zarvo::ui {

// What the log says of a run that ended with `result`: each of `lines` (the selected manifest
// lines, in order) with its outcome, then each failure no line names, then the links.
std::vector<std::wstring> RunReport(const payload::ManifestLines& lines, const install::TInstallChoices& choices,
                                    const install::TInstallResult& result);

// "2026-12-13 21:40:01.123"
std::wstring LogStamp(const SYSTEMTIME& time);

class TRunLog {
public:
  // The file opened to append to, made when missing; nothing when it cannot be opened.
  static std::optional<TRunLog> Open(const std::wstring& path);

  TRunLog(TRunLog&&) = default;
  TRunLog& operator=(TRunLog&& other) noexcept;
  ~TRunLog();

  // One line, stamped with the time now.
  void Write(std::wstring_view text);
  void Write(const std::vector<std::wstring>& texts);
  // What is held so far goes to the file; false when it could not be written.
  bool Flush();

private:
  explicit TRunLog(platform::UniqueFile file) : FFile(std::move(file)) {}

  platform::UniqueFile FFile;
  // Lines wait here until there are enough of them for one write: a run of many thousands of
  // files is not to pay a system call for each.
  std::string FPending;
};

}  // namespace zarvo::ui
