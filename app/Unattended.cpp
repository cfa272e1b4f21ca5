// The unattended run, from the lock to the exit code.
#include "app/Unattended.h"

#include <windows.h>

#include <exception>
#include <optional>

#include "app/ProgramStartup.h"
#include "app/SingleInstance.h"
#include "install/InstallFolder.h"
#include "install/InstallRun.h"
#include "install/Payload.h"
#include "platform/Handles.h"
#include "platform/Text.h"
#include "ui/RunLog.h"
#include "ui/Texts.h"

namespace zarvo::app {
namespace {

using ui::TExitCode;

std::wstring_view YesNo(bool value) { return value ? ui::LogTexts().Yes : ui::LogTexts().No; }

class TUnattendedRun {
public:
  TUnattendedRun(const ui::TCommandLine& commandLine, char16_t edition, std::optional<ui::TRunLog>& log)
      : FCommandLine(commandLine), FEdition(edition), FLog(log) {}

  TExitCode Run() {
    // An update start's lock wait: up to 61 attempts 500 ms apart, about half a minute, and unlike
    // TakeLock it never brings the running setup to the front when it gives up.
    const bool locked = AcquireLock(
        true, [] { return OpenLockFile(LockPath(ShortTempPath())); }, [] { ::Sleep(RetryPauseMilliseconds); });
    if (!locked) return Failed(TExitCode::SetupRunning, std::wstring(ui::LogTexts().SetupRunning));
    // As the window's start-up: the run compares names under this locale.
    ::SetThreadLocale(RussianLocale);
    // The links are written through the shell's link object.
    const platform::ComApartment com;

    // An exception thrown while opening the payload becomes PayloadDamaged, with its UTF-8 message
    // converted for the log.
    install::TPayload payload;
    try {
      install::OpenPayload(payload);
    } catch (const std::exception& error) {
      return Failed(TExitCode::PayloadDamaged, platform::FromUtf8(error.what()));
    }
    if (!install::PrepareInstallFolder(FCommandLine.Folder))
      return Failed(TExitCode::FolderRefused, ui::Fill(ui::LogTexts().FolderRefused, {FCommandLine.Folder}));

    const install::TInstallChoices choices{.Edition = FEdition, .Forced = FCommandLine.Forced,
                                           .Desktop = FCommandLine.Desktop, .StartMenu = FCommandLine.StartMenu};
    install::TInstallRun run(payload, install::WithTrailingBackslash(FCommandLine.Folder));
    const install::TInstallResult result = run.Run(choices);
    // The report is written only when there is a log, but the exit code comes from the result
    // either way.
    if (FLog) FLog->Write(ui::RunReport(payload.FileList, choices, result));
    return ui::ExitCodeFor(result);
  }

private:
  // Writes the reason only when a log was asked for; the code is returned either way.
  TExitCode Failed(TExitCode code, const std::wstring& why) {
    if (FLog) FLog->Write(why);
    return code;
  }

  const ui::TCommandLine& FCommandLine;
  char16_t FEdition;
  // A reference to RunUnattended's optional log, so both write to the same file and the closing
  // exit-code line follows the run's lines.
  std::optional<ui::TRunLog>& FLog;
};

}  // namespace

TExitCode RunUnattended(const ui::TCommandLine& commandLine, char16_t edition, const std::wstring& rawCommandLine) {
  // Taken before the log is opened, so the elapsed milliseconds in the final line cover the whole
  // run.
  const ULONGLONG start = ::GetTickCount64();
  std::optional<ui::TRunLog> log;
  if (commandLine.LogFile) {
    log = ui::TRunLog::Open(*commandLine.LogFile);
    // Whoever asked for a log needs it to know what happened: without it nothing is done.
    if (!log) return TExitCode::BadCommandLine;
    log->Write(ui::Fill(ui::LogTexts().StartedUnattended, {rawCommandLine}));
    log->Write(ui::Fill(ui::LogTexts().FolderAndChoices, {commandLine.Folder, YesNo(commandLine.Desktop),
                                                          YesNo(commandLine.StartMenu), YesNo(commandLine.Forced)}));
  }
  // Stays Unexpected when Run throws: the catch below only logs the message.
  TExitCode code = TExitCode::Unexpected;
  try {
    // The object is a temporary here: its references to the command line and the log end with this
    // statement.
    code = TUnattendedRun(commandLine, edition, log).Run();
  } catch (const std::exception& error) {
    // No one is there to see a message: the log and the exit code say it.
    if (log) log->Write(ui::Fill(ui::LogTexts().Failed, {platform::FromUtf8(error.what())}));
  }
  if (log) {
    // For example, code 0 after 1234 ms writes "0", its meaning and "1234".
    log->Write(ui::Fill(ui::LogTexts().ExitCode, {platform::Decimal(static_cast<int>(code)), ui::ExitCodeMeaning(code),
                                                  platform::Decimal(::GetTickCount64() - start)}));
    log->Flush();
  }
  return code;
}

}  // namespace zarvo::app
