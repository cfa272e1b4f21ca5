// The setup's own files in the install folder: the temporary file each file is written to first
// (in the run's staging folder, or beside its target), the staging folder itself, and a running
// program's file moved aside so that the new one can take its name. A run that is killed leaves
// them behind; the next run removes them.
#pragma once

#include <string>
#include <string_view>

#include "install/FileSystem.h"

namespace zarvo::install {

// "~zarvo<process>-<n>.tmp": a name no other run, of this process or another, picks. The form of
// the temporary files and of the run's staging folder.
std::wstring OwnTemporaryName();

// OwnTemporaryName() beside `target`.
std::wstring TemporaryNameBeside(const std::wstring& target);

// "~zarvo<process>-<n>-<name>.tmp" beside `target`, where name is the target's own: a run killed
// between the two renames of a move aside leaves the old file under it, and the next run can put
// it back. Without the name when the whole would be too long for the file system.
std::wstring AsideNameFor(const std::wstring& target);

struct TLeftoverName {
  bool Own = false;       // one of the two forms above, exactly
  std::wstring Original;  // the name a moved-aside file had; empty for a temporary file
};

// Whether the file name `name` (no folder) is one of the setup's own, and which.
TLeftoverName ReadLeftoverName(std::wstring_view name);

// Removes the setup's own leftovers from installDir (ending with "\") and its folders. Only names
// of the setup's own forms; never through a folder link, so never outside the install folder;
// never a file a program holds (another running setup's file, or a running program's old image).
// A moved-aside file whose name nothing has taken goes back to it instead. A folder of the
// temporary form (a staging folder) is searched like any other and then removed when it is empty:
// one that still holds a file (held by a running setup, or not the setup's own) stays.
void RemoveLeftovers(const std::wstring& installDir, const TFileSystem& files = TFileSystem());

}  // namespace zarvo::install
