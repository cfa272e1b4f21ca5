// Helpers of the Windows tests: a temporary folder (TemporaryFolder.h), whole-file reads and
// writes, registry values put back, the user's shell folders pointed into a test folder, a folder
// link, and readable names for table cases.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "payload/DateTime.h"
#include "tests/support/DataFileModule.h"
#include "tests/support/TemporaryFolder.h"

namespace zarvo::testing {

// A local moment (as the payload keeps its dates) as the file system's UTC file time. Written
// apart from the install run's date conversion on purpose: the tests check that one against it.
inline FILETIME LocalToFileTime(const payload::DateTimeFields& local) {
  SYSTEMTIME parts{};
  parts.wYear = static_cast<WORD>(local.Year);
  parts.wMonth = static_cast<WORD>(local.Month);
  parts.wDay = static_cast<WORD>(local.Day);
  parts.wHour = static_cast<WORD>(local.Hour);
  parts.wMinute = static_cast<WORD>(local.Minute);
  parts.wSecond = static_cast<WORD>(local.Second);
  parts.wMilliseconds = static_cast<WORD>(local.Millisecond);
  FILETIME localTime{};
  FILETIME utc{};
  if (!::SystemTimeToFileTime(&parts, &localTime) || !::LocalFileTimeToFileTime(&localTime, &utc))
    throw std::runtime_error("no file time for that local moment");
  return utc;
}

inline std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// A registry value as the test found it, put back when the test ends (deleted if it was missing).
class SavedRegistryValue {
public:
  SavedRegistryValue(HKEY root, std::wstring key, std::wstring name)
      : root_(root), key_(std::move(key)), name_(std::move(name)), saved_(Read()) {}
  ~SavedRegistryValue() {
    if (saved_.Exists)
      Write(saved_.Type, saved_.Data.data(), static_cast<DWORD>(saved_.Data.size()));
    else
      Delete();
  }
  SavedRegistryValue(const SavedRegistryValue&) = delete;
  SavedRegistryValue& operator=(const SavedRegistryValue&) = delete;

  void SetText(const std::wstring& text) {
    Write(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  void SetNumber(DWORD number) { Write(REG_DWORD, &number, sizeof(number)); }
  void Delete() {
    set_ = Value{};
    HKEY key = nullptr;
    if (::RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
    const LSTATUS deleted = ::RegDeleteValueW(key, name_.c_str());
    EXPECT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND)
        << "cannot delete " << Name() << ": " << deleted;
    ::RegCloseKey(key);
  }
  // Whether the value is still what this object last made it; another program may have written it.
  bool StillAsSet() const { return !set_ || Read() == *set_; }
  std::string Name() const {
    const std::wstring name = key_ + L"\\" + name_;
    return std::string(name.begin(), name.end());
  }

private:
  struct Value {
    bool Exists = false;
    DWORD Type = 0;
    std::vector<BYTE> Data;
    bool operator==(const Value&) const = default;
  };
  Value Read() const {
    Value value;
    DWORD bytes = 0;
    if (::RegGetValueW(root_, key_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.Type, nullptr, &bytes) !=
        ERROR_SUCCESS)
      return {};
    value.Data.resize(bytes);
    value.Exists = ::RegGetValueW(root_, key_.c_str(), name_.c_str(), RRF_RT_ANY | RRF_NOEXPAND, &value.Type,
                                  value.Data.data(), &bytes) == ERROR_SUCCESS;
    value.Data.resize(bytes);
    return value.Exists ? value : Value{};
  }
  void Write(DWORD type, const void* data, DWORD bytes) {
    const auto* first = static_cast<const BYTE*>(data);
    set_ = Value{true, type, std::vector<BYTE>(first, first + bytes)};
    HKEY key = nullptr;
    ASSERT_EQ(::RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
              ERROR_SUCCESS)
        << Name();
    EXPECT_EQ(::RegSetValueExW(key, name_.c_str(), 0, type, first, bytes), ERROR_SUCCESS) << Name();
    ::RegCloseKey(key);
  }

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
  explicit TShellFoldersHere(const std::filesystem::path& root)
      : FDesktop(root / L"Desktop"), FPrograms(root / L"Programs") {
    std::filesystem::create_directories(FDesktop);
    std::filesystem::create_directories(FPrograms);
    FUserDesktop.Delete();
    FUserPrograms.Delete();
    FShellDesktop.SetText(FDesktop.wstring());
    FShellPrograms.SetText(FPrograms.wstring());
  }
  // A test that failed for a link in the wrong place learns here whether another program rewrote
  // the values meanwhile.
  ~TShellFoldersHere() {
    for (const SavedRegistryValue* value : {&FShellDesktop, &FShellPrograms})
      EXPECT_TRUE(value->StillAsSet()) << value->Name() << " was rewritten during the test, not by it";
  }
  TShellFoldersHere(const TShellFoldersHere&) = delete;
  TShellFoldersHere& operator=(const TShellFoldersHere&) = delete;

  // A value of the wrong type, as a damaged profile may hold.
  void SetNumber(const std::wstring& name, DWORD number) {
    (name == L"Desktop" ? FShellDesktop : FShellPrograms).SetNumber(number);
  }
  // No value at all, as in a profile that never had the old key's values.
  void Remove(const std::wstring& name) { (name == L"Desktop" ? FShellDesktop : FShellPrograms).Delete(); }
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
  TFolderLink(const std::filesystem::path& link, const std::filesystem::path& target) : FLink(link) {
    const std::string hostLink = HostPath(link), hostTarget = HostPath(target);
    if (!hostLink.empty() && !hostTarget.empty())
      StartHost(L"Z:\\bin\\ln", L"ln -s " + Wide(hostTarget) + L" " + Wide(hostLink));
    else
      ::CreateSymbolicLinkW(link.c_str(), target.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | 0x2);
    FMade = WaitFor([&] {
      const DWORD attributes = ::GetFileAttributesW(link.c_str());
      return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
             (attributes & FILE_ATTRIBUTE_DIRECTORY);
    });
  }
  // The link itself goes; what it leads to stays. (Under Wine, RemoveDirectoryW would remove the
  // folder it leads to when that is empty.)
  ~TFolderLink() {
    if (const std::string hostLink = HostPath(FLink); !hostLink.empty())
      StartHost(L"Z:\\bin\\rm", L"rm " + Wide(hostLink));
    else
      ::RemoveDirectoryW(FLink.c_str());
    WaitFor([&] { return ::GetFileAttributesW(FLink.c_str()) == INVALID_FILE_ATTRIBUTES; });
  }
  TFolderLink(const TFolderLink&) = delete;
  TFolderLink& operator=(const TFolderLink&) = delete;

  bool Made() const { return FMade; }

private:
  // The host's name of a path in the prefix; empty outside Wine.
  static std::string HostPath(const std::filesystem::path& path) {
    using Convert = char*(__cdecl*)(const wchar_t*);
    const auto convert = reinterpret_cast<Convert>(
        reinterpret_cast<void*>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
    if (!convert) return {};
    char* host = convert(path.c_str());
    if (!host) return {};
    std::string result = host;
    ::HeapFree(::GetProcessHeap(), 0, host);
    return result;
  }
  static std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }
  // A host program gives no handle to wait on (see StartHost); this waits for its work, up to
  // 10 s.
  template <class Done>
  static bool WaitFor(Done done) {
    for (int i = 0; i < 200; ++i) {
      if (done()) return true;
      ::Sleep(50);
    }
    return done();
  }
  // Starts a host program; its arguments must hold no blanks. Wine runs it outside Windows and
  // reports success with no process at all: the two handles it fills in are whatever its stack
  // held, so they are neither waited on nor closed. Closing them closed whatever this process kept
  // under those numbers, once its cached HKEY_CURRENT_USER, and every later registry call of the
  // test program failed.
  static void StartHost(const std::wstring& program, std::wstring commandLine) {
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION notHandles{};
    ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                     &notHandles);
  }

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
