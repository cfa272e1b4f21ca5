// The run's staging folder: one small hidden folder at the install folder's root where each file is
// written first, so that Wine, which looks through a whole folder for every new name, looks
// through the target's folder only once, for the final rename. On Windows a renamed file keeps the
// access entries it inherited where it was made: here those of the install folder, which every
// folder the setup makes, and every folder that inherits from the install folder, gives as well.
#pragma once

#include <string>
#include <map>

#include "install/FileSystem.h"

namespace zarvo::install {

class TStagingFolder {
public:
  // installDir ends with "\". Nothing is made before the first file asks for its place. `files`
  // answers whether a folder is a link; it must outlive this object. Without it, the system does.
  explicit TStagingFolder(std::wstring installDir);
  TStagingFolder(std::wstring installDir, const TFileSystem& files);
  // Removes the folder this run made (it is empty by then; one that is not stays for a later run).
  ~TStagingFolder();
  TStagingFolder(const TStagingFolder&) = delete;
  TStagingFolder& operator=(const TStagingFolder&) = delete;

  // The temporary name for `target` (installDir + a path): in the staging folder, or beside the
  // target when its folder is reached through a link (a junction, a mount point, a symbolic link:
  // maybe another volume, which a rename cannot cross), was found on another volume, or when no
  // staging folder can be made.
  std::wstring TemporaryFor(const std::wstring& target);
  // Whether `temporary` (a name TemporaryFor gave) lies in the staging folder.
  bool Holds(const std::wstring& temporary) const;
  // The staging folder has gone (a deletion mask, another setup's clean-up): made again under a new
  // name. False when it cannot be; TemporaryFor then answers beside the target.
  bool MakeAgain();
  // The staging folder cannot take files even when just made (a path too long, say): every file of
  // the run goes beside its target.
  void Abandon();
  // A rename from the staging folder to `target` was refused as crossing volumes: the files of
  // target's folder are written beside them from now on.
  void WriteBesideIn(const std::wstring& target);

  // The folder with its trailing "\"; empty while none is made.
  const std::wstring& Path() const { return FPath; }

private:
  bool Make();
  bool IsBeside(const std::wstring& folder);

  std::wstring FInstallDir;
  const TFileSystem& FFiles;
  std::wstring FPath;
  bool FUnusable = false;  // could not be made: every file goes beside its target
  // Per folder of a target (and each folder above it, up to the install folder): whether its files
  // are written beside them.
  std::map<std::wstring, bool, std::less<>> FBeside;
};

}  // namespace zarvo::install
