// The staging area's folder, journal and numbered names.
#include "install/StagingArea.h"

#include <windows.h>

#include "install/Leftovers.h"
#include "platform/Text.h"

namespace zarvo::install {
namespace {

constexpr unsigned ItemsPerFolder = 256;

}  // namespace

TStagingArea::TStagingArea(std::wstring installDir, const TFileSystem& files)
    : FInstallDir(std::move(installDir)), FFiles(files) {}

DWORD TStagingArea::Make() {
  DWORD code = ERROR_ALREADY_EXISTS;
  // A name of a killed run of an earlier process with this id may still be taken: the next one.
  for (int attempt = 0; attempt < 8 && code == ERROR_ALREADY_EXISTS; ++attempt) {
    const std::wstring path = FInstallDir + OwnTemporaryName();
    if (!FFiles.MakeFolder(path, nullptr)) {
      code = ::GetLastError();
      continue;
    }
    FFiles.SetAttributes(path, FILE_ATTRIBUTE_HIDDEN);
    FPath = path + L"\\";
    if ((code = FJournal.Create(FPath + std::wstring(JournalName))) != 0) return code;
    return 0;
  }
  return code;
}

DWORD TStagingArea::NextItem(std::wstring& path) {
  const unsigned item = FItems++;
  const std::wstring folder = FPath + platform::Decimal(item / ItemsPerFolder);
  if (item % ItemsPerFolder == 0 && !FFiles.MakeFolder(folder, nullptr) &&
      ::GetLastError() != ERROR_ALREADY_EXISTS)
    return ::GetLastError();
  path = folder + L"\\" + platform::Decimal(item % ItemsPerFolder);
  return 0;
}

}  // namespace zarvo::install
