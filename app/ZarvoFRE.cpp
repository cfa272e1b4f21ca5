// Program entry of the setup: the edition, then either the unattended run or the application
// object, the setup window and the message loop.
#include <windows.h>

#include "app/DllSearch.h"
#include "app/ProgramStartup.h"
#include "app/Unattended.h"
#include "toolkit/Application.h"
#include "ui/CommandLine.h"
#include "ui/SetupState.h"
#include "ui/Unit1.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  using namespace zarvo;
  // Before anything can load a library: never one from the program's own (downloads) folder.
  app::RestrictDllSearchOrder();
  ui::TSetupState state;
  state.Edition = u'F';
  const ui::TCommandLine commandLine = ui::ReadCommandLine(app::SplitCommandLine(::GetCommandLineW()));
  // An unattended run shows nothing at all, not even for a bad command line, and sets up no
  // display: it never makes the application object.
  if (commandLine.Silent) {
    if (!commandLine.Error.empty()) return static_cast<int>(ui::TExitCode::BadCommandLine);
    return static_cast<int>(app::RunUnattended(commandLine, state.Edition, ::GetCommandLineW()));
  }
  toolkit::TApplication& application = toolkit::Application();
  application.Initialize();
  application.SetTitle(L"Zarvo LITE");
  app::TProgramStartup startup;
  // The window's creation takes the lock or hands over to the running setup and ends there.
  return application.Execute([&] { application.CreateForm<ui::TZarSetup>(startup, state); });
}
