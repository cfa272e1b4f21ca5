// The file-system calls of the run's deletions (obsolete files by mask, the setup's own leftovers),
// behind one class whose virtual calls tests can replace: under Wine a file that is a symbolic
// link looks like a plain file, so only a replaced call can show the run one.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace zarvo::install {

// The calls themselves are the system's; a test derives and replaces some.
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
  // Renames within a folder; fails when `to` exists.
  virtual bool Rename(const std::wstring& from, const std::wstring& to) const;
};

// True for a folder link, a junction or a file link: anything the run must not look through.
inline bool IsLink(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

}  // namespace zarvo::install
