// Renaming a file through the handle it was written with: the system's rename without the open by
// name that MoveFileExW makes first, which is much of the cost of a small file.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace zarvo::install {

// `path` as the system's own name for it (\??\C:\..., \??\UNC\server\...), which calls below the
// Win32 layer take as it stands. Nothing when the Win32 layer would still change the name: a path
// not absolute, "/", an empty, "." or ".." part, a part ending in a dot or a blank, a device name,
// a path of MAX_PATH characters or more.
std::optional<std::wstring> SystemPathFor(const std::wstring& path);

// Renames the file open in `file` (opened with delete access) to `target`, replacing a file there
// only with `replace`. Returns 0 or the system's error: ERROR_ALREADY_EXISTS when a file has the
// name and `replace` is false, ERROR_NOT_SUPPORTED when `target` has no system name (see above).
DWORD RenameOpenFile(HANDLE file, const std::wstring& target, bool replace);

}  // namespace zarvo::install
