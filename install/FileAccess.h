// The access of a file the run puts in place: renamed there, it keeps the descriptor and compression
// it had where it was made, so it is given the old file's own, or what its new folder gives.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zarvo::install {

// A file's own access: what it does not inherit from its folder.
struct TFileAccess {
  bool Known = false;  // false: there was no file, or it could not be read
  // Its explicit DACL entries, as a whole ACL (empty when it has none).
  std::vector<BYTE> ExplicitDacl;
  bool Protected = false;  // inherits nothing from its folder
  bool Compressed = false;
};

// What a file's descriptor (its DACL and control bits) and attributes say; unknown when the DACL
// cannot be walked.
TFileAccess FileAccessFrom(PSECURITY_DESCRIPTOR descriptor, DWORD attributes);

TFileAccess ReadFileAccess(const std::wstring& path);

// The same of the file open in `file` (with READ_CONTROL), without looking for it by name.
TFileAccess ReadFileAccess(HANDLE file);

// The whole DACL of the file open in `file`, inherited entries and the control bits included, as
// bytes to compare; empty when it cannot be read.
std::vector<BYTE> WholeFileAccess(HANDLE file);

// Gives the file now at `path` the explicit entries, protection and compression of `access`, the
// inherited entries coming from the folder the file is in. An unknown `access` is a new file's:
// no entries of its own, everything from its folder, compressed as its folder is. 0 or the
// system's error.
DWORD ApplyFileAccess(const std::wstring& path, const TFileAccess& access);

}  // namespace zarvo::install
