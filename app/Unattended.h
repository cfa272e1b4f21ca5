// The unattended run: "/update FOLDER /silent" installs with no window at all and ends with an exit
// code that says what happened.
#pragma once

#include <string>

#include "ui/CommandLine.h"
#include "ui/ExitCodes.h"

namespace zarvo::app {

// Waits for the single-instance lock as an update start does (never asking the setup that holds
// it to come to the front), opens the payload, prepares the folder and runs the same install run
// as the window's with the command line's choices, writing the log the command line asks for.
// `commandLine` is good (no Error); `rawCommandLine` is what the log quotes.
ui::TExitCode RunUnattended(const ui::TCommandLine& commandLine, char16_t edition, const std::wstring& rawCommandLine);

}  // namespace zarvo::app
