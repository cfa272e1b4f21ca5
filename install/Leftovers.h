// The names of the setup's own files in the install folder: its staging areas at the root, and the
// temporary files and backups it keeps beside their targets where a folder link may lead to another
// volume. Only a run's journal says what any of them is for.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::install {


// "~zarvo<process>-<n>.tmp": a name no other run, of this process or another, picks. The form of
// the temporary files and of the run's staging folder.
std::wstring OwnTemporaryName();

// OwnTemporaryName() beside `target`.
std::wstring TemporaryNameBeside(const std::wstring& target);

// "~zarvo<process>-<n>-<name>.tmp" beside `target`, where name is the target's own, so that a
// person who finds one can tell what it was. Without the name when the whole would be too long
// for the file system.
std::wstring AsideNameFor(const std::wstring& target);

struct TLeftoverName {
  bool Own = false;       // one of the two forms above, exactly
  std::wstring Original;  // the name a moved-aside file had; empty for a temporary file
};

// Whether the file name `name` (no folder) is one of the setup's own, and which.
TLeftoverName ReadLeftoverName(std::wstring_view name);

}  // namespace zarvo::install
