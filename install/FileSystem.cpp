// The file-system calls of the run's deletions over Win32.
#include "install/FileSystem.h"

#include "install/FileHolders.h"
#include "install/LinkOwner.h"
#include "platform/Handles.h"

namespace zarvo::install {

std::vector<TFileSystem::TEntry> TFileSystem::Find(const std::wstring& pattern) const {
  std::vector<TEntry> entries;
  WIN32_FIND_DATAW found{};
  platform::UniqueFind search(::FindFirstFileW(pattern.c_str(), &found));
  if (!search) return entries;
  do {
    const std::wstring_view name = found.cFileName;
    if (name == L"." || name == L"..") continue;
    entries.push_back({std::wstring(name), found.dwFileAttributes});
  } while (::FindNextFileW(search.get(), &found));
  return entries;
}

bool TFileSystem::MakeFolder(const std::wstring& path, SECURITY_ATTRIBUTES* security) const {
  return ::CreateDirectoryW(path.c_str(), security) != FALSE;
}

DWORD TFileSystem::Attributes(const std::wstring& path) const { return ::GetFileAttributesW(path.c_str()); }

bool TFileSystem::SetAttributes(const std::wstring& path, DWORD attributes) const {
  return ::SetFileAttributesW(path.c_str(), attributes) != FALSE;
}

// DeleteFileW removes a file link, not what it points to.
bool TFileSystem::RemoveFile(const std::wstring& path) const { return ::DeleteFileW(path.c_str()) != FALSE; }

bool TFileSystem::RemoveFolder(const std::wstring& path) const { return ::RemoveDirectoryW(path.c_str()) != FALSE; }

bool TFileSystem::RemoveUnheld(const std::wstring& path) const {
  // No sharing at all: any handle another program has, whatever it shares, keeps this open out,
  // and while it is open nobody else can start using the file. A running program's image refuses
  // the delete access. Without following a link, the delete takes the link itself.
  platform::UniqueFile file(::CreateFileW(path.c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!file) return false;
  file.reset();
  return ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
}

bool TFileSystem::Rename(const std::wstring& from, const std::wstring& to) const {
  return ::MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;
}

std::optional<std::uint64_t> TFileSystem::FreeSpace(const std::wstring& folder) const {
  ULARGE_INTEGER available{};
  if (!::GetDiskFreeSpaceExW(folder.c_str(), &available, nullptr, nullptr)) return std::nullopt;
  return available.QuadPart;
}

std::vector<std::wstring> TFileSystem::ProgramsHolding(const std::wstring& path) const {
  return install::ProgramsHolding(path);
}

bool TFileSystem::IsTrustedLink(const std::wstring& path) const { return IsTrustedLinkOwner(path); }

TFileAccess TFileSystem::ReadAccess(const std::wstring& path, HANDLE file) const {
  return file != INVALID_HANDLE_VALUE && file != nullptr ? ReadFileAccess(file) : ReadFileAccess(path);
}

std::vector<BYTE> TFileSystem::WholeAccess(HANDLE file) const { return WholeFileAccess(file); }

DWORD TFileSystem::ApplyAccess(const std::wstring& path, const TFileAccess& access) const {
  return ApplyFileAccess(path, access);
}

}  // namespace zarvo::install
