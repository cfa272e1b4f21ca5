// The per-line work of the install run: safe file replacement, deletion by mask, file stamps.
#include "install/InstallRun.h"

#include <exception>
#include <new>

#include "install/EntryFile.h"
#include "install/HandleRename.h"
#include "install/InstallFolder.h"
#include "install/Leftovers.h"
#include "install/StagingFolder.h"
#include "payload/Manifest.h"
#include "platform/Handles.h"
#include "platform/Text.h"

namespace zarvo::install {
namespace {

using platform::ToWide;
using TKind = TInstallFailure::TKind;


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

TInstallFailure FileFailure(std::u16string_view path, TFailureReason reason, DWORD code = 0) {
  return {TKind::File, ToWide(path), reason, code};
}

std::optional<TInstallFailure> FailureOf(std::u16string_view path, const TEntryFileResult& result) {
  switch (result.Outcome) {
    case TEntryFileResult::TOutcome::Written:
      return std::nullopt;
    case TEntryFileResult::TOutcome::Damaged:
      return FileFailure(path, TFailureReason::DamagedEntry);
    default:
      return FileFailure(path, ReasonFor(result.Code), result.Code);
  }
}

bool IsPlainFile(DWORD attributes) {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// Puts `temporary` in place of `target`, a file a running program keeps from being replaced:
// the target is renamed aside in its folder (what Windows allows for a running exe or a loaded DLL)
// and the temporary file takes its name. Returns the moved-aside name, or nothing when the target
// cannot even be renamed (`code` then says why); then it is as it was.
std::optional<std::wstring> ReplaceByMovingAside(const std::wstring& temporary, const std::wstring& target,
                                                 DWORD& code) {
  const std::wstring aside = AsideNameFor(target);
  if (!::MoveFileExW(target.c_str(), aside.c_str(), 0)) {
    code = ::GetLastError();
    return std::nullopt;
  }
  if (!::MoveFileExW(temporary.c_str(), target.c_str(), 0)) {
    code = ::GetLastError();
    ::MoveFileExW(aside.c_str(), target.c_str(), 0);
    return std::nullopt;
  }
  ::SetFileAttributesW(aside.c_str(), FILE_ATTRIBUTE_HIDDEN);
  return aside;
}

// The folder part of `pattern` below `folder` passes through a folder link.
bool ReachedThroughLink(const std::wstring& folder, const std::wstring& searched, const TFileSystem& files) {
  for (std::size_t end = folder.size(); end < searched.size(); ++end) {
    if (searched[end] != L'\\' && searched[end] != L'/') continue;
    if (end == 0 || searched[end - 1] == L'\\' || searched[end - 1] == L'/') continue;
    if (IsLink(files.Attributes(searched.substr(0, end)))) return true;
  }
  return false;
}

// True when another program has the file open in a way that keeps others out.
bool IsHeldOpen(const std::wstring& path) {
  platform::UniqueFile probe(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                           nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  return !probe && ::GetLastError() == ERROR_SHARING_VIOLATION;
}

// Set through the file's own handle after it has its name: a name just freed may otherwise hand
// the old file's creation time on to the new one.
void StampCreation(const platform::UniqueFile& file, payload::TDateTime time) {
  FILETIME creation;
  if (DateTimeToFileTime(time, creation)) ::SetFileTime(file.get(), &creation, nullptr, nullptr);
}

// The folder part of a path, without its separator.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// Writes the entry into a new temporary file for `target`, named in `temporary`: in the run's
// staging folder when it has one for the target's folder, else beside the target (whose missing
// folders are then made). A staging folder that has gone is made again; whatever else keeps it from
// taking the file, the file goes beside its target.
TEntryFileResult WriteTemporary(TPayload& payload, const payload::TFileItem& item, const std::wstring& target,
                                TStagingFolder* staging, std::wstring& temporary, platform::UniqueFile& written) {
  using TOutcome = TEntryFileResult::TOutcome;
  if (staging && staging->Holds(temporary = staging->TemporaryFor(target))) {
    TEntryFileResult result = WriteEntryFile(temporary, payload.ArchiveStream, item, written);
    if (result.Outcome == TOutcome::NotCreated && result.Code == ERROR_PATH_NOT_FOUND && staging->MakeAgain()) {
      temporary = staging->TemporaryFor(target);
      result = WriteEntryFile(temporary, payload.ArchiveStream, item, written);
      // Made just now and still refusing: not a folder that went, one that cannot serve.
      if (result.Outcome == TOutcome::NotCreated) staging->Abandon();
    }
    if (result.Outcome != TOutcome::NotCreated) return result;
  }
  temporary = TemporaryNameBeside(target);
  TEntryFileResult result = WriteEntryFile(temporary, payload.ArchiveStream, item, written);
  if (result.Outcome == TOutcome::NotCreated && result.Code == ERROR_PATH_NOT_FOUND) {
    // A failure here is the file's creation's to report.
    CreateFolders(FolderOf(target));
    result = WriteEntryFile(temporary, payload.ArchiveStream, item, written);
  }
  return result;
}

bool IsNameTaken(DWORD code) { return code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS; }

// Renames the written `temporary`, open in `file`, to `target` through the handle. Whatever else
// refuses that (a name the handle's call cannot take, a system that takes the call otherwise), the
// rename by name decides. Returns 0 or the error.
DWORD Rename(HANDLE file, const std::wstring& temporary, const std::wstring& target, bool replace) {
  const DWORD code = RenameOpenFile(file, target, replace);
  if (code == 0 || (!replace && IsNameTaken(code))) return code;
  if (::MoveFileExW(temporary.c_str(), target.c_str(), replace ? MOVEFILE_REPLACE_EXISTING : 0)) return 0;
  return ::GetLastError();
}

// Puts the written `temporary`, open in `file`, in place of `target`. A name not taken yet costs
// one rename through the handle: nothing to clear, keep or move aside. A file there is replaced,
// its read-only, hidden and system attributes cleared first; one a running program keeps from being
// replaced is moved aside. Returns 0, or the error with the target as it was and the temporary file
// still there.
DWORD PutInPlace(HANDLE file, const std::wstring& temporary, const std::wstring& target,
                 std::vector<std::wstring>* movedAside) {
  DWORD code = Rename(file, temporary, target, false);
  if (!IsNameTaken(code)) return code;

  // They would keep the replacement out; they come back if it fails.
  const DWORD oldAttributes = ::GetFileAttributesW(target.c_str());
  const bool cleared = IsPlainFile(oldAttributes) &&
                       (oldAttributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM)) != 0;
  if (cleared) ::SetFileAttributesW(target.c_str(), FILE_ATTRIBUTE_NORMAL);
  code = Rename(file, temporary, target, true);
  if (code == 0) return 0;
  std::optional<std::wstring> aside;
  if ((code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION) && IsPlainFile(oldAttributes)) {
    // The rename's refusal says better why the file stays: "in use" when a program has it open.
    DWORD renameCode = 0;
    aside = ReplaceByMovingAside(temporary, target, renameCode);
    if (!aside && renameCode != 0) code = renameCode;
  }
  if (!aside) {
    // A file another program holds open refuses the move as "access denied"; say which it is.
    if (code == ERROR_ACCESS_DENIED && IsHeldOpen(target)) code = ERROR_SHARING_VIOLATION;
    if (cleared) ::SetFileAttributesW(target.c_str(), oldAttributes);
    return code;
  }
  if (movedAside) movedAside->push_back(std::move(*aside));
  return 0;
}

}  // namespace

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
  FILETIME creation;
  if (!DateTimeToFileTime(time, creation)) return;
  ::SetFileTime(file.get(), &creation, nullptr, nullptr);
}

std::optional<TInstallFailure> InstallFile(TPayload& payload, const std::wstring& installDir, std::u16string_view path,
                                           std::vector<std::wstring>* movedAside, TStagingFolder* staging) {
  if (!payload::UnsafePathProblem(path).empty()) return FileFailure(path, TFailureReason::OutsideFolder);
  const payload::ArchiveItemLookup entry =
      FindEntry(payload, path);
  // A line without its entry would only empty the user's file.
  if (!entry.Found) return FileFailure(path, TFailureReason::MissingEntry);

  const std::wstring target = installDir + ToWide(path);
  // The content goes to a temporary file first, whole and checked, and takes the target's name in
  // one step: a run killed at any moment leaves the old file or the new one, never half of one.
  // Kept open until it has its name: no other setup's clean-up can take it for a leftover.
  for (;;) {
    std::wstring temporary;
    platform::UniqueFile written;
    const TEntryFileResult result = WriteTemporary(payload, entry.Item, target, staging, temporary, written);
    if (result.Outcome != TEntryFileResult::TOutcome::Written) return FailureOf(path, result);
    const bool staged = staging && staging->Holds(temporary);
    DWORD code = PutInPlace(written.get(), temporary, target, movedAside);
    // Written before the target's folder was there.
    if (code == ERROR_PATH_NOT_FOUND && staged && CreateFolders(FolderOf(target)))
      code = PutInPlace(written.get(), temporary, target, movedAside);
    if (code == 0) {
      StampCreation(written, entry.Item.FDate);
      return std::nullopt;
    }
    written.reset();
    ::DeleteFileW(temporary.c_str());
    // Another volume behind the target's folder that showed no link: this entry is inflated once
    // more, beside its target, and the folder's other files go there straight away.
    if (code == ERROR_NOT_SAME_DEVICE && staged) {
      staging->WriteBesideIn(target);
      continue;
    }
    return FileFailure(path, ReasonFor(code), code);
  }
}

std::optional<TInstallFailure> DeleteByMask(const std::wstring& folder, std::u16string_view mask,
                                            const TFileSystem& files) {
  if (mask.empty()) return std::nullopt;
  if (!payload::UnsafePathProblem(mask).empty())
    return TInstallFailure{TKind::Deletion, ToWide(mask), TFailureReason::OutsideFolder, 0};
  const std::wstring pattern = folder + ToWide(mask);
  const std::size_t slash = pattern.find_last_of(L"\\/");
  const std::wstring searched = slash == std::wstring::npos ? std::wstring() : pattern.substr(0, slash + 1);
  // A folder link the user made may lead anywhere; what lies behind it is not the setup's to delete.
  if (ReachedThroughLink(folder, searched, files))
    return TInstallFailure{TKind::Deletion, ToWide(mask), TFailureReason::LinkedFolder, 0};
  // "." and ".." never come: the folder itself and the one above are not the mask's to take.
  for (const TFileSystem::TEntry& found : files.Find(pattern)) {
    const std::wstring path = searched + found.Name;
    if ((found.Attributes & FILE_ATTRIBUTE_DIRECTORY) == 0)
      files.RemoveFile(path);
    else if (!IsLink(found.Attributes))
      files.RemoveFolder(path);
    // A folder link stays: removing one may remove the empty folder it leads to.
  }
  return std::nullopt;
}

TInstallFailures ProcessLines(TPayload& payload, const std::wstring& installDir, const payload::ManifestLines& lines,
                              const TLineObserver& observer, const TFileSystem& files) {
  TInstallFailures failures;
  std::vector<std::wstring> movedAside;
  // Goes at the end of the run, whatever happened; made with the first file.
  TStagingFolder staging(installDir, files);
  const int count = static_cast<int>(lines.size());
  for (int i = 0; i < count; ++i) {
    if (observer.LineStarted) observer.LineStarted(i, count);
    const std::u16string& line = lines[static_cast<std::size_t>(i)];
    const std::u16string_view path = payload::CutManifestLine(line).Path;
    if (path.empty()) continue;
    std::optional<TInstallFailure> failure;
    if (payload::IsDeletionLine(line)) {
      failure = DeleteByMask(installDir, path, files);
    } else {
      if (observer.FileStarting) observer.FileStarting(ToWide(path));
      failure = InstallFile(payload, installDir, path, &movedAside, &staging);
    }
    if (failure) failures.push_back(std::move(*failure));
  }
  // A program that has ended since leaves its old files free; the others go in a later run.
  for (const std::wstring& aside : movedAside) files.RemoveUnheld(aside);
  return failures;
}

}  // namespace zarvo::install
