// The texts themselves. The leading blanks of the two section titles, the trailing blank of the
// link and the lone carriage return of the advice are part of them.
#include "ui/Texts.h"

namespace zarvo::ui {

// The set is a function-local constexpr static, so every call returns the same object and its
// views stay valid for the whole program.
const TSetupTexts& EnglishTexts() {
  // Designated initializers must follow the member order of TSetupTexts. Reasons takes one entry
  // per failure reason, in the enum's order; an entry left out here would become an empty view
  // rather than fail to compile. The support address macro is joined by literal concatenation, so
  // it must expand to a string literal.
  static constexpr TSetupTexts texts{
      .InstallButton = L"Install >>",
      .CloseButton = L"Close",
      .SelectFolder = L"Select folder",
      .InstallFolder = L" Install folder",
      .CreatingIcons = L" Creating icons",
      .DesktopIcon = L"Create desktop icon",
      .StartMenuIcon = L"Create an icon in the start menu",
      .ForcedInstall = L"Forced installation (all settings will be lost!)",
      .CopyingFiles = L"Copy new files",
      .WebSite = L"Official website of the program ",
      .FolderAdvice = L"directory name, it is desirable to leave unchanged,\r"
                      L"this will save your settings and make it easier to install updates",
      .DamagedSetup = L"This setup program is damaged and cannot install anything. "
                      L"Please download it again.",
      .Note = L"Periodically check for updates, it will provide you with the latest version of the program!\r\n\r\n"
              L"To update, get help with work, purchase the program, as well as with suggestions and wishes, please "
              L"visit the program website and e-mail - " ZARVO_SUPPORT_EMAIL,
      .NothingChanged = L"Nothing was installed and nothing in the folder was changed.",
      .FilesNotInstalled = L"Files not installed:",
      .DeletionsRefused = L"Deletions refused:",
      .LinksNotMade = L"Links not made:",
      .Reasons = {L"missing from the setup", L"damaged in the setup", L"not enough memory",
                  L"outside the install folder", L"the folder is a link", L"in use by another program",
                  L"access denied", L"disk full", L"cannot be written", L"the user's folder is unknown",
                  L"the program is not installed", L"cannot be saved", L"not enough disk space"},
      .SpaceNeededFree = L": %1 needed, %2 free",
  };
  return texts;
}

const TSetupTexts& RussianTexts() {
  // The Russian set fills the same members. Its Reasons are looked up by the same reason index as
  // the English ones, so the two lists must stay entry for entry in the same order.
  static constexpr TSetupTexts texts{
      .InstallButton = L"Установить >>",
      .CloseButton = L"Закрыть",
      .SelectFolder = L"Выбрать каталог",
      .InstallFolder = L" Каталог установки",
      .CreatingIcons = L" Создание иконок",
      .DesktopIcon = L"Создать иконку на рабочем столе",
      .StartMenuIcon = L"Создать иконку в меню \"Пуск\"",
      .ForcedInstall = L"Принудительная установка (все настройки будут утеряны!)",
      .CopyingFiles = L"Копирование файлов",
      .WebSite = L"Официальный сайт программы ",
      .FolderAdvice = L"имя каталога, желательно оставить без изменений,\r"
                      L"это позволит сохранить Ваши настройки и облегчит установку обновлений",
      .DamagedSetup = L"Программа установки повреждена и ничего не может установить. "
                      L"Загрузите её заново.",
      .Note = L"Переодически проверяйте обновления, это обеспечит Вас самой последней версией программы!\r\n\r\n"
              L"Для обновления, получения помощи по работе, приобретения программы, а так же с предложениями и "
              L"пожеланиями, обращайтесь на сайт программы и e-mail - " ZARVO_SUPPORT_EMAIL,
      .NothingChanged = L"Установка не выполнена, в папке ничего не изменено.",
      .FilesNotInstalled = L"Не установлены файлы:",
      .DeletionsRefused = L"Не выполнено удаление:",
      .LinksNotMade = L"Не созданы ярлыки:",
      .Reasons = {L"нет в программе установки", L"повреждён в программе установки", L"не хватает памяти",
                  L"вне папки установки", L"папка является ссылкой", L"занят другой программой", L"нет доступа",
                  L"диск заполнен", L"не удалось записать", L"папка пользователя не найдена",
                  L"программа не установлена", L"не удалось сохранить", L"недостаточно места на диске"},
      .SpaceNeededFree = L": нужно %1, свободно %2",
  };
  return texts;
}

const TLogTexts& LogTexts() {
  // ExitCodes is looked up by the numeric value of TExitCode, 0 to 10, so its eleven entries
  // follow that enum's order. ExitCodeMeaning gives an empty view for any code beyond the array.
  static constexpr TLogTexts texts{
      .BadCommandLine = L"The command line cannot be run: %1.\n\n%2",
      .LogNotWritable = L"The log file cannot be written: %1",
      .OptionsWithoutUpdate = L"the options follow /update and its folder",
      .OptionsBeforeFolder = L"/update needs a folder before the options",
      .LogTwice = L"/log is given twice",
      .LogWithoutFile = L"/log needs a file",
      .UnknownOption = L"unknown option %1",
      .NotAFullPath = L"the folder is not a full path: %1",
      .StartedUnattended = L"setup started, unattended: %1",
      .StartedWithWindow = L"setup started with its window: %1",
      .FolderAndChoices = L"folder: %1; desktop link: %2; start-menu link: %3; forced: %4",
      .Yes = L"yes",
      .No = L"no",
      .Folder = L"folder: %1",
      .SetupRunning = L"another setup still runs after 30 seconds",
      .HandedOver = L"another setup is running and was asked to come to the front",
      .FolderRefused = L"the folder cannot be made or is not a folder: %1",
      .Failed = L"failed: %1",
      .Installed = L"installed: %1",
      .NotInstalled = L"not installed: %1 - %2",
      .NotInstalledNothingChanged = L"not installed (nothing changed): %1",
      .Deleted = L"deleted what matches: %1",
      .NotDeleted = L"not deleted: %1 - %2",
      .NotDeletedNothingChanged = L"not deleted (nothing changed): %1",
      .LinkNotMade = L"link not made: %1 - %2",
      .NothingChanged = L"nothing was installed and nothing in the folder was changed; no link was made",
      .LinksMade = L"links made: %1 of %2",
      .ExitCode = L"exit code %1 (%2) after %3 ms",
      .WindowClosed = L"setup closed, exit code 0 after %1 ms",
      .ExitCodes = {L"done", L"an unexpected error", L"a bad command line", L"another setup is still running",
                    L"the folder was refused", L"the setup's contents are missing or damaged",
                    L"not enough disk space", L"a file is in use", L"the run failed and was rolled back",
                    L"installed, but a link was not made", L"installed, but an obsolete file was not deleted"},
  };
  return texts;
}

// Walks `text` once and copies it, except that a '%' followed by a digit naming a given argument
// is replaced by that argument. For example, Fill(L"%1 of %2", {L"3", L"4"}) gives "3 of 4".
// Inserted arguments are not scanned again, so a folder name containing "%1" stays as it is.
std::wstring Fill(std::wstring_view text, std::initializer_list<std::wstring_view> arguments) {
  std::wstring filled;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // The digit after the character becomes a zero-based index: '1' gives 0 and '9' gives 8. A
    // character below '1' wraps to a huge size_t and matches no argument. The last character of
    // the text takes 9, so a trailing '%' is copied as it is.
    const std::size_t number = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - L'1') : 9;
    // A '%' whose number has no argument, such as "%3" with two arguments, is copied literally,
    // digit included.
    if (text[i] == L'%' && number < arguments.size()) {
      filled += arguments.begin()[number];
      // Skips the digit that was just replaced.
      ++i;
    } else {
      filled += text[i];
    }
  }
  return filled;
}

}  // namespace zarvo::ui
