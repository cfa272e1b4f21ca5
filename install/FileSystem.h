// The file-system calls of the install run that tests replace: under Wine a file that is a symbolic
// link looks like a plain file, no descriptor or owner is kept, the Restart Manager names no
// program and a small free space takes a mounted drive; a replaced call shows the run each.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "install/FileAccess.h"

namespace zarvo::install {

// The calls themselves are the system's; a test derives and replaces some. Every call the install
// layer makes by a file's name goes through here; a call that fails leaves the system's error as
// the last error, as the system's own does.
class TFileSystem {
public:
  struct TEntry {
    std::wstring Name;
    DWORD Attributes = 0;
  };

  virtual ~TFileSystem() = default;

  // What `pattern` (a folder and a last part that may hold "*" and "?") matches, without "." and
  // "..", in the order the system gives; nothing when the folder is missing.
  virtual std::vector<TEntry> Find(const std::wstring& pattern) const;
  // Makes the one folder `path` with `security` (nullptr: what its parent passes on); false, with
  // the system's error as the last error, when it is not made.
  virtual bool MakeFolder(const std::wstring& path, SECURITY_ATTRIBUTES* security) const;
  // INVALID_FILE_ATTRIBUTES when there is nothing at `path`.
  virtual DWORD Attributes(const std::wstring& path) const;
  virtual bool SetAttributes(const std::wstring& path, DWORD attributes) const;
  // Deletes a file, or a file link itself; a read-only one stays.
  virtual bool RemoveFile(const std::wstring& path) const;
  // Removes an empty folder.
  virtual bool RemoveFolder(const std::wstring& path) const;
  // Deletes a file (a link itself) only when no program has it open and it is not a running
  // program's image; false when it stays.
  virtual bool RemoveUnheld(const std::wstring& path) const;
  // Renames on one volume; fails when `to` exists.
  virtual bool Rename(const std::wstring& from, const std::wstring& to) const;

  // Bytes this user may still write on the volume of `folder`; nothing when the system cannot say.
  virtual std::optional<std::uint64_t> FreeSpace(const std::wstring& folder) const;
  // The programs that have `path` open, where the system can name them.
  virtual std::vector<std::wstring> ProgramsHolding(const std::wstring& path) const;
  // Whether the folder link at `path` belongs to the installing user, the administrators or the
  // system: a link anyone else made may lead the run to write where that one chose.
  virtual bool IsTrustedLink(const std::wstring& path) const;
  // A file's own access (its explicit entries, whether it inherits, its compression), read through
  // `file` (opened with READ_CONTROL) or, without one, by name; and its giving to the file now at
  // `path`, where an unknown access gives what the file's folder gives.
  virtual TFileAccess ReadAccess(const std::wstring& path, HANDLE file) const;
  virtual DWORD ApplyAccess(const std::wstring& path, const TFileAccess& access) const;
  // The whole access of the file open in `file`, inherited entries included, to compare.
  virtual std::vector<BYTE> WholeAccess(HANDLE file) const;
};

// True for a folder, a folder link included.
inline bool IsFolder(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// True for a folder link, a junction or a file link: anything the run must not look through.
inline bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace zarvo::install
