// The run's staging area: one hidden folder at the install folder's root that holds the run's
// journal, every file the run stages and the backup of every file it replaces or deletes. Being on
// the install folder's volume, each of them takes or gives a name there in one rename.
#pragma once

#include <string>

#include "install/FileSystem.h"
#include "install/Journal.h"

namespace zarvo::install {

class TStagingArea {
public:
  // installDir ends with "\". Nothing is made before Make. `files` outlives the area.
  TStagingArea(std::wstring installDir, const TFileSystem& files);
  TStagingArea(const TStagingArea&) = delete;
  TStagingArea& operator=(const TStagingArea&) = delete;

  // Makes the hidden folder "~zarvo<process>-<n>.tmp" and its journal, held by this object.
  // 0 or the system's error.
  DWORD Make();
  bool Made() const { return !FPath.empty(); }

  // A new name for a staged file or a backup; its numbered folder is made on the way. Wine looks
  // through a whole folder for every new name: a few hundred names a folder keep that cheap.
  DWORD NextItem(std::wstring& path);

  // The folder with its trailing "\"; empty before Make.
  const std::wstring& Path() const { return FPath; }
  // `path` (inside the install folder) relative to it, as the journal names it.
  std::wstring Relative(const std::wstring& path) const { return path.substr(FInstallDir.size()); }
  TJournal& Journal() { return FJournal; }

private:
  std::wstring FInstallDir;
  const TFileSystem& FFiles;
  std::wstring FPath;
  TJournal FJournal;
  unsigned FItems = 0;
};

}  // namespace zarvo::install
