// The Win32 file-system probe.
#include "install/Win32FileProbe.h"

#include "platform/Handles.h"
#include "platform/Text.h"

namespace zarvo::install {

payload::TDateTime FileTimeToLocalDateTime(const FILETIME& fileTime) {
  FILETIME local{};
  SYSTEMTIME parts{};
  if (!FileTimeToLocalFileTime(&fileTime, &local) || !FileTimeToSystemTime(&local, &parts))
    return 0;
  try {
    return payload::EncodeDateTime({parts.wYear, parts.wMonth, parts.wDay, parts.wHour,
                                    parts.wMinute, parts.wSecond, parts.wMilliseconds});
  } catch (const payload::InvalidDateTimeError&) {
    return 0;  // years above 9999 have no date-time
  }
}

bool Win32FileProbe::FileExists(std::u16string_view path) const {
  const DWORD attributes = GetFileAttributesW(platform::ToWide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::optional<payload::FileStampAndSize> Win32FileProbe::FindFirst(
    std::u16string_view path) const {
  const std::wstring wide = platform::ToWide(path);
  // A name without wildcards is the one entry a search would find: asked for directly, it costs no
  // scan of its folder (a search's cost grows with the folder). A search for a name ending in a
  // separator finds nothing; so does this.
  if (wide.find_first_of(L"*?") == std::wstring::npos) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (wide.empty() || wide.back() == L'\\' || wide.back() == L'/' ||
        !GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data))
      return std::nullopt;
    return payload::FileStampAndSize{FileTimeToLocalDateTime(data.ftLastWriteTime),
                                     static_cast<std::int32_t>(data.nFileSizeLow)};
  }
  // FindFirstFileW reports entries of every attribute; there is nothing to filter.
  WIN32_FIND_DATAW found{};
  const platform::UniqueFind search(FindFirstFileW(wide.c_str(), &found));
  if (!search) return std::nullopt;
  return payload::FileStampAndSize{FileTimeToLocalDateTime(found.ftLastWriteTime),
                                   static_cast<std::int32_t>(found.nFileSizeLow)};
}

}  // namespace zarvo::install
