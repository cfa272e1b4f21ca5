// Renaming a file through its own handle.
#include "install/HandleRename.h"

#include <cstddef>
#include <cstring>
#include <string_view>
#include <vector>

#include "payload/Manifest.h"
#include "platform/Text.h"

namespace zarvo::install {
namespace {

// A part the Win32 layer passes through unchanged.
bool IsPlainPart(std::wstring_view part) {
  if (part.empty() || part.back() == L'.' || part.back() == L' ') return false;
  return !payload::IsDeviceName(platform::FromWide(part));
}

bool IsDriveLetter(wchar_t unit) { return (unit >= L'A' && unit <= L'Z') || (unit >= L'a' && unit <= L'z'); }

}  // namespace

std::optional<std::wstring> SystemPathFor(const std::wstring& path) {
  // Past MAX_PATH the Win32 calls that later read or remove the file fail; the rename should too.
  if (path.size() >= MAX_PATH) return std::nullopt;
  std::wstring_view rest;
  std::wstring system;
  if (path.size() > 3 && IsDriveLetter(path[0]) && path[1] == L':' && path[2] == L'\\') {
    system = L"\\??\\" + path.substr(0, 3);
    rest = std::wstring_view(path).substr(3);
  } else if (path.size() > 2 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'?' && path[2] != L'.') {
    // \\server\share\...: the server and share are parts like the others.
    system = L"\\??\\UNC\\";
    rest = std::wstring_view(path).substr(2);
  } else {
    // Relative, drive-relative, or already a \\?\ or \\.\ name: MoveFileExW knows those best.
    return std::nullopt;
  }
  if (rest.find(L'/') != std::wstring_view::npos) return std::nullopt;
  for (std::size_t start = 0;;) {
    const std::size_t end = rest.find(L'\\', start);
    if (!IsPlainPart(rest.substr(start, end == std::wstring_view::npos ? std::wstring_view::npos : end - start)))
      return std::nullopt;
    if (end == std::wstring_view::npos) break;
    start = end + 1;
  }
  system.append(rest);
  return system;
}

DWORD RenameOpenFile(HANDLE file, const std::wstring& target, bool replace) {
  const std::optional<std::wstring> name = SystemPathFor(target);
  if (!name) return ERROR_NOT_SUPPORTED;
  const std::size_t nameBytes = name->size() * sizeof(wchar_t);
  // The structure ends in the name; it is allocated with room for it, suitably aligned.
  std::vector<std::byte> buffer(offsetof(FILE_RENAME_INFO, FileName) + nameBytes + sizeof(wchar_t));
  FILE_RENAME_INFO info{};
  info.ReplaceIfExists = replace ? TRUE : FALSE;
  info.RootDirectory = nullptr;
  info.FileNameLength = static_cast<DWORD>(nameBytes);
  std::memcpy(buffer.data(), &info, offsetof(FILE_RENAME_INFO, FileName));
  std::memcpy(buffer.data() + offsetof(FILE_RENAME_INFO, FileName), name->data(), nameBytes);
  if (!::SetFileInformationByHandle(file, FileRenameInfo, buffer.data(), static_cast<DWORD>(buffer.size())))
    return ::GetLastError();
  return 0;
}

}  // namespace zarvo::install
