// Helpers of the Windows tests: a temporary folder (TemporaryFolder.h), whole-file reads and
// writes, registry values put back, the user's shell folders pointed into a test folder, a folder
// link, and readable names for table cases.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "payload/DateTime.h"
#include "tests/support/DataFileModule.h"
#include "tests/support/TemporaryFolder.h"

namespace zarvo::testing {

// A local moment (as the payload keeps its dates) as the file system's UTC file time. Written
// apart from the install run's date conversion on purpose: the tests check that one against it.
FILETIME LocalToFileTime(const payload::DateTimeFields& local);

std::string Read(const std::filesystem::path& path);
void Write(const std::filesystem::path& path, const std::string& text);

// A registry value as the test found it, put back when the test ends (deleted if it was missing).
class SavedRegistryValue {
public:
  SavedRegistryValue(HKEY root, std::wstring key, std::wstring name);
  ~SavedRegistryValue();
  SavedRegistryValue(const SavedRegistryValue&) = delete;
  SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

  void SetText(const std::wstring& text);
  void SetNumber(DWORD number);
  void Delete();
  // Whether the value is still what this object last made it; another program may have written it.
  bool StillAsSet() const;
  std::string Name() const;

private:
  struct Value {
    bool Exists = false;
    DWORD Type = 0;
    std::vector<BYTE> Data;
    bool operator==(const Value&) const = default;
  };
  Value Read() const;
  void Write(DWORD type, const void* data, DWORD bytes);

  HKEY root_;
  std::wstring key_, name_;
  Value saved_;
  std::optional<Value> set_;
};

// The current user's "Shell Folders" values Desktop and Programs pointed at two folders under
// `root` while it lives, every value as it was again after it. Wine's shell writes those two
// values anew from their "User Shell Folders" namesakes whenever a program asks it for the folder
// (explorer.exe as it starts, a program's first link): with the two namesakes away meanwhile it
// writes nothing there and answers with its default folders, which are not these.
class TShellFoldersHere {
public:
  explicit TShellFoldersHere(const std::filesystem::path& root);
  // A test that failed for a link in the wrong place learns here whether another program rewrote
  // the values meanwhile.
  ~TShellFoldersHere();
  TShellFoldersHere(const TShellFoldersHere&) = delete;
  TShellFoldersHere& operator=(const TShellFoldersHere&) = delete;

  // A value of the wrong type, as a damaged profile may hold.
  void SetNumber(const std::wstring& name, DWORD number);
  // No value at all, as in a profile that never had the old key's values.
  void Remove(const std::wstring& name);
  const std::filesystem::path& Desktop() const { return FDesktop; }
  const std::filesystem::path& Programs() const { return FPrograms; }

private:
  static constexpr wchar_t ShellKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
  static constexpr wchar_t UserKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
  std::filesystem::path FDesktop, FPrograms;
  // Declared first, put back last: "Shell Folders" is as it was before a rewrite could come again.
  SavedRegistryValue FUserDesktop{HKEY_CURRENT_USER, UserKey, L"Desktop"};
  SavedRegistryValue FUserPrograms{HKEY_CURRENT_USER, UserKey, L"Programs"};
  SavedRegistryValue FShellDesktop{HKEY_CURRENT_USER, ShellKey, L"Desktop"};
  SavedRegistryValue FShellPrograms{HKEY_CURRENT_USER, ShellKey, L"Programs"};
};

// A folder link at `link` to the folder `target` while it lives. Under Wine it is a symbolic link
// of the host, made by the host's own ln (Wine cannot make one itself) and shown to programs as
// a reparse point; on Windows a symbolic link, where the system allows one. Made() says whether
// there is one.
class TFolderLink {
public:
  TFolderLink(const std::filesystem::path& link, const std::filesystem::path& target);
  // The link itself goes; what it leads to stays. (Under Wine, RemoveDirectoryW would remove the
  // folder it leads to when that is empty.)
  ~TFolderLink();
  TFolderLink(const TFolderLink&) = delete;
  TFolderLink& operator=(const TFolderLink&) = delete;

  bool Made() const { return FMade; }

private:
  std::filesystem::path FLink;
  bool FMade = false;
};

// Names table cases by their `Case` text, letters and digits kept, everything else "_".
struct CaseName {
  template <class Info>
  std::string operator()(const Info& info) const {
    std::string name = info.param.Case;
    for (char& ch : name)
      if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
  }
};

}  // namespace zarvo::testing
