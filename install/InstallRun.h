// The install run's work on the file system: each selected manifest line in order, a file
// written safely into the install folder or a deletion by mask, and what could not be done.
#pragma once

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/FileSystem.h"
#include "install/Payload.h"
#include "install/StagingFolder.h"
#include "payload/DateTime.h"

namespace zarvo::install {

// Why a file was not installed or a link not made; the window words it in its language.
enum class TFailureReason {
  MissingEntry,   // the payload has no entry of that name
  DamagedEntry,   // the entry does not inflate to its size
  OutOfMemory,    // the entry is too large for the memory left
  OutsideFolder,  // the path or mask reaches outside the install folder
  LinkedFolder,   // the mask's folder is a link, which may lead anywhere
  InUse,          // another program holds the file
  AccessDenied,
  DiskFull,
  CannotWrite,    // any other failure; Code says which
  NoShellFolder,  // the user's desktop or start-menu folder is not known
  NoProgram,      // the program a link would open is not installed
  LinkNotSaved,
};

struct TInstallFailure {
  enum class TKind { File, Deletion, Link };
  TKind Kind = TKind::File;
  std::wstring Name;  // the manifest path or mask, or the link's file
  TFailureReason Reason = TFailureReason::CannotWrite;
  DWORD Code = 0;     // the system's error code where there is one
};

using TInstallFailures = std::vector<TInstallFailure>;

struct TLineObserver {
  // Line `index` of `count` is next (the progress bar follows it).
  std::function<void(int Index, int Count)> LineStarted;
  // A file is about to be written: its manifest path (the window shows it and handles its
  // pending messages).
  std::function<void(const std::wstring& Path)> FileStarting;
};

// Processes `lines` in order into `installDir` (which ends with "\"): a line holding "|K|"
// deletes by mask, any other writes the entry its path names. Empty lines and lines with an
// empty path are passed over. Nothing is ever written, deleted or removed outside installDir.
// Returns what failed, in manifest order; a failure never stops the run. Each step the run takes
// for a line reports the same way: the failure, or nothing when the line was done. The files are
// written first in the run's staging folder (see TStagingFolder), which goes at the end. At the
// end, too, the files this run moved aside are removed when no program holds them any more.
// `files` serves the deletions and the staging folder's look at the target folders.
TInstallFailures ProcessLines(TPayload& payload, const std::wstring& installDir,
                              const payload::ManifestLines& lines, const TLineObserver& observer = {},
                              const TFileSystem& files = TFileSystem());

// Writes the entry `path` to installDir + path: inflated and checked first, written to a
// temporary file and verified, then put in place of the target, whose attributes are cleared; its
// creation time is the entry's date. The temporary file goes to `staging` (see TStagingFolder for
// when it goes beside the target instead), or without one beside the target. A target that a running program
// keeps from being replaced but not from being renamed (its exe, a DLL it has loaded) is moved
// aside under one of the setup's own names in its folder, listed in `movedAside`, and the new file
// takes its name. On any failure the target is as it was and no temporary file stays. Returns the
// failure, or nothing on success.
std::optional<TInstallFailure> InstallFile(TPayload& payload, const std::wstring& installDir, std::u16string_view path,
                                           std::vector<std::wstring>* movedAside = nullptr,
                                           TStagingFolder* staging = nullptr);

// Deletes what `folder` + `mask` matches: files (a read-only one stays; a file link goes as a link),
// and folders that are empty. "." and ".." are never taken, and a folder link is neither searched
// nor removed. Returns the failure of a mask that reaches outside, or whose folder is reached
// through a folder link; a file or folder that stays is none: a deletion takes what it can.
std::optional<TInstallFailure> DeleteByMask(const std::wstring& folder, std::u16string_view mask,
                                            const TFileSystem& files = TFileSystem());

// The date-time's fields taken as they are (no time-zone conversion) as a file time; false for 0
// (no date), before 1601, or for fields that name no moment.
bool DateTimeToFileTime(payload::TDateTime time, FILETIME& fileTime);

// Sets the creation time of the existing file `path` to `time` (fields as they are); the other
// times stay. Does nothing when the file cannot be opened or the time converted.
void SetFileStamp(const std::wstring& path, payload::TDateTime time);

}  // namespace zarvo::install
