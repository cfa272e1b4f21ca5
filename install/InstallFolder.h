// The install folder the user typed: whether it can take the install, creating it if need be.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "install/FileSystem.h"

namespace zarvo::install {

// True when `folder` is a full path (drive letter and root, or \\server\share) that exists as a
// folder or could be created with every missing parent folder; the folders are then there. An
// empty or relative text, a path that names a file, or one that cannot be created gives false;
// whatever parents were made before the failing part stay (they are empty).
// The folders are made through `files` (tests see there the security asked for, which Wine does not
// keep).
bool PrepareInstallFolder(std::wstring_view folder, const TFileSystem& files = TFileSystem());

// Makes every missing folder of the full path `folder` (as PrepareInstallFolder does); true when
// the folder is there afterwards. Each folder made gets the access list of TFolderSecurity; a
// folder that exists keeps its own. Without that list no folder is made.
bool CreateFolders(std::wstring_view folder, const TFileSystem& files = TFileSystem());

// A drive letter and its root ("C:\...") or a share ("\\server\share..."): a folder that does not
// depend on the current one.
bool IsFullPath(std::wstring_view folder);

// The folder with a trailing backslash.
std::wstring WithTrailingBackslash(std::wstring_view folder);

}  // namespace zarvo::install
