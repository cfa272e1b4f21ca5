// The install run: plan, check the space, stage, commit with the journal, undo or finish.
#include "install/InstallRun.h"

#include <algorithm>
#include <map>
#include <set>
#include <new>

#include "install/EntryFile.h"
#include "install/FolderSecurity.h"
#include "install/HandleRename.h"
#include "install/InstallFolder.h"
#include "install/Leftovers.h"
#include "install/Recovery.h"
#include "install/Shortcuts.h"
#include "install/StagingArea.h"
#include "payload/Manifest.h"
#include "platform/Handles.h"
#include "platform/Text.h"

namespace zarvo::install {
namespace {

using platform::ToWide;
using TKind = TInstallFailure::TKind;
using TStepKind = TJournalStep::TKind;

// Handles the run keeps open between its phases, so that a file is not opened again by name (a
// look through its folder under Wine): well below the descriptors a process may have.
constexpr std::size_t HandlesKept = 4096;
// What a new folder's image adds to its files' paths, at most: "~zarvo<process>-<n>.tmp\new\".
constexpr std::size_t LongestAreaName = 40;
// The commit lets messages through every so many steps.
constexpr int StepsBetweenMessages = 64;
// What a file takes on the volume beyond its bytes, at most: its last cluster.
constexpr std::uint64_t Cluster = 4096;

TInstallFailure Failure(TKind kind, std::wstring name, TFailureReason reason, DWORD code = 0) {
  return {kind, std::move(name), reason, code};
}

bool IsHeldCode(DWORD code) { return ReasonFor(code) == TFailureReason::InUse; }

// The folder part of a path, without its separator.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Opens an existing file so that no one else has it open while the handle lives: another program's
// handle, whatever it shares, keeps this open out (ERROR_SHARING_VIOLATION). A running program's
// image has no handle and is let through: it may be renamed, not written. A file link is opened as
// the link. Reading its access is no use that others' sharing keeps out.
platform::UniqueFile OpenAlone(const std::wstring& path, DWORD& code) {
  platform::UniqueFile file(::CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE, 0, nullptr,
                                          OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  code = file ? 0 : ::GetLastError();
  return file;
}

// Renames the file open in `file` (`from`) to the free name `to`: through the handle, or by name
// when the handle's call cannot take the name (the handle is then closed first, since it shares
// nothing). 0 or the error.
DWORD MoveOpenFile(platform::UniqueFile& file, const std::wstring& from, const std::wstring& to,
                   const TFileSystem& files) {
  if (file) {
    const DWORD code = RenameOpenFile(file.get(), to, false);
    if (code == 0 || code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) return code;
    file.reset();
  }
  return files.Rename(from, to) ? 0 : ::GetLastError();
}

void StampThrough(HANDLE file, payload::TDateTime time) {
  FILETIME creation;
  if (DateTimeToFileTime(time, creation)) ::SetFileTime(file, &creation, nullptr, nullptr);
}

// One selected line as the run sees it.
struct TPlannedLine {
  bool Deletion = false;
  int Index = 0;  // in the selected lines, for the progress
  std::u16string_view Path;
  std::wstring Target;          // a file's full path, or a mask's whole pattern
  payload::TFileItem Item;      // a file's entry
  std::wstring LinkFolder;      // the folder link a file's folder is reached through, if any
  std::wstring Staged;          // where the file was staged
  platform::UniqueFile Written; // the staged file, while the run keeps it open
  platform::UniqueFile Old;     // the file it replaces, held alone since the check
  bool Fresh = false;           // no file had its name when the run looked
  // The first folder on the way to the target that is not there: the file is staged in that
  // folder's image in the staging area, and the whole folder takes its name in one rename.
  std::wstring NewFolder;
};

struct TBackup {
  std::wstring Path;
  platform::UniqueFile File;  // held alone, so that it can be deleted through the handle
};

class TRun {
public:
  TRun(TPayload& payload, const std::wstring& installDir, const payload::ManifestLines& lines,
       const TLineObserver& observer, const TFileSystem& files)
      : FPayload(payload), FInstallDir(installDir), FLines(lines), FObserver(observer), FFiles(files),
        FArea(installDir, files) {}

  TInstallResult Execute() {
    TInstallResult result;
    if (!Plan() || !CheckSpace() || !CheckHeld() || !Stage() || !Commit()) {
      Abort();
      result.Installed = false;
      result.Failures = std::move(FFatal);
      // What was refused on the way still was.
      result.Failures.insert(result.Failures.end(), FRefused.begin(), FRefused.end());
      return result;
    }
    Finish();
    result.Failures = std::move(FRefused);
    return result;
  }

private:
  // The lines' paths and entries, the links on the way: what would fail before anything is made.
  bool Plan() {
    const int count = static_cast<int>(FLines.size());
    for (int i = 0; i < count; ++i) {
      const std::u16string& line = FLines[static_cast<std::size_t>(i)];
      TPlannedLine planned;
      planned.Index = i;
      planned.Path = payload::CutManifestLine(line).Path;
      planned.Deletion = payload::IsDeletionLine(line);
      if (planned.Path.empty()) continue;
      const bool unsafe = !payload::UnsafePathProblem(planned.Path).empty();
      planned.Target = FInstallDir + ToWide(planned.Path);
      if (planned.Deletion) {
        if (unsafe) {
          FRefused.push_back(Failure(TKind::Deletion, ToWide(planned.Path), TFailureReason::OutsideFolder));
          continue;
        }
        // A folder link may lead anywhere; what lies behind it is not the setup's to delete.
        const TLinkFacts link = LinkOf(FolderOf(planned.Target));
        if (!link.Folder.empty()) {
          FRefused.push_back(Failure(TKind::Deletion, ToWide(planned.Path), TFailureReason::LinkedFolder));
          continue;
        }
      } else {
        if (unsafe) {
          FFatal.push_back(Failure(TKind::File, ToWide(planned.Path), TFailureReason::OutsideFolder));
          continue;
        }
        const payload::ArchiveItemLookup entry = FindEntry(FPayload, planned.Path);
        if (!entry.Found) {
          FFatal.push_back(Failure(TKind::File, ToWide(planned.Path), TFailureReason::MissingEntry));
          continue;
        }
        planned.Item = entry.Item;
        const TLinkFacts link = LinkOf(FolderOf(planned.Target));
        if (!link.Trusted) {
          FFatal.push_back(Failure(TKind::File, ToWide(planned.Path), TFailureReason::LinkedFolder));
          continue;
        }
        planned.LinkFolder = link.Folder;
      }
      FPlanned.push_back(std::move(planned));
    }
    PlanNewFolders();
    return FFatal.empty();
  }

  // The first folder of `folder`, from the install folder down, that is not there.
  std::wstring FirstMissing(const std::wstring& folder) const {
    if (folder.size() < FInstallDir.size()) return {};
    std::wstring above = FirstMissing(FolderOf(folder));
    if (!above.empty()) return above;
    return FMissing.contains(folder) ? folder : std::wstring();
  }

  static bool IsWithin(const std::wstring& path, const std::wstring& folder) {
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           (path[folder.size()] == L'\\' || path[folder.size()] == L'/');
  }

  // Files whose folder is not there yet are written straight into its image in the staging area,
  // and the folder takes its name once: no file of it is renamed or looked for again. Not where a
  // mask looks inside that folder (the mask then meets the folder's files in manifest order), nor
  // where a file's path in the image would be too long.
  void PlanNewFolders() {
    std::set<std::wstring, std::less<>> searched;
    for (const TPlannedLine& line : FPlanned)
      if (line.Deletion) searched.insert(FolderOf(line.Target));
    // A path that the image's longer one would take past the Win32 layer's limit.
    for (const TPlannedLine& line : FPlanned)
      if (!line.Deletion && line.Target.size() + LongestAreaName >= MAX_PATH) searched.insert(FolderOf(line.Target));
    for (TPlannedLine& line : FPlanned) {
      if (line.Deletion || !line.LinkFolder.empty()) continue;
      const std::wstring folder = FirstMissing(FolderOf(line.Target));
      if (folder.empty()) continue;
      const bool masked = std::any_of(searched.begin(), searched.end(), [&](const std::wstring& mask) {
        return mask == folder || IsWithin(mask, folder);
      });
      if (!masked) line.NewFolder = folder;
    }
  }

  struct TLinkFacts {
    std::wstring Folder;  // the first folder link on the way down from the install folder
    bool Trusted = true;
  };

  // Each folder asked once for the run, from the install folder down.
  TLinkFacts LinkOf(const std::wstring& folder) {
    if (folder.size() < FInstallDir.size()) return {};
    if (const auto known = FLinks.find(folder); known != FLinks.end()) return known->second;
    TLinkFacts facts = LinkOf(FolderOf(folder));
    const DWORD attributes = FFiles.Attributes(folder);
    if (facts.Folder.empty()) {
      if (IsFolder(attributes))
        FFolders.insert(folder);
      else
        FMissing.insert(folder);
    }
    // Every link on the way must be one the run may write through, the first and any behind it.
    if (IsLink(attributes)) {
      if (facts.Folder.empty()) facts.Folder = folder;
      facts.Trusted = facts.Trusted && FFiles.IsTrustedLink(folder);
    }
    FLinks.emplace(folder, facts);
    return facts;
  }

  // Every staged byte on its volume, before any is written.
  bool CheckSpace() {
    std::map<std::wstring, std::uint64_t> needed;
    for (const TPlannedLine& line : FPlanned) {
      if (line.Deletion) continue;
      const std::uint64_t size = static_cast<std::uint64_t>(line.Item.Size);
      // The file's bytes to its last cluster, and its share of the journal and the numbered folders.
      needed[line.LinkFolder] += (size + Cluster - 1) / Cluster * Cluster + 2 * Cluster;
    }
    for (const auto& [link, bytes] : needed) {
      const std::wstring folder = link.empty() ? FInstallDir : link;
      const std::optional<std::uint64_t> free = FFiles.FreeSpace(folder);
      if (free && *free < bytes) {
        TInstallFailure failure = Failure(TKind::File, folder, TFailureReason::NoDiskSpace);
        failure.Needed = bytes;
        failure.Free = *free;
        FFatal.push_back(std::move(failure));
      }
    }
    return FFatal.empty();
  }

  // No file the run replaces or a mask takes may be open in another program: its program would
  // go on with the old file, or write into a backup that goes. Each is held alone from here on,
  // while the handles last, so that none is opened meanwhile.
  bool CheckHeld() {
    for (TPlannedLine& line : FPlanned) {
      if (line.Deletion) {
        for (const TFileSystem::TEntry& found : FFiles.Find(line.Target)) {
          if (IsFolder(found.Attributes) || (found.Attributes & FILE_ATTRIBUTE_READONLY)) continue;
          const std::wstring path = FolderOf(line.Target) + L"\\" + found.Name;
          // Held by this run for an earlier line: no one else has it open.
          if (FHeldByRun.contains(UpperCase(path))) continue;
          DWORD code = 0;
          OpenAlone(path, code);
          if (IsHeldCode(code)) Held(TKind::Deletion, path);
        }
        continue;
      }
      // One look through each folder rather than one for each name: under Wine every look for a
      // name that is not there reads the whole folder.
      const std::wstring folder = FolderOf(line.Target);
      if (!NamesIn(folder).contains(UpperCase(line.Target.substr(folder.size() + 1)))) {
        line.Fresh = true;
        continue;
      }
      // Named twice, the file is held once; the later line looks at it again in the commit.
      const std::wstring key = UpperCase(line.Target);
      if (FHeldByRun.contains(key)) continue;
      DWORD code = 0;
      platform::UniqueFile old = OpenAlone(line.Target, code);
      if (IsHeldCode(code)) Held(TKind::File, line.Target);
      if (old && FHandles < HandlesKept) {
        line.Old = std::move(old);
        FHeldByRun.emplace(key, &line);
        ++FHandles;
      }
    }
    return FFatal.empty();
  }

  static std::wstring UpperCase(std::wstring name) {
    if (!name.empty()) ::CharUpperBuffW(name.data(), static_cast<DWORD>(name.size()));
    return name;
  }

  // The names in `folder`, in capitals, read once a run.
  const std::set<std::wstring, std::less<>>& NamesIn(const std::wstring& folder) {
    auto [names, added] = FNames.try_emplace(folder);
    if (added && !FMissing.contains(folder))
      for (const TFileSystem::TEntry& entry : FFiles.Find(folder + L"\\*")) names->second.insert(UpperCase(entry.Name));
    return names->second;
  }

  void Held(TKind kind, const std::wstring& path) {
    TInstallFailure failure = Failure(kind, path.substr(FInstallDir.size()), TFailureReason::InUse, ERROR_SHARING_VIOLATION);
    failure.Holders = FFiles.ProgramsHolding(path);
    FFatal.push_back(std::move(failure));
  }

  // Every file inflated and checked in the staging area (beside its target behind a folder link).
  bool Stage() {
    if (FPlanned.empty()) return true;
    if (const DWORD code = FArea.Make()) {
      FFatal.push_back(Failure(TKind::File, FInstallDir, ReasonFor(code), code));
      return false;
    }
    const int count = static_cast<int>(FLines.size());
    for (TPlannedLine& line : FPlanned) {
      if (FObserver.LineStarted) FObserver.LineStarted(line.Index, count);
      if (line.Deletion) continue;
      if (FObserver.FileStarting) FObserver.FileStarting(ToWide(line.Path));
      DWORD code = 0;
      if (!line.NewFolder.empty()) {
        line.Staged = FArea.Path() + L"new\\" + FArea.Relative(line.Target);
        code = MakeImageFolders(FolderOf(line.Staged));
        if (code == 0) {
          const TEntryFileResult result = WriteEntryFile(line.Staged, FPayload.ArchiveStream, line.Item, line.Written, FFiles);
          // Named twice in the manifest: the later line replaces the earlier one's file in the commit.
          if (result.Outcome == TEntryFileResult::TOutcome::NotCreated && result.Code == ERROR_FILE_EXISTS) {
            line.NewFolder.clear();
          } else {
            if (result.Outcome == TEntryFileResult::TOutcome::Damaged) return Fatal(line, TFailureReason::DamagedEntry, 0);
            if (result.Outcome != TEntryFileResult::TOutcome::Written)
              return Fatal(line, ReasonFor(result.Code), result.Code);
            StampThrough(line.Written.get(), line.Item.FDate);
            line.Written.reset();
            continue;
          }
        }
      }
      if (code != 0) return Fatal(line, ReasonFor(code), code);
      if (line.LinkFolder.empty()) {
        code = FArea.NextItem(line.Staged);
      } else {
        // Behind the link may be another volume, which no rename crosses.
        line.Staged = TemporaryNameBeside(line.Target);
        code = MakeFolders(FolderOf(line.Target));
        if (code == 0) code = Journal(TStepKind::Temporary, line.Staged, {});
      }
      if (code != 0) return Fatal(line, ReasonFor(code), code);
      const TEntryFileResult result = WriteEntryFile(line.Staged, FPayload.ArchiveStream, line.Item, line.Written, FFiles);
      if (result.Outcome == TEntryFileResult::TOutcome::Damaged) return Fatal(line, TFailureReason::DamagedEntry, 0);
      if (result.Outcome != TEntryFileResult::TOutcome::Written) return Fatal(line, ReasonFor(result.Code), result.Code);
      // Stamped while it is open; a file that takes a name just freed is stamped there instead.
      if (line.Fresh) StampThrough(line.Written.get(), line.Item.FDate);
      if (FHandles < HandlesKept)
        ++FHandles;
      else
        line.Written.reset();
    }
    return true;
  }

  // The folders of a new folder's image in the staging area, each with the access list a folder
  // the setup makes has: moved into place, it keeps it.
  DWORD MakeImageFolders(const std::wstring& folder) {
    if (folder.size() < FArea.Path().size() || FImageFolders.contains(folder)) return 0;
    if (const DWORD code = MakeImageFolders(FolderOf(folder))) return code;
    if (!FSecurity && !(FSecurity = TFolderSecurity::ForInstallingUser())) return ERROR_INVALID_SECURITY_DESCR;
    if (!FFiles.MakeFolder(folder, FSecurity->Attributes()) && ::GetLastError() != ERROR_ALREADY_EXISTS)
      return ::GetLastError();
    FImageFolders.insert(folder);
    return 0;
  }

  bool Fatal(const TPlannedLine& line, TFailureReason reason, DWORD code) {
    FFatal.push_back(Failure(line.Deletion ? TKind::Deletion : TKind::File, ToWide(line.Path), reason, code));
    return false;
  }

  DWORD Journal(TStepKind kind, const std::wstring& from, const std::wstring& to) {
    TJournalStep step{kind, FArea.Relative(from), to.empty() ? std::wstring() : FArea.Relative(to)};
    const DWORD code = FArea.Journal().Write(step);
    if (code == 0) FSteps.push_back(std::move(step));
    return code;
  }

  // Each missing folder of `folder` below the install folder, named in the journal before it is made.
  DWORD MakeFolders(const std::wstring& folder) {
    if (folder.size() < FInstallDir.size() || FFolders.contains(folder)) return 0;
    // Not looked at for links (a folder behind a link), or taken by a mask since.
    if (!FMissing.contains(folder) && IsFolder(FFiles.Attributes(folder))) {
      FFolders.insert(folder);
      return 0;
    }
    if (const DWORD code = MakeFolders(FolderOf(folder))) return code;
    if (!FSecurity && !(FSecurity = TFolderSecurity::ForInstallingUser())) return ERROR_INVALID_SECURITY_DESCR;
    if (const DWORD code = Journal(TStepKind::Folder, folder, {})) return code;
    if (!FFiles.MakeFolder(folder, FSecurity->Attributes())) {
      const DWORD code = ::GetLastError();
      if (!IsFolder(FFiles.Attributes(folder))) return code;
    }
    FFolders.insert(folder);
    FMissing.erase(folder);
    return 0;
  }

  // The lines in order: backups, new names, deletions, each named in the journal first.
  bool Commit() {
    int steps = 0;
    for (TPlannedLine& line : FPlanned) {
      if (FObserver.Working && ++steps % StepsBetweenMessages == 0) FObserver.Working();
      if (!(line.Deletion ? CommitDeletion(line) : CommitFile(line))) return false;
    }
    if (FArea.Made()) {
      if (const DWORD code = FArea.Journal().Write({TStepKind::Committed, {}, {}})) {
        FFatal.push_back(Failure(TKind::File, FArea.Path(), ReasonFor(code), code));
        return false;
      }
      FSteps.push_back({TStepKind::Committed, {}, {}});
    }
    return true;
  }

  // The new folder of the line takes its name with all that was staged in it, the first time one
  // of its lines comes.
  bool CommitNewFolder(TPlannedLine& line) {
    if (FPlacedFolders.contains(line.NewFolder)) return true;
    DWORD code = MakeFolders(FolderOf(line.NewFolder));
    const std::wstring image = FArea.Path() + L"new\\" + FArea.Relative(line.NewFolder);
    if (code == 0) code = Journal(TStepKind::Place, image, line.NewFolder);
    if (code == 0 && !FFiles.Rename(image, line.NewFolder)) code = ::GetLastError();
    if (code != 0) return Fatal(line, ReasonFor(code), code);
    FPlacedFolders.insert(line.NewFolder);
    // It and every folder in it are there now.
    for (auto missing = FMissing.begin(); missing != FMissing.end();) {
      if (*missing == line.NewFolder || IsWithin(*missing, line.NewFolder)) {
        FFolders.insert(*missing);
        missing = FMissing.erase(missing);
      } else {
        ++missing;
      }
    }
    return true;
  }

  bool CommitFile(TPlannedLine& line) {
    if (!line.NewFolder.empty()) return CommitNewFolder(line);
    if (line.LinkFolder.empty())
      if (const DWORD code = MakeFolders(FolderOf(line.Target))) return Fatal(line, ReasonFor(code), code);
    DWORD code = 0;
    platform::UniqueFile old = std::move(line.Old);
    FHeldByRun.erase(UpperCase(line.Target));
    // A name that was free is taken without a look; one that was not, or that an earlier line may
    // have given or taken since, is looked at again.
    if (!old && !line.Fresh && !Replaceable(line, old)) return false;
    TFileAccess oldAccess;
    for (;;) {
      if (old) {
        oldAccess = FFiles.ReadAccess(line.Target, old.get());
        std::wstring backup;
        if (line.LinkFolder.empty()) {
          if ((code = FArea.NextItem(backup)) != 0) return Fatal(line, ReasonFor(code), code);
        } else {
          backup = AsideNameFor(line.Target);
        }
        if ((code = Journal(TStepKind::Backup, line.Target, backup)) != 0) return Fatal(line, ReasonFor(code), code);
        if ((code = MoveOpenFile(old, line.Target, backup, FFiles)) != 0) return Fatal(line, ReasonFor(code), code);
        FBackups.push_back({backup, std::move(old)});
      }
      if ((code = Journal(TStepKind::Place, line.Staged, line.Target)) != 0) return Fatal(line, ReasonFor(code), code);
      code = MoveOpenFile(line.Written, line.Staged, line.Target, FFiles);
      if (code == 0) break;
      // Given since the look: that file is backed up as any other, once.
      const bool taken = code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS;
      if (!taken || !line.Fresh) return Fatal(line, ReasonFor(code), code);
      line.Fresh = false;
      if (!Replaceable(line, old)) return false;
    }
    // A name just freed may hand the old file's creation time on to the new one: stamped again.
    if (!line.Fresh) {
      if (line.Written)
        StampThrough(line.Written.get(), line.Item.FDate);
      else
        SetFileStamp(line.Target, line.Item.FDate);
    }
    GiveAccess(line, oldAccess);
    line.Written.reset();
    return true;
  }

  // Opens the file at the line's target alone, into `old`; nothing there is fine too. False when
  // the run must stop.
  bool Replaceable(TPlannedLine& line, platform::UniqueFile& old) {
    DWORD code = 0;
    old = OpenAlone(line.Target, code);
    if (old || code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return true;
    if (IsHeldCode(code)) {
      Held(TKind::File, line.Target);
      return false;
    }
    return Fatal(line, ReasonFor(code), code);
  }

  // Made in the staging area, the file has the access it got there. A replaced file whose own
  // access was other than that gets the old file's own; every other gets what its folder gives,
  // which is asked for once a folder: when the first file there keeps the access it had, so
  // would every other.
  void GiveAccess(const TPlannedLine& line, const TFileAccess& oldAccess) {
    // Written in its own folder: it has what that folder gives.
    if (!line.LinkFolder.empty() && !oldAccess.Known) return;
    TFileAccess staged;
    if (!line.LinkFolder.empty()) {
      staged = FFiles.ReadAccess(line.Target, line.Written.get());
    } else {
      if (!FStagedAccess) FStagedAccess = FFiles.ReadAccess(line.Target, line.Written.get());
      staged = *FStagedAccess;
    }
    if (oldAccess.Known && (oldAccess.ExplicitDacl != staged.ExplicitDacl || oldAccess.Protected != staged.Protected ||
                            oldAccess.Compressed != staged.Compressed)) {
      FFiles.ApplyAccess(line.Target, oldAccess);
      return;
    }
    if (!line.LinkFolder.empty()) return;
    const std::wstring folder = FolderOf(line.Target);
    const auto known = FFolderGives.find(folder);
    if (known != FFolderGives.end() && !known->second) return;
    if (known != FFolderGives.end()) {
      FFiles.ApplyAccess(line.Target, {});
      return;
    }
    platform::UniqueFile reopened;
    if (!line.Written)
      reopened.reset(::CreateFileW(line.Target.c_str(), READ_CONTROL, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    const HANDLE file = line.Written ? line.Written.get() : reopened.get();
    const std::vector<BYTE> before = FFiles.WholeAccess(file);
    FFiles.ApplyAccess(line.Target, {});
    FFolderGives[folder] = before.empty() || FFiles.WholeAccess(file) != before;
  }

  bool CommitDeletion(TPlannedLine& line) {
    const std::wstring folder = FolderOf(line.Target) + L"\\";
    // "." and ".." never come: the folder itself and the one above are not the mask's to take.
    for (const TFileSystem::TEntry& found : FFiles.Find(line.Target)) {
      const std::wstring path = folder + found.Name;
      if (IsFolder(found.Attributes)) {
        // A folder link stays: removing one may remove the empty folder it leads to. A staging
        // area is a run's own, and a folder that holds anything is not the mask's to take.
        if (IsLink(found.Attributes) || !FFiles.Find(path + L"\\*").empty()) continue;
        if (folder == FInstallDir && ReadLeftoverName(found.Name).Own) continue;
        std::wstring backup;
        DWORD code = FArea.NextItem(backup);
        if (code == 0) code = Journal(TStepKind::Deletion, path, backup);
        if (code == 0 && !FFiles.Rename(path, backup)) code = ::GetLastError();
        if (code != 0) return Fatal(line, ReasonFor(code), code);
        FFolders.erase(path);
        FMissing.insert(path);
        continue;
      }
      if (found.Attributes & FILE_ATTRIBUTE_READONLY) continue;
      DWORD code = 0;
      platform::UniqueFile file;
      // A later line of the run replaces it and holds it already: the mask takes it with that
      // handle, and the line finds its name free.
      if (const auto held = FHeldByRun.find(UpperCase(path)); held != FHeldByRun.end()) {
        file = std::move(held->second->Old);
        held->second->Fresh = false;
        FHeldByRun.erase(held);
      } else {
        file = OpenAlone(path, code);
      }
      if (!file) {
        if (code == ERROR_FILE_NOT_FOUND) continue;
        if (IsHeldCode(code)) {
          Held(TKind::Deletion, path);
          return false;
        }
        return Fatal(line, ReasonFor(code), code);
      }
      std::wstring backup;
      code = FArea.NextItem(backup);
      if (code == 0) code = Journal(TStepKind::Deletion, path, backup);
      if (code == 0) code = MoveOpenFile(file, path, backup, FFiles);
      if (code != 0) return Fatal(line, ReasonFor(code), code);
      FBackups.push_back({backup, std::move(file)});
    }
    return true;
  }

  void CloseHandles() {
    for (TPlannedLine& line : FPlanned) {
      line.Written.reset();
      line.Old.reset();
    }
    FBackups.clear();
  }

  // Every step taken undone, in reverse; then the staging area goes.
  void Abort() {
    CloseHandles();
    if (!FArea.Made()) return;
    FArea.Journal().Close();
    if (std::optional<TInstallFailure> failure = UndoSteps(FInstallDir, FSteps, FFiles)) {
      // The journal stays with the steps still to undo: the next run undoes them first.
      FFatal.push_back(std::move(*failure));
      return;
    }
    RemoveStagingArea(FArea.Path(), FFiles);
  }

  // The backups go, through the handles that hold them where the run kept one; then the area.
  void Finish() {
    for (TBackup& backup : FBackups) {
      if (!backup.File) continue;
      FILE_DISPOSITION_INFO disposition{TRUE};
      // A running program's image refuses: it stays, hidden in the staging area, for a later run.
      ::SetFileInformationByHandle(backup.File.get(), FileDispositionInfo, &disposition, sizeof(disposition));
      backup.File.reset();
    }
    CloseHandles();
    if (!FArea.Made()) return;
    FArea.Journal().Close();
    FinishSteps(FInstallDir, FSteps, FFiles);
    RemoveStagingArea(FArea.Path(), FFiles);
  }

  TPayload& FPayload;
  const std::wstring& FInstallDir;
  const payload::ManifestLines& FLines;
  const TLineObserver& FObserver;
  const TFileSystem& FFiles;
  TStagingArea FArea;
  std::vector<TPlannedLine> FPlanned;
  std::map<std::wstring, TLinkFacts, std::less<>> FLinks;
  std::set<std::wstring, std::less<>> FFolders;  // folders known to be there
  std::set<std::wstring, std::less<>> FMissing;  // and known not to be
  std::map<std::wstring, std::set<std::wstring, std::less<>>, std::less<>> FNames;
  // Per folder: whether a file made in the staging area needs the folder's access given anew.
  std::map<std::wstring, bool, std::less<>> FFolderGives;
  std::optional<TFileAccess> FStagedAccess;  // what a file made in the staging area has
  std::set<std::wstring, std::less<>> FImageFolders;   // made in the staging area
  std::set<std::wstring, std::less<>> FPlacedFolders;  // new folders that took their names
  std::map<std::wstring, TPlannedLine*, std::less<>> FHeldByRun;  // by the path in capitals
  std::optional<TFolderSecurity> FSecurity;
  TJournalSteps FSteps;
  std::vector<TBackup> FBackups;
  std::size_t FHandles = 0;
  TInstallFailures FFatal;    // why nothing may change
  TInstallFailures FRefused;  // masks not taken; the rest goes on
};

}  // namespace

TFailureReason ReasonFor(DWORD code) {
  switch (code) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_USER_MAPPED_FILE:
      return TFailureReason::InUse;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
      return TFailureReason::AccessDenied;
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return TFailureReason::DiskFull;
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
      return TFailureReason::OutOfMemory;
    default:
      return TFailureReason::CannotWrite;
  }
}

bool DateTimeToFileTime(payload::TDateTime time, FILETIME& fileTime) {
  // 0 is an entry without a date, not 1899-12-30.
  if (time == 0) return false;
  payload::DateTimeFields fields;
  try {
    fields = payload::DecodeDateTime(time);
  } catch (const payload::InvalidDateTimeError&) {
    // A value that names no moment is an entry without a date; anything else is no date problem.
    return false;
  }
  if (fields.Year < 1601 || fields.Year > 30827) return false;
  SYSTEMTIME system{};
  system.wYear = static_cast<WORD>(fields.Year);
  system.wMonth = static_cast<WORD>(fields.Month);
  system.wDay = static_cast<WORD>(fields.Day);
  system.wHour = static_cast<WORD>(fields.Hour);
  system.wMinute = static_cast<WORD>(fields.Minute);
  system.wSecond = static_cast<WORD>(fields.Second);
  system.wMilliseconds = static_cast<WORD>(fields.Millisecond);
  return ::SystemTimeToFileTime(&system, &fileTime) != FALSE;
}

void SetFileStamp(const std::wstring& path, payload::TDateTime time) {
  platform::UniqueFile file(::CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  StampThrough(file.get(), time);
}

TInstallResult ProcessLines(TPayload& payload, const std::wstring& installDir, const payload::ManifestLines& lines,
                            const TLineObserver& observer, const TFileSystem& files) {
  return TRun(payload, installDir, lines, observer, files).Execute();
}

std::optional<TInstallFailure> InstallFile(TPayload& payload, const std::wstring& installDir, std::u16string_view path,
                                           const TFileSystem& files) {
  TInstallResult result = ProcessLines(payload, installDir, {std::u16string(path) + u"|"}, {}, files);
  if (result.Failures.empty()) return std::nullopt;
  return std::move(result.Failures.front());
}

std::optional<TInstallFailure> DeleteByMask(const std::wstring& folder, std::u16string_view mask,
                                            const TFileSystem& files) {
  if (mask.empty()) return std::nullopt;
  TPayload none;
  TInstallResult result = ProcessLines(none, folder, {std::u16string(mask) + u"|K|"}, {}, files);
  if (result.Failures.empty()) return std::nullopt;
  return std::move(result.Failures.front());
}

const TFileSystem& TInstallRun::DefaultFiles() {
  static const TFileSystem calls;
  return calls;
}

TInstallRun::TInstallRun(TPayload& payload, std::wstring installDir, const TFileSystem& files)
    : FPayload(payload), FInstallDir(std::move(installDir)), FFiles(files) {}

TInstallFailures TInstallRun::Recover() {
  std::optional<TInstallFailure> failure = RecoverInstallFolder(FInstallDir, FFiles);
  if (!failure) return {};
  return {std::move(*failure)};
}

void TInstallRun::Comp(char16_t edition, bool forced) {
  SelectLines(FPayload, FPayload.FileList, platform::FromWide(FInstallDir), edition, forced);
}

TInstallResult TInstallRun::Apply(const TLineObserver& observer) {
  return ProcessLines(FPayload, FInstallDir, FPayload.FileList, observer, FFiles);
}

TInstallFailures TInstallRun::CreateShortcut(const std::wstring& FN, const std::wstring& Cap, bool desktop,
                                             bool startMenu) {
  return install::CreateShortcut(
      {.InstallDir = FInstallDir, .FN = FN, .Cap = Cap, .Desktop = desktop, .StartMenu = startMenu});
}

TInstallResult TInstallRun::Run(const TInstallChoices& choices, const TLineObserver& observer,
                                const std::function<void(int Count)>& selected) {
  // Whatever this run installs, even nothing: a killed run's steps are undone or finished first,
  // and while one cannot be, nothing else changes.
  if (TInstallFailures blocked = Recover(); !blocked.empty()) return {false, std::move(blocked)};
  Comp(choices.Edition, choices.Forced);
  if (selected) selected(static_cast<int>(FPayload.FileList.size()));
  TInstallResult result = Apply(observer);
  // Links to a product that did not land would open the old one, or nothing.
  if (!result.Installed) return result;
  TInstallFailures links;
  if (choices.Edition == u'F')
    links = CreateShortcut(L"ZarvoF", L"Zarvo Lite", choices.Desktop, choices.StartMenu);
  else if (choices.Edition == u'P')
    links = CreateShortcut(L"Zarvo", L"Zarvo", choices.Desktop, choices.StartMenu);
  result.Failures.insert(result.Failures.end(), links.begin(), links.end());
  return result;
}

}  // namespace zarvo::install
