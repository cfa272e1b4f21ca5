// The note the window shows when the install run has finished, and the words for what failed.
#pragma once

#include <cstdint>
#include <string>

#include "install/InstallRun.h"

namespace zarvo::ui {

// The closing note in the language: exactly the usual three lines when the run landed and nothing
// failed. A run that changed nothing says so after them, and why; then, as for a run that landed,
// each file not installed, each deletion refused and each link not made, with its reason in a few
// words.
std::wstring ClosingNote(bool russian, const install::TInstallResult& result);

// A count of bytes as people read it: "512 KB", "12.5 MB", "3.2 GB".
std::wstring ByteCount(std::uint64_t bytes);

// A failure's reason in the language, with what it knows more: the space needed and free, the
// programs holding a file.
std::wstring FailureDetail(bool russian, const install::TInstallFailure& failure);

// A failure's reason in the language.
std::wstring ReasonText(bool russian, install::TFailureReason reason);

}  // namespace zarvo::ui
