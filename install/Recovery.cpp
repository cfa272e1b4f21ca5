// Undoing and finishing a run's steps, and the clean-up of killed runs at the install folder's root.
#include "install/Recovery.h"

#include <windows.h>

#include "install/Leftovers.h"

namespace zarvo::install {
namespace {

using TKind = TJournalStep::TKind;

bool Exists(const TFileSystem& files, const std::wstring& path) {
  return files.Attributes(path) != INVALID_FILE_ATTRIBUTES;
}

TInstallFailure Refused(const std::wstring& name, DWORD code) {
  return {TInstallFailure::TKind::File, name, ReasonFor(code), code};
}

// A backup or temporary file, or an empty folder a deletion moved aside.
bool RemoveItem(const TFileSystem& files, const std::wstring& path) {
  const DWORD attributes = files.Attributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return true;
  if (IsFolder(attributes) && !IsLink(attributes)) return files.RemoveFolder(path);
  // A read-only backup keeps the delete out.
  if (attributes & FILE_ATTRIBUTE_READONLY) files.SetAttributes(path, attributes & ~FILE_ATTRIBUTE_READONLY);
  return files.RemoveUnheld(path);
}

// Removes `folder` and all it holds; never through a link. True when it is gone.
bool RemoveTree(const TFileSystem& files, const std::wstring& folder) {
  bool empty = true;
  for (const TFileSystem::TEntry& entry : files.Find(folder + L"\\*")) {
    const std::wstring path = folder + L"\\" + entry.Name;
    if (IsFolder(entry.Attributes) && !IsLink(entry.Attributes))
      empty = RemoveTree(files, path) && empty;
    else
      empty = RemoveItem(files, path) && empty;
  }
  return files.RemoveFolder(folder) && empty;
}

}  // namespace

std::optional<TInstallFailure> UndoSteps(const std::wstring& installDir, const TJournalSteps& steps,
                                         const TFileSystem& files) {
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    const std::wstring from = installDir + step->From;
    const std::wstring to = installDir + step->To;
    switch (step->Kind) {
      case TKind::Place:
        // Taken when the staged file has gone: the file under its name is the new one.
        if (!Exists(files, from) && Exists(files, to) && !files.Rename(to, from)) return Refused(step->To, ::GetLastError());
        break;
      case TKind::Backup:
      case TKind::Deletion:
        if (!Exists(files, to)) break;
        if (Exists(files, from)) return Refused(step->From, ERROR_ALREADY_EXISTS);
        if (!files.Rename(to, from)) return Refused(step->From, ::GetLastError());
        break;
      case TKind::Folder:
        // One that holds something not the run's stays.
        files.RemoveFolder(from);
        break;
      case TKind::Temporary:
        RemoveItem(files, from);
        break;
      case TKind::Committed:
        break;
    }
  }
  return std::nullopt;
}

bool FinishSteps(const std::wstring& installDir, const TJournalSteps& steps, const TFileSystem& files) {
  bool finished = true;
  for (const TJournalStep& step : steps) {
    if (step.Kind == TKind::Backup || step.Kind == TKind::Deletion)
      finished = RemoveItem(files, installDir + step.To) && finished;
    else if (step.Kind == TKind::Temporary)
      finished = RemoveItem(files, installDir + step.From) && finished;
  }
  return finished;
}

bool RemoveStagingArea(const std::wstring& area, const TFileSystem& files) {
  const std::wstring journal = area + std::wstring(JournalName);
  bool empty = true;
  // Its own folders: the numbered ones with the staged files and backups, and the images of new
  // folders.
  for (const TFileSystem::TEntry& entry : files.Find(area + L"*")) {
    const std::wstring path = area + entry.Name;
    if (path == journal) continue;
    if (IsFolder(entry.Attributes) && !IsLink(entry.Attributes))
      empty = RemoveTree(files, path) && empty;
    else
      empty = RemoveItem(files, path) && empty;
  }
  // The journal goes last: while anything it names is left, a later run needs it.
  if (!empty) return false;
  if (Exists(files, journal) && !files.RemoveFile(journal)) return false;
  return files.RemoveFolder(area.substr(0, area.size() - 1));
}

std::optional<TInstallFailure> RecoverInstallFolder(const std::wstring& installDir, const TFileSystem& files) {
  for (const TFileSystem::TEntry& entry : files.Find(installDir + L"~zarvo*.tmp")) {
    if (!IsFolder(entry.Attributes) || IsLink(entry.Attributes)) continue;
    const TLeftoverName name = ReadLeftoverName(entry.Name);
    if (!name.Own || !name.Original.empty()) continue;
    const std::wstring area = installDir + entry.Name + L"\\";
    const TJournalContents journal = ReadJournal(area + std::wstring(JournalName));
    switch (journal.State) {
      case TJournalContents::TState::Held:     // its run goes on
      case TJournalContents::TState::Foreign:  // not the setup's
        continue;
      case TJournalContents::TState::Missing:
        // Killed before its journal was made: nothing was staged. A user's folder of this name
        // that holds anything stays.
        files.RemoveFolder(installDir + entry.Name);
        continue;
      case TJournalContents::TState::Read:
        break;
    }
    const bool committed = !journal.Steps.empty() && journal.Steps.back().Kind == TJournalStep::TKind::Committed;
    if (committed) {
      if (!FinishSteps(installDir, journal.Steps, files)) continue;  // a running program's old file
    } else if (std::optional<TInstallFailure> failure = UndoSteps(installDir, journal.Steps, files)) {
      return failure;
    }
    RemoveStagingArea(area, files);
  }
  return std::nullopt;
}

}  // namespace zarvo::install
