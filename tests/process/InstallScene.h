// The scene of the install run's end-to-end tests: a copy of the built setup carrying a payload of
// the test's own, a folder to install into, the user's desktop and programs folders, and the
// readers of what a run left there.
#pragma once

#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "payload/DateTime.h"
#include "tests/payload/ArchiveBuilder.h"
#include "tests/process/Driver.h"

namespace zarvo::process {

namespace fs = std::filesystem;
using payload::testing::ArchiveBuilder;
using payload::testing::Bytes;
using zarvo::testing::LocalToFileTime;

// Inflating and writing a few files is quick; a cold start under Wine is not.
constexpr milliseconds InstallLimit = 60s;

constexpr wchar_t ShellFoldersKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";
// Wine writes "Shell Folders" anew from these whenever a program asks the shell for a folder (a
// link's save does, and so does explorer.exe as it starts), so a scene takes them away meanwhile.
constexpr wchar_t UserShellFoldersKey[] =
    L"Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\User Shell Folders";
constexpr wchar_t LinkName[] = L"Zarvo Lite.lnk";

inline const std::wstring EnglishNote =
    L"Periodically check for updates, it will provide you with the latest version of the program!\r\n\r\n"
    L"To update, get help with work, purchase the program, as well as with suggestions and wishes, please "
    L"visit the program website and e-mail - " ZARVO_SUPPORT_EMAIL;

// The date every entry of the test payloads carries, in local time as the payload keeps it.
inline const payload::DateTimeFields EntryTime{2021, 6, 15, 10, 20, 30, 0};

inline std::uint32_t EntryDosTime() { return payload::EncodeDosDateTime(EntryTime); }

inline std::uint64_t Ticks(const FILETIME& time) {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

inline FILETIME FromTicks(std::uint64_t ticks) {
  return {static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

constexpr std::uint64_t TicksPerDay = 24ull * 3600 * 10'000'000;

// ---- files

inline void WriteBytes(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  ASSERT_TRUE(out.good()) << path;
}

inline std::optional<std::string> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::uint64_t LastWrite(const fs::path& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return 0;
  return Ticks(data.ftLastWriteTime);
}

inline void SetLastWrite(const fs::path& path, const FILETIME& time) {
  HANDLE file = ::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE) << path;
  EXPECT_TRUE(::SetFileTime(file, nullptr, nullptr, &time));
  ::CloseHandle(file);
  ASSERT_EQ(LastWrite(path), Ticks(time)) << path;
}

inline DWORD Attributes(const fs::path& path) { return ::GetFileAttributesW(path.c_str()); }

inline void SetAttributes(const fs::path& path, DWORD attributes) {
  ASSERT_TRUE(::SetFileAttributesW(path.c_str(), attributes)) << path;
}

// Every "~zarvo*.tmp" under root, at any depth.
inline std::vector<fs::path> Leftovers(const fs::path& root) {
  std::vector<fs::path> found;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(root, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error)) {
    std::wstring name = it->path().filename().wstring();
    ::CharLowerBuffW(name.data(), static_cast<DWORD>(name.size()));
    if (name.starts_with(L"~zarvo") && name.ends_with(L".tmp")) found.push_back(it->path());
  }
  return found;
}

// Every file and folder under root, relative, with the folders marked by a trailing "\".
inline std::vector<std::wstring> Tree(const fs::path& root) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    names.push_back(fs::relative(entry.path(), root).wstring() + (entry.is_directory() ? L"\\" : L""));
  std::ranges::sort(names);
  return names;
}

// A file this test process holds open, without sharing unless told, as another program would.
class HeldFile {
public:
  explicit HeldFile(const fs::path& path, DWORD sharing = 0, DWORD access = GENERIC_READ)
      : handle_(::CreateFileW(path.c_str(), access, sharing, nullptr, OPEN_EXISTING, 0, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path << " " << ::GetLastError();
  }
  // Writes at the end of the file, as its program goes on doing.
  void Append(std::string_view text) {
    DWORD written = 0;
    ::SetFilePointer(handle_, 0, nullptr, FILE_END);
    EXPECT_TRUE(::WriteFile(handle_, text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
  }
  ~HeldFile() {
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(handle_);
  }
  HeldFile(const HeldFile&) = delete;
  HeldFile& operator=(const HeldFile&) = delete;

private:
  HANDLE handle_;
};

// ---- links

struct LinkInfo {
  std::wstring Target, Folder, Icon;
  int IconIndex = -1;
};

inline std::optional<LinkInfo> ReadLinkOnce(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  const HRESULT initialised = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  std::optional<LinkInfo> info;
  IShellLinkW* link = nullptr;
  if (SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                   reinterpret_cast<void**>(&link)))) {
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
      if (SUCCEEDED(file->Load(path.c_str(), STGM_READ))) {
        wchar_t text[MAX_PATH] = {};
        LinkInfo read;
        if (SUCCEEDED(link->GetPath(text, MAX_PATH, nullptr, SLGP_RAWPATH))) read.Target = text;
        text[0] = L'\0';
        if (SUCCEEDED(link->GetWorkingDirectory(text, MAX_PATH))) read.Folder = text;
        text[0] = L'\0';
        if (SUCCEEDED(link->GetIconLocation(text, MAX_PATH, &read.IconIndex))) read.Icon = text;
        info = read;
      }
      file->Release();
    }
    link->Release();
  }
  if (SUCCEEDED(initialised)) ::CoUninitialize();
  return info;
}

// Wine's desktop window reads the links that appear in the desktop folder; a read that meets it
// fails, so it is tried again for a while.
inline std::optional<LinkInfo> ReadLink(const fs::path& path) {
  for (int attempt = 0;; ++attempt) {
    if (std::optional<LinkInfo> info = ReadLinkOnce(path)) return info;
    if (attempt == 30) return std::nullopt;
    ::Sleep(100);
  }
}

// The link opens the installed program in the install folder and shows the program's own icon.
inline void ExpectLinkTo(const fs::path& link, const std::wstring& installDir) {
  SCOPED_TRACE(link.string());
  const std::optional<LinkInfo> info = ReadLink(link);
  ASSERT_TRUE(info.has_value()) << (fs::exists(link) ? "a link that cannot be loaded" : "no link file");
  EXPECT_EQ(info->Target, installDir + L"ZarvoF.exe");
  EXPECT_EQ(info->Folder, installDir);
  EXPECT_EQ(info->Icon, installDir + L"ZarvoF.exe");
  EXPECT_EQ(info->IconIndex, 0);
}

// ---- the setup copy

struct Entry {
  std::string Name;
  std::string Content;
};

// The manifest first, as the packer writes it, then the entries, each dated EntryTime.
inline Bytes BuildPayload(std::string_view manifest, const std::vector<Entry>& entries) {
  ArchiveBuilder archive;
  archive.Entry("list", manifest);
  for (const Entry& entry : entries) archive.Entry(entry.Name, entry.Content, EntryDosTime());
  return archive.Build();
}

inline BOOL CALLBACK CollectLanguage(HMODULE, LPCWSTR, LPCWSTR, WORD language, LONG_PTR found) {
  reinterpret_cast<std::vector<WORD>*>(found)->push_back(language);
  return TRUE;
}

// The languages a module's "MAIN" of type "EXEFILE" is held in.
inline std::vector<WORD> PayloadLanguages(const fs::path& exe) {
  std::vector<WORD> languages;
  HMODULE module = ::LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
  EXPECT_NE(module, nullptr) << ::GetLastError();
  if (!module) return languages;
  ::EnumResourceLanguagesW(module, L"EXEFILE", L"MAIN", CollectLanguage, reinterpret_cast<LONG_PTR>(&languages));
  ::FreeLibrary(module);
  return languages;
}

// The built setup copied into `folder` with `payload` in place of its resource "MAIN".
class SetupCopy {
public:
  SetupCopy(const fs::path& folder, const Bytes& payload) : path_(folder / L"ZarvoFRE.exe") {
    fs::create_directories(folder);
    Make(payload);
  }
  std::wstring Path() const { return path_.wstring(); }

private:
  void Make(const Bytes& payload) {
    fs::copy_file(SetupExe(), path_, fs::copy_options::overwrite_existing);
    // windres files the build's payload under US English, not neutral: the same language
    // replaces it, where another would add a second "MAIN".
    const std::vector<WORD> languages = PayloadLanguages(path_);
    ASSERT_EQ(languages.size(), 1u) << "the built setup should hold one payload";
    HANDLE update = ::BeginUpdateResourceW(path_.c_str(), FALSE);
    ASSERT_NE(update, nullptr) << ::GetLastError();
    EXPECT_TRUE(::UpdateResourceW(update, L"EXEFILE", L"MAIN", languages.front(),
                                  const_cast<std::uint8_t*>(payload.data()), static_cast<DWORD>(payload.size())));
    EXPECT_TRUE(::EndUpdateResourceW(update, FALSE)) << ::GetLastError();
    Check(payload, languages.front());
  }

  // The copy holds exactly one "MAIN", and it is the new payload: the build's was replaced, not
  // joined by a second language.
  void Check(const Bytes& payload, WORD language) const {
    EXPECT_EQ(PayloadLanguages(path_), std::vector<WORD>{language});
    HMODULE module = ::LoadLibraryExW(path_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(module, nullptr) << ::GetLastError();
    HRSRC found = ::FindResourceW(module, L"MAIN", L"EXEFILE");
    EXPECT_NE(found, nullptr);
    if (found) {
      const auto* bytes = static_cast<const std::uint8_t*>(::LockResource(::LoadResource(module, found)));
      const DWORD size = ::SizeofResource(module, found);
      EXPECT_TRUE(bytes && Bytes(bytes, bytes + size) == payload) << "the copy carries other bytes";
    }
    ::FreeLibrary(module);
  }

  fs::path path_;
};

// ---- the window after the run

inline BOOL CALLBACK CollectAll(HWND window, LPARAM found) {
  reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
  return TRUE;
}

// The closing note: a visible multi-line edit box in GP; null before the run has ended.
inline HWND ClosingNote(const SetupWindow& setup) {
  std::vector<HWND> children;
  ::EnumChildWindows(setup.GP, CollectAll, reinterpret_cast<LPARAM>(&children));
  for (HWND child : children) {
    if (::GetParent(child) != setup.GP || _wcsicmp(ClassOf(child).c_str(), L"EDIT") != 0) continue;
    if ((::GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE) && ::IsWindowVisible(child)) return child;
  }
  return nullptr;
}

// The window is as before a run: its options shown and no note.
inline void ExpectReady(SetupProcess& process, const SetupWindow& setup) {
  EXPECT_TRUE(process.Running());
  EXPECT_TRUE(::IsWindowVisible(setup.GP));
  EXPECT_TRUE(::IsWindowVisible(setup.Panel4));
  EXPECT_TRUE(::IsWindowVisible(setup.Panel6));
  EXPECT_TRUE(::IsWindowVisible(setup.Edit1));
  EXPECT_FALSE(::IsWindowVisible(setup.Panel3));
  EXPECT_EQ(ClosingNote(setup), nullptr);
}

inline HWND KeyTarget(SetupProcess& process, const SetupWindow& setup) {
  HWND focus = process.Focus();
  return focus ? focus : setup.Form;
}

// Enter on the ready window; the note's text once the run has ended, or nothing.
inline std::optional<std::wstring> InstallWithEnter(SetupProcess& process, const SetupWindow& setup) {
  PostKey(KeyTarget(process, setup), VK_RETURN);
  HWND note = nullptr;
  WaitUntil([&] { return (note = ClosingNote(setup)) != nullptr || !process.Running(); }, InstallLimit);
  if (!note) {
    ADD_FAILURE() << "no closing note; running: " << process.Running() << ", message boxes: "
                  << ::testing::PrintToString(process.MessageBoxTexts());
    return std::nullopt;
  }
  // The options gave their place to the note.
  EXPECT_FALSE(::IsWindowVisible(setup.Panel4));
  EXPECT_FALSE(::IsWindowVisible(setup.Panel6));
  EXPECT_FALSE(::IsWindowVisible(setup.Panel3));
  return TextOf(note);
}

// Enter on the finished window closes it; the exit code.
inline std::optional<DWORD> CloseWithEnter(SetupProcess& process, const SetupWindow& setup) {
  PostKey(KeyTarget(process, setup), VK_RETURN);
  return process.WaitForExit(ExitLimit);
}

// Enter on the ready window, a closing note that lists no failure, Enter to close, exit code 0.
inline void InstallAndCloseWithoutFailures(SetupProcess& process, const SetupWindow& setup) {
  const std::optional<std::wstring> note = InstallWithEnter(process, setup);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(*note, EnglishNote);
  EXPECT_EQ(CloseWithEnter(process, setup), std::optional<DWORD>(0));
}

// ---- a scene: a setup copy, a folder to install into, the user's desktop and programs folders

class InstallScene : public ::testing::Test {
protected:
  InstallScene()
      : desktopValue_(HKEY_CURRENT_USER, ShellFoldersKey, L"Desktop"),
        programsValue_(HKEY_CURRENT_USER, ShellFoldersKey, L"Programs"),
        userDesktopValue_(HKEY_CURRENT_USER, UserShellFoldersKey, L"Desktop"),
        userProgramsValue_(HKEY_CURRENT_USER, UserShellFoldersKey, L"Programs") {}

  void SetUp() override {
    fs::create_directories(Temp());
    fs::create_directories(Desktop());
    fs::create_directories(Programs());
    fs::create_directories(Parent());
    userDesktopValue_.Delete();
    userProgramsValue_.Delete();
    desktopValue_.SetText(Desktop().wstring());
    programsValue_.SetText(Programs().wstring());
  }
  void TearDown() override {
    // Read-only files would keep the folder from being removed.
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(root_.Path(), error);
         !error && it != fs::recursive_directory_iterator(); it.increment(error))
      ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
  }

  fs::path Temp() const { return root_.Path() / L"temp"; }
  fs::path Desktop() const { return root_.Path() / L"desktop"; }
  fs::path Programs() const { return root_.Path() / L"programs"; }
  fs::path Parent() const { return root_.Path() / L"parent"; }
  fs::path Install() const { return Parent() / L"Zarvo"; }
  // As the setup names it: the folder box's text with its trailing backslash.
  std::wstring InstallDir() const { return Install().wstring() + L"\\"; }

  SetupProcess Start(const SetupCopy& setup, const std::wstring& folder) {
    return SetupProcess(L"/update " + Quoted(folder), Temp(), setup.Path());
  }

  // A whole run of `setup` into `folder` that lists no failure.
  void InstallWholly(const SetupCopy& setup, const std::wstring& folder) {
    SetupProcess process = Start(setup, folder);
    SetupWindow window;
    ASSERT_NO_FATAL_FAILURE(StartAndFind(process, window));
    ASSERT_NO_FATAL_FAILURE(InstallAndCloseWithoutFailures(process, window));
  }

  // A run of `setup` into `folder`: Enter, the closing note, Enter to close with exit code 0. The
  // note's text; nothing when the window or the note did not come.
  std::optional<std::wstring> NoteOfARun(const SetupCopy& setup, const std::wstring& folder) {
    SetupProcess process = Start(setup, folder);
    SetupWindow window;
    StartAndFind(process, window);
    if (HasFatalFailure()) return std::nullopt;
    std::optional<std::wstring> note = InstallWithEnter(process, window);
    if (note) {
      EXPECT_EQ(CloseWithEnter(process, window), std::optional<DWORD>(0));
    }
    return note;
  }

  void ExpectLockFileLeftEmpty() {
    const fs::path lock = Temp() / L"zarvo.tmp";
    ASSERT_TRUE(fs::is_regular_file(lock));
    EXPECT_EQ(fs::file_size(lock), 0u);
  }

  void ExpectBothLinks() {
    ExpectLinkTo(Desktop() / LinkName, InstallDir());
    ExpectLinkTo(Programs() / LinkName, InstallDir());
  }

  TemporaryFolder root_;
  SavedRegistryValue desktopValue_, programsValue_;
  SavedRegistryValue userDesktopValue_, userProgramsValue_;
};


inline std::string FileBytes(std::string_view hostPath) {
  const std::optional<std::string> bytes = ReadBytes(WindowsPath(hostPath));
  EXPECT_TRUE(bytes.has_value()) << hostPath;
  return bytes.value_or(std::string());
}

// A program the test starts from the install folder, as the user started the product; ended by
// its own process handle when the test is done with it.
class RunningProgram {
public:
  // `folder` is its current folder and, when `ownTemp` is set, its temporary folder too, so that a
  // setup it starts takes its lock there.
  RunningProgram(const fs::path& exe, const std::wstring& arguments, const fs::path& folder, bool ownTemp = false) {
    static int made = 0;
    const std::wstring readyName =
        L"zarvo-resident-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++made);
    HANDLE ready = ::CreateEventW(nullptr, TRUE, FALSE, readyName.c_str());
    std::wstring commandLine = Quoted(exe.wstring()) + L" " + arguments + L" --ready " + readyName;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    std::wstring environment = ownTemp ? EnvironmentWithTemp(folder.wstring()) : std::wstring();
    if (!::CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          ownTemp ? CREATE_UNICODE_ENVIRONMENT : 0, ownTemp ? environment.data() : nullptr,
                          folder.c_str(), &startup, &info_)) {
      ADD_FAILURE() << "CreateProcessW failed: " << ::GetLastError();
      info_ = {};
    } else {
      const HANDLE both[2] = {ready, info_.hProcess};
      EXPECT_EQ(::WaitForMultipleObjects(2, both, FALSE, 20000), WAIT_OBJECT_0) << "not ready: " << exe;
    }
    ::CloseHandle(ready);
  }
  ~RunningProgram() { End(); }
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  bool Running() const { return info_.hProcess && ::WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  void End() {
    if (!info_.hProcess) return;
    ::TerminateProcess(info_.hProcess, 9);
    ::WaitForSingleObject(info_.hProcess, 10000);
    ::CloseHandle(info_.hThread);
    ::CloseHandle(info_.hProcess);
    info_ = {};
  }

private:
  PROCESS_INFORMATION info_{};
};

// The product's files: a program, a second program, the module the first loads, a text.
inline std::vector<Entry> ProductFiles(std::string_view version) {
  const std::string program = FileBytes(ZARVO_TEST_RESIDENT);
  const std::string module = FileBytes(ZARVO_TEST_MODULE);
  // Bytes after the image change nothing in how it runs; each version has a size of its own.
  std::string tail = "\n";
  tail.append(version).append(" of the product");
  std::string readme = "Read me, ";
  readme.append(version);
  return {{"ZarvoF.exe", program + tail},
          {"bin\\helper.exe", program + tail},
          {"bin\\module.dll", module + tail},
          {"docs\\readme.txt", readme}};
}

constexpr char ProductManifest[] =
    "ZarvoF.exe||#|Program\r\nbin\\helper.exe||#|Second program\r\nbin\\module.dll||#|Its module\r\n"
    "docs\\readme.txt||#|Read me\r\n";

inline void WriteProduct(const fs::path& folder, const std::vector<Entry>& files) {
  for (const Entry& file : files) WriteBytes(folder / file.Name, file.Content);
}

inline std::vector<std::wstring> ProductTree() {
  return {L"ZarvoF.exe", L"bin\\", L"bin\\helper.exe", L"bin\\module.dll", L"docs\\", L"docs\\readme.txt"};
}

}  // namespace zarvo::process
