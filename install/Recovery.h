// What a run's journal asks of the runs after it: its steps undone in reverse, or, once the run
// had taken them all, its backups removed; and its staging area gone.
#pragma once

#include <string>

#include "install/FileSystem.h"
#include "install/InstallRun.h"
#include "install/Journal.h"

namespace zarvo::install {

// Undoes `steps` (paths relative to installDir) from the last to the first: a new file goes back
// into the staging area, a backup takes its name again, a folder the run made goes when empty, a
// temporary file goes. Each step is undone only as far as it was taken, so a step named but never
// taken changes nothing. Stops at the first step that cannot be undone and names it.
std::optional<TInstallFailure> UndoSteps(const std::wstring& installDir, const TJournalSteps& steps,
                                         const TFileSystem& files);

// Removes the backups and temporary files of a run that took every step; one that a running
// program still holds stays. True when none is left.
bool FinishSteps(const std::wstring& installDir, const TJournalSteps& steps, const TFileSystem& files);

// Removes the staging area `area` (ending with "\"): its own folders and files, then its journal,
// then itself. What a program still holds stays, and with it the journal that names it. True when
// the area is gone.
bool RemoveStagingArea(const std::wstring& area, const TFileSystem& files);

// Finishes what killed runs left in installDir: each staging area at its root whose journal no
// running setup holds is undone, or finished when its run had taken every step, and removed. Only
// the root is looked at, and only folders of the staging area's name that hold a journal. Returns
// the step that could not be undone (a file a program has opened since); the folder is then left
// for a later run, and nothing else may be changed before that.
std::optional<TInstallFailure> RecoverInstallFolder(const std::wstring& installDir, const TFileSystem& files);

}  // namespace zarvo::install
