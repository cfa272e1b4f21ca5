// Every text the setup shows or writes: the window's and its closing note's in two sets, English
// and Russian, and the log's and the command line's, which are English whatever the window shows.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "install/InstallRun.h"

namespace zarvo::ui {

// One per install::TFailureReason, in its order.
inline constexpr std::size_t FailureReasonCount = static_cast<std::size_t>(install::TFailureReason::NoDiskSpace) + 1;

struct TSetupTexts {
  std::wstring_view InstallButton;   // SB1's caption before the run
  std::wstring_view CloseButton;     // SB1's caption after it
  std::wstring_view SelectFolder;    // SB2's hint
  std::wstring_view InstallFolder;   // Label3
  std::wstring_view CreatingIcons;   // Label7
  std::wstring_view DesktopIcon;     // cbDesktop
  std::wstring_view StartMenuIcon;   // cbStart
  std::wstring_view ForcedInstall;   // cbForce
  std::wstring_view CopyingFiles;    // Label13
  std::wstring_view WebSite;         // Link1
  std::wstring_view FolderAdvice;    // Label4: two lines joined by a carriage return
  std::wstring_view DamagedSetup;    // the main button's answer when the payload did not open

  // The closing note: its usual three lines (the support address follows them), what a run that
  // changed nothing adds, the headings of its lists and a failure's reasons.
  std::wstring_view Note;
  std::wstring_view NothingChanged;
  std::wstring_view FilesNotInstalled;
  std::wstring_view DeletionsRefused;
  std::wstring_view LinksNotMade;
  std::array<std::wstring_view, FailureReasonCount> Reasons;
  // After "not enough disk space": %1 the bytes needed, %2 the bytes free.
  std::wstring_view SpaceNeededFree;
};

const TSetupTexts& EnglishTexts();
const TSetupTexts& RussianTexts();
inline const TSetupTexts& SetupTexts(bool russian) { return russian ? RussianTexts() : EnglishTexts(); }

// The folder browser's title, the same in both languages.
inline constexpr std::wstring_view BrowseTitle = L"Выберите каталог";
// The wrong-folder message, the same in both languages.
inline constexpr std::wstring_view WrongFolderMessage = L"Не правильно имя папки!";

// Before the language is chosen, and for the administrator who reads the log: English.
struct TLogTexts {
  // Message boxes of a start with the window; %1 the reason, %2 the usage / the file.
  std::wstring_view BadCommandLine;
  std::wstring_view LogNotWritable;
  // The command line's faults.
  std::wstring_view OptionsWithoutUpdate;
  std::wstring_view OptionsBeforeFolder;
  std::wstring_view LogTwice;
  std::wstring_view LogWithoutFile;
  std::wstring_view UnknownOption;   // %1 the option
  std::wstring_view NotAFullPath;    // %1 the folder
  // The log's lines; %1 and %2 what each names.
  std::wstring_view StartedUnattended;
  std::wstring_view StartedWithWindow;
  std::wstring_view FolderAndChoices;  // %1 folder, %2 desktop, %3 start menu, %4 forced
  std::wstring_view Yes;
  std::wstring_view No;
  std::wstring_view Folder;
  std::wstring_view SetupRunning;
  std::wstring_view HandedOver;
  std::wstring_view FolderRefused;
  std::wstring_view Failed;
  std::wstring_view Installed;
  std::wstring_view NotInstalled;
  std::wstring_view NotInstalledNothingChanged;
  std::wstring_view Deleted;
  std::wstring_view NotDeleted;
  std::wstring_view NotDeletedNothingChanged;
  std::wstring_view LinkNotMade;
  std::wstring_view NothingChanged;
  std::wstring_view LinksMade;       // %1 made, %2 asked
  std::wstring_view ExitCode;        // %1 the code, %2 its meaning, %3 milliseconds
  std::wstring_view WindowClosed;    // %1 milliseconds
  // What each exit code means, by its number.
  std::array<std::wstring_view, 11> ExitCodes;
};

const TLogTexts& LogTexts();

// `text` with each "%1" ... "%9" replaced by the argument of that number.
std::wstring Fill(std::wstring_view text, std::initializer_list<std::wstring_view> arguments);

}  // namespace zarvo::ui
