// The Windows tests' helpers that do their work out of line.
#include "tests/support/WinTestSupport.h"

#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>

namespace zarvo::testing {

// A local moment (as the payload keeps its dates) as the file system's UTC file time. Written
// apart from the install run's date conversion on purpose: the tests check that one against it.
FILETIME LocalToFileTime(const payload::DateTimeFields& local) {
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

std::string Read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::filesystem::path& path, const std::string& text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

SavedRegistryValue::SavedRegistryValue(HKEY root, std::wstring key, std::wstring name)
    : root_(root), key_(std::move(key)), name_(std::move(name)), saved_(Read()) {}

SavedRegistryValue::~SavedRegistryValue() {
  if (saved_.Exists)
    Write(saved_.Type, saved_.Data.data(), static_cast<DWORD>(saved_.Data.size()));
  else
    Delete();
}

void SavedRegistryValue::SetText(const std::wstring& text) {
  Write(REG_SZ, text.c_str(), static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

void SavedRegistryValue::SetNumber(DWORD number) { Write(REG_DWORD, &number, sizeof(number)); }

void SavedRegistryValue::Delete() {
  set_ = Value{};
  HKEY key = nullptr;
  if (::RegOpenKeyExW(root_, key_.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) return;
  const LSTATUS deleted = ::RegDeleteValueW(key, name_.c_str());
  EXPECT_TRUE(deleted == ERROR_SUCCESS || deleted == ERROR_FILE_NOT_FOUND) << "cannot delete " << Name() << ": " << deleted;
  ::RegCloseKey(key);
}

bool SavedRegistryValue::StillAsSet() const { return !set_ || Read() == *set_; }

std::string SavedRegistryValue::Name() const {
  const std::wstring name = key_ + L"\\" + name_;
  return std::string(name.begin(), name.end());
}

SavedRegistryValue::Value SavedRegistryValue::Read() const {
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

void SavedRegistryValue::Write(DWORD type, const void* data, DWORD bytes) {
  const auto* first = static_cast<const BYTE*>(data);
  set_ = Value{true, type, std::vector<BYTE>(first, first + bytes)};
  HKEY key = nullptr;
  ASSERT_EQ(::RegCreateKeyExW(root_, key_.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr, &key, nullptr),
            ERROR_SUCCESS)
      << Name();
  EXPECT_EQ(::RegSetValueExW(key, name_.c_str(), 0, type, first, bytes), ERROR_SUCCESS) << Name();
  ::RegCloseKey(key);
}

TShellFoldersHere::TShellFoldersHere(const std::filesystem::path& root)
    : FDesktop(root / L"Desktop"), FPrograms(root / L"Programs") {
  std::filesystem::create_directories(FDesktop);
  std::filesystem::create_directories(FPrograms);
  FUserDesktop.Delete();
  FUserPrograms.Delete();
  FShellDesktop.SetText(FDesktop.wstring());
  FShellPrograms.SetText(FPrograms.wstring());
}

TShellFoldersHere::~TShellFoldersHere() {
  for (const SavedRegistryValue* value : {&FShellDesktop, &FShellPrograms})
    EXPECT_TRUE(value->StillAsSet()) << value->Name() << " was rewritten during the test, not by it";
}

void TShellFoldersHere::SetNumber(const std::wstring& name, DWORD number) {
  (name == L"Desktop" ? FShellDesktop : FShellPrograms).SetNumber(number);
}

void TShellFoldersHere::Remove(const std::wstring& name) {
  (name == L"Desktop" ? FShellDesktop : FShellPrograms).Delete();
}

namespace {

// The host's name of a path in the prefix; empty outside Wine.
std::string HostPath(const std::filesystem::path& path) {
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

std::wstring Wide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

// A host program gives no handle to wait on (see StartHost); this waits for its work, up to 10 s.
template <class Done>
bool WaitFor(Done done) {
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
void StartHost(const std::wstring& program, std::wstring commandLine) {
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION notHandles{};
  ::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                   &notHandles);
}

}  // namespace

TFolderLink::TFolderLink(const std::filesystem::path& link, const std::filesystem::path& target) : FLink(link) {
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

TFolderLink::~TFolderLink() {
  if (const std::string hostLink = HostPath(FLink); !hostLink.empty())
    StartHost(L"Z:\\bin\\rm", L"rm " + Wide(hostLink));
  else
    ::RemoveDirectoryW(FLink.c_str());
  WaitFor([&] { return ::GetFileAttributesW(FLink.c_str()) == INVALID_FILE_ATTRIBUTES; });
}

}  // namespace zarvo::testing
