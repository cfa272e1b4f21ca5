// The setup's command line: "/update" and a folder, as an updating program starts the setup, and
// after them the options of an unattended or logged run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zarvo::ui {

inline constexpr std::wstring_view UpdateSwitch = L"/update";
inline constexpr std::wstring_view SilentSwitch = L"/silent";
inline constexpr std::wstring_view LogSwitch = L"/log";
inline constexpr std::wstring_view NoDesktopSwitch = L"/nodesktop";
inline constexpr std::wstring_view NoStartMenuSwitch = L"/nostartmenu";
inline constexpr std::wstring_view ForcedSwitch = L"/force";

// How the options are written, for a message about a bad command line.
inline constexpr std::wstring_view CommandLineUsage =
    L"ZarvoFRE.exe /update \"FOLDER\" [/silent] [/log \"FILE\"] [/nodesktop] [/nostartmenu] [/force]";

struct TCommandLine {
  bool UpdateMode = false;
  std::wstring Folder;  // argument 2 in update mode, as it stands; may be empty
  bool Silent = false;  // no window at all: the run starts at once and ends with an exit code
  std::optional<std::wstring> LogFile;
  // The choices the window's boxes start with, and an unattended run takes.
  bool Desktop = true;
  bool StartMenu = true;
  bool Forced = false;
  // Why the command line cannot be run, in a few words; empty when it can. Silent is set all the
  // same when "/silent" is anywhere, so that a bad unattended command line shows nothing either.
  std::wstring Error;
};

// The arguments after the program's own name. Update mode: the first argument is "/update" in any
// case. Arguments after the folder are options only when one of them is: a command line without
// any option keeps ignoring them, one with an option must be made of options alone. An option
// anywhere else (before the folder, or without "/update") makes a bad command line, and so does
// an unattended run whose folder is not a full path.
TCommandLine ReadCommandLine(const std::vector<std::wstring>& arguments);

// The arguments as a command line would write them, for the log: quoted where they hold a blank
// or are empty.
std::wstring ArgumentsText(const std::vector<std::wstring>& arguments);

}  // namespace zarvo::ui
