// The install run: the manifest's selected lines applied to the install folder whole or not at all.
// Every file is first inflated and checked in the run's staging area; then, in manifest order, each
// replaced or deleted file moves into the staging area as a backup and each new file takes its
// name, every step named in the run's journal before it is taken. Any failure undoes the steps in
// reverse; a run killed half way is undone, or finished, by the next run.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "install/FileSystem.h"
#include "install/Payload.h"
#include "payload/DateTime.h"

namespace zarvo::install {

// Why a file was not installed or a link not made; the window words it in its language.
enum class TFailureReason {
  MissingEntry,   // the payload has no entry of that name
  DamagedEntry,   // the entry does not inflate to its size
  OutOfMemory,    // the entry is too large for the memory left
  OutsideFolder,  // the path or mask reaches outside the install folder
  LinkedFolder,   // the folder is a link that may lead anywhere
  InUse,          // another program holds the file
  AccessDenied,
  DiskFull,
  CannotWrite,    // any other failure; Code says which
  NoShellFolder,  // the user's desktop or start-menu folder is not known
  NoProgram,      // the program a link would open is not installed
  LinkNotSaved,
  NoDiskSpace,    // the volume has less free space than the run needs: Needed and Free say how much
};

// The reason a system error code stands for; CannotWrite for any without one of its own.
TFailureReason ReasonFor(DWORD code);

struct TInstallFailure {
  enum class TKind { File, Deletion, Link };
  TInstallFailure() = default;
  TInstallFailure(TKind kind, std::wstring name, TFailureReason reason, DWORD code = 0)
      : Kind(kind), Name(std::move(name)), Reason(reason), Code(code) {}
  TKind Kind = TKind::File;
  std::wstring Name;  // the manifest path or mask, the link's file, or the folder short of space
  TFailureReason Reason = TFailureReason::CannotWrite;
  DWORD Code = 0;     // the system's error code where there is one
  std::vector<std::wstring> Holders;  // InUse: the programs holding the file, where known
  std::uint64_t Needed = 0, Free = 0;  // NoDiskSpace: bytes
};

using TInstallFailures = std::vector<TInstallFailure>;

struct TInstallResult {
  // False when the run changed nothing in the install folder: Failures say why.
  bool Installed = true;
  // Why nothing changed; or, for an installed run, the deletions refused and the links not made.
  TInstallFailures Failures;
};

struct TLineObserver {
  // Line `index` of `count` is next (the progress bar follows it).
  std::function<void(int Index, int Count)> LineStarted;
  // A file is about to be written: its manifest path (the window shows it and handles its
  // pending messages).
  std::function<void(const std::wstring& Path)> FileStarting;
  // The run is busy renaming (its commit, an undo): pending messages may be let through.
  std::function<void()> Working;
};

// Applies `lines` in order to `installDir` (which ends with "\"): a line holding "|K|" deletes by
// mask, any other writes the entry its path names. Empty lines and lines with an empty path are
// passed over. Nothing is ever written, deleted or removed outside installDir; a folder link below
// it is written through only when IsTrustedLink says so, and never searched by a mask.
// All or nothing: a file that cannot be staged (a missing or damaged entry, a path outside the
// folder, too little disk space), a file held open by a program, or any step of the commit that
// fails leaves the folder exactly as it was, and the result says why. A mask that reaches outside or
// through a link is refused and listed; the rest of the run goes on. A read-only file and a folder
// that is not empty are not the mask's to take.
TInstallResult ProcessLines(TPayload& payload, const std::wstring& installDir, const payload::ManifestLines& lines,
                            const TLineObserver& observer = {}, const TFileSystem& files = TFileSystem());

// The one line `path` as a run of its own; the failure, or nothing when it was installed.
std::optional<TInstallFailure> InstallFile(TPayload& payload, const std::wstring& installDir, std::u16string_view path,
                                           const TFileSystem& files = TFileSystem());

// The one deletion line `mask` as a run of its own: what folder + mask matches goes, or nothing
// does. The failure, or nothing.
std::optional<TInstallFailure> DeleteByMask(const std::wstring& folder, std::u16string_view mask,
                                            const TFileSystem& files = TFileSystem());

// What the user chose in the window (or on the command line).
struct TInstallChoices {
  char16_t Edition = u'F';
  bool Forced = false;
  bool Desktop = true;
  bool StartMenu = true;
};

// The whole install run, in its order, for the window, the benchmark and unattended runs alike.
class TInstallRun {
public:
  // installDir ends with "\" and exists. `payload` and `files` must outlive the run.
  TInstallRun(TPayload& payload, std::wstring installDir, const TFileSystem& files = DefaultFiles());

  // What an earlier run that was killed left is undone or finished first; then the selection, the
  // lines and, when the lines landed, the links. `selected` hears how many lines are left to
  // apply once the selection has run.
  TInstallResult Run(const TInstallChoices& choices, const TLineObserver& observer = {},
                     const std::function<void(int Count)>& selected = {});

  // The steps of Run, each alone. Comp filters the payload's FileList in place.
  TInstallFailures Recover();
  void Comp(char16_t edition, bool forced);
  TInstallResult Apply(const TLineObserver& observer);
  TInstallFailures CreateShortcut(const std::wstring& FN, const std::wstring& Cap, bool desktop, bool startMenu);

  static const TFileSystem& DefaultFiles();

private:
  TPayload& FPayload;
  std::wstring FInstallDir;
  const TFileSystem& FFiles;
};

// The date-time's fields taken as they are (no time-zone conversion) as a file time; false for 0
// (no date), before 1601, or for fields that name no moment.
bool DateTimeToFileTime(payload::TDateTime time, FILETIME& fileTime);

// Sets the creation time of the existing file `path` to `time` (fields as they are); the other
// times stay. Does nothing when the file cannot be opened or the time converted.
void SetFileStamp(const std::wstring& path, payload::TDateTime time);

}  // namespace zarvo::install
