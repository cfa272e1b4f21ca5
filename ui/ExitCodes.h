// The setup's exit codes: what an unattended run (or a bad command line) ends with, for the
// program or administrator that started it.
#pragma once

#include <string_view>

#include "install/InstallRun.h"

namespace zarvo::ui {

enum class TExitCode : int {
  Done = 0,                // everything asked for was done
  Unexpected = 1,          // an error nothing else names
  BadCommandLine = 2,      // nothing was changed or created
  SetupRunning = 3,        // another setup still held the lock after 30 s
  FolderRefused = 4,       // the folder cannot be made or is not a folder name
  PayloadDamaged = 5,      // the setup's contents are missing or damaged; nothing changed
  NoDiskSpace = 6,         // nothing changed
  FileInUse = 7,           // a program holds a file the run would replace; nothing changed
  RolledBack = 8,          // any other failure; nothing changed
  LinkNotMade = 9,         // the files were installed, a link was not made
  DeletionRefused = 10,    // the files were installed, an obsolete file was not deleted
};

// The code of an install run that ended with `result`.
TExitCode ExitCodeFor(const install::TInstallResult& result);

// What the code means, in a few words, for the log.
std::wstring_view ExitCodeMeaning(TExitCode code);

}  // namespace zarvo::ui
