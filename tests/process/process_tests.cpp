// Real runs of the built setup program: its window read from outside, keys posted to it, the lock
// file in a temporary folder of each test's own, and the registry values it reads at start.
#include "tests/process/Driver.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cwchar>
#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>


namespace zarvo::process {
namespace {

// Asks with SendMessageTimeoutW, giving up after 5 s or at once if the setup hangs, so a stuck
// setup cannot block the test. If the call fails, item stays 0. CB_GETCURSEL answers -1 when
// nothing is selected, and casting through LRESULT turns that all-ones DWORD_PTR back into -1.
int SelectedItem(HWND combo) {
  DWORD_PTR item = 0;
  ::SendMessageTimeoutW(combo, CB_GETCURSEL, 0, 0, SMTO_ABORTIFHUNG, 5000, &item);
  return static_cast<int>(static_cast<LRESULT>(item));
}

// Reads the list the way a user sees it: first the item count, then each item's length, then its
// text.
std::vector<std::wstring> ComboItems(HWND combo) {
  std::vector<std::wstring> items;
  const int count = static_cast<int>(::SendMessageW(combo, CB_GETCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    // The buffer is one longer than the item's length so CB_GETLBTEXT has room for its terminating
    // zero.
    std::wstring text(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXTLEN, i, 0)) + 1, L'\0');
    // Resizing to the count CB_GETLBTEXT returns drops that terminator, so an item "English"
    // compares equal to L"English".
    text.resize(static_cast<std::size_t>(::SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()))));
    items.push_back(text);
  }
  return items;
}

// The three captions in the order CheckBoxes gives them, which the expected arrays below follow:
// desktop, start menu, forced.
std::array<std::wstring, 3> CheckBoxTexts(const SetupWindow& setup) {
  const auto boxes = setup.CheckBoxes();
  return {TextOf(boxes[0]), TextOf(boxes[1]), TextOf(boxes[2])};
}

// The English captions; a first language or a switch is judged by comparing all three at once
// against these.
const std::array<std::wstring, 3> EnglishCheckBoxes = {
    L"Create desktop icon", L"Create an icon in the start menu", L"Forced installation (all settings will be lost!)"};
// The same three captions in Russian, in the same order as the English ones.
const std::array<std::wstring, 3> RussianCheckBoxes = {L"Создать иконку на рабочем столе",
                                                       L"Создать иконку в меню \"Пуск\"",
                                                       L"Принудительная установка (все настройки будут утеряны!)"};


// The OEM code page value under HKLM that the setup reads at start. The language tests set or
// delete it before each SetupProcess is made.
SavedRegistryValue OemCodePage() {
  return {HKEY_LOCAL_MACHINE, L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage", L"OEMCP"};
}

// Every test has a temporary folder of its own for the setup's TMP and TEMP.
class SetupRun : public ::testing::Test {
protected:
  // Its Path() is handed to every SetupProcess as the setup's temporary folder, so the lock file
  // of one test never meets another's.
  TemporaryFolder temp_;
};

// A plain start without arguments: one window with the expected caption, both languages, the
// default folder and no message.
TEST_F(SetupRun, ShowsOneCaptionedWindowWithTheLanguageListAndTheDefaultFolder) {
  SetupProcess process(L"", temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  // 64 characters are enough for the expected caption. GetWindowTextW cuts a longer caption to 63,
  // so the compare would still fail for it.
  wchar_t caption[64] = {};
  ::GetWindowTextW(setup.Form, caption, 64);
  EXPECT_EQ(std::wstring(caption), L"Zarvo LITE");
  // Comparing against a one-element vector fails on any second visible window, a message box
  // included.
  EXPECT_EQ(VisibleTopLevelWindows(process.Id()), std::vector<HWND>{setup.Form});
  EXPECT_EQ(ComboItems(setup.cbLang), (std::vector<std::wstring>{L"English", L"Russian (Русский)"}));
  EXPECT_EQ(TextOf(setup.Edit1), DefaultFolder);
  // MessageBoxTexts is empty only if no message box came up during the start.
  EXPECT_TRUE(process.MessageBoxTexts().empty());
  // Close gives back the exit code; 0 is the normal end after the window is closed.
  EXPECT_EQ(process.Close(setup.Form), 0u);
}


// The first language follows the OEM code page only when it is the text "866".
struct CodePageCase {
  // Used both as the test name suffix and as the printed parameter.
  const char* Name;
  // When set, the code page is written as this text value.
  std::optional<std::wstring> Text;
  // Used only when Text is empty. The value is then written as a number, and if neither is set the
  // value is deleted.
  std::optional<DWORD> Number;
  // Whether the list should start on its second item, Russian.
  bool Russian;
};
// Lets googletest print the case by its name in failure messages, instead of dumping the struct's
// bytes.
void PrintTo(const CodePageCase& c, std::ostream* out) { *out << c.Name; }


class FirstLanguage : public SetupRun, public ::testing::WithParamInterface<CodePageCase> {};

// The registry value is changed before the process is made because the setup reads it only at
// start.
TEST_P(FirstLanguage, FollowsTheOemCodePage) {
  const CodePageCase& c = GetParam();
  SavedRegistryValue codePage = OemCodePage();
  if (c.Text)
    codePage.SetText(*c.Text);
  else if (c.Number)
    codePage.SetNumber(*c.Number);
  else
    codePage.Delete();
  SetupProcess process(L"", temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  // Index 1 is "Russian (Русский)" and index 0 "English", in the order ComboItems reads them.
  EXPECT_EQ(SelectedItem(setup.cbLang), c.Russian ? 1 : 0);
  // The captions must follow the selected item, not only the list.
  EXPECT_EQ(CheckBoxTexts(setup), c.Russian ? RussianCheckBoxes : EnglishCheckBoxes);
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

// Only the text "866" gives Russian. The text "437", a missing value and the number 866 all keep
// English, so a numeric value is not read as the code page.
INSTANTIATE_TEST_SUITE_P(CodePages, FirstLanguage,
                         ::testing::Values(CodePageCase{"Text866", L"866", std::nullopt, true},
                                           CodePageCase{"Text437", L"437", std::nullopt, false},
                                           CodePageCase{"Missing", std::nullopt, std::nullopt, false},
                                           CodePageCase{"Number866", std::nullopt, 866, false}),
                         [](const auto& info) { return std::string(info.param.Name); });

// From either first language, the other item and back again.
struct SwitchCase {
  // Suffix of the test name.
  const char* Name;
  // Text written as the OEM code page, and so the language the setup starts in.
  const wchar_t* CodePage;
  // Virtual key that moves the selection to the other item.
  WORD ToOther;
  // Virtual key that moves the selection back to the first item.
  WORD Back;
};
void PrintTo(const SwitchCase& c, std::ostream* out) { *out << c.Name; }


class LanguageSwitch : public SetupRun, public ::testing::WithParamInterface<SwitchCase> {};

// Selects the other language with one key, then the first again, and checks that the captions
// follow each time.
TEST_P(LanguageSwitch, TheOtherItemChangesEveryTextAndBackRestoresThem) {
  const SwitchCase& c = GetParam();
  SavedRegistryValue codePage = OemCodePage();
  codePage.SetText(c.CodePage);
  SetupProcess process(L"", temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  // The first item is read from the window, not taken from the case, and the assert below checks
  // that it matches its captions.
  const int first = SelectedItem(setup.cbLang);
  const std::array<std::wstring, 3> firstTexts = CheckBoxTexts(setup);
  // The expected captions after the switch are the other language's. For example, first == 0
  // (English) gives RussianCheckBoxes.
  const std::array<std::wstring, 3> otherTexts = first == 1 ? EnglishCheckBoxes : RussianCheckBoxes;
  // An ASSERT here stops the test early, so the switch steps never run from an unknown language.
  ASSERT_EQ(firstTexts, first == 1 ? RussianCheckBoxes : EnglishCheckBoxes);

  // The change is waited for with WaitUntil up to ReactionLimit, not read at once. On a timeout
  // the printed captions show what was there instead.
  PostKey(setup.cbLang, c.ToOther);
  EXPECT_TRUE(WaitUntil([&] { return CheckBoxTexts(setup) == otherTexts; }, ReactionLimit))
      << ::testing::PrintToString(CheckBoxTexts(setup));
  // With two items, 1 - first flips 0 to 1 and 1 to 0.
  EXPECT_EQ(SelectedItem(setup.cbLang), 1 - first);

  PostKey(setup.cbLang, c.Back);
  EXPECT_TRUE(WaitUntil([&] { return CheckBoxTexts(setup) == firstTexts; }, ReactionLimit))
      << ::testing::PrintToString(CheckBoxTexts(setup));
  EXPECT_EQ(SelectedItem(setup.cbLang), first);
  // Changing the language must leave the keyboard focus on the list.
  EXPECT_EQ(process.Focus(), setup.cbLang);
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

// FromEnglish starts on index 0 (437) and goes down, then up. FromRussian starts on index 1 (866)
// and goes up, then down.
INSTANTIATE_TEST_SUITE_P(FirstLanguages, LanguageSwitch,
                         ::testing::Values(SwitchCase{"FromEnglish", L"437", VK_DOWN, VK_UP},
                                           SwitchCase{"FromRussian", L"866", VK_UP, VK_DOWN}),
                         [](const auto& info) { return std::string(info.param.Name); });

// The windowed controls' bounds in their parents, designed at 120 pixels per inch.
struct ExpectedBounds {
  const char* Name;
  // Pointer to the HWND member of SetupWindow that holds this control, read with setup.*Control.
  HWND SetupWindow::*Control;
  // Left, top, width and height in the parent at 120 and at 96 pixels per inch. The 96 values are
  // close to four fifths of the 120 ones, for example 550×268 becoming 440×214.
  Box At120, At96;
};

// Names are the SetupWindow members; the table walks the windowed controls from the outer panels
// down to PB.
const ExpectedBounds WindowedBounds[] = {
    {"GP", &SetupWindow::GP, {0, 31, 550, 268}, {0, 25, 440, 214}},
    {"Panel1", &SetupWindow::Panel1, {0, 238, 550, 30}, {0, 190, 440, 24}},
    {"cbLang", &SetupWindow::cbLang, {5, 2, 186, 24}, {4, 2, 149, 19}},
    {"Panel6", &SetupWindow::Panel6, {0, 121, 550, 114}, {0, 97, 440, 91}},
    {"cbDesktop", &SetupWindow::cbDesktop, {30, 32, 492, 23}, {24, 26, 394, 18}},
    {"cbStart", &SetupWindow::cbStart, {30, 57, 492, 23}, {24, 46, 394, 18}},
    {"cbForce", &SetupWindow::cbForce, {30, 82, 492, 24}, {24, 66, 394, 19}},
    {"Panel4", &SetupWindow::Panel4, {0, 0, 550, 119}, {0, 0, 440, 95}},
    {"Edit1", &SetupWindow::Edit1, {30, 32, 459, 24}, {24, 26, 367, 19}},
    {"Panel3", &SetupWindow::Panel3, {62, 113, 423, 104}, {50, 90, 338, 83}},
    {"PB", &SetupWindow::PB, {7, 68, 409, 29}, {6, 54, 326, 23}},
};

class ScreenResolution : public SetupRun, public ::testing::WithParamInterface<int> {};

TEST_P(ScreenResolution, WindowedControlsTakeTheScaledDesignBounds) {
  // Only 96 and 120 are instantiated, and any value other than 120 takes the At96 column.
  const int ppi = GetParam();
  // The per-user resolution value, set before the start so the setup sees it when it builds its
  // window.
  SavedRegistryValue logPixels(HKEY_CURRENT_USER, L"Control Panel\\Desktop", L"LogPixels");
  logPixels.SetNumber(static_cast<DWORD>(ppi));
  SetupProcess process(L"", temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  // The client area shows that the program saw the resolution the registry gives.
  RECT client{};
  ::GetClientRect(setup.Form, &client);
  // 550×299 at 120 and 440×239 at 96: the same four-fifths scaling as the table.
  EXPECT_EQ(client.right, ppi == 120 ? 550 : 440);
  EXPECT_EQ(client.bottom, ppi == 120 ? 299 : 239);
  // SCOPED_TRACE puts the control's name on every failure inside the loop, so one run reports each
  // wrong control.
  for (const ExpectedBounds& expected : WindowedBounds) {
    SCOPED_TRACE(expected.Name);
    // The expected bounds come from the column for the resolution under test.
    const Box designed = ppi == 120 ? expected.At120 : expected.At96;
    // BoxInParent measures the control's window relative to its parent.
    const Box actual = BoxInParent(setup.*expected.Control);
    // For the language list the heights are zeroed out of the compare. Left, top and width must
    // match exactly, and the height only has to reach the designed one.
    if (expected.Control == &SetupWindow::cbLang) {
      // Wine's drop-down list does not shrink below its font's height.
      EXPECT_EQ((Box{actual.Left, actual.Top, actual.Width, 0}), (Box{designed.Left, designed.Top, designed.Width, 0}));
      EXPECT_GE(actual.Height, designed.Height);
    } else {
      EXPECT_EQ(actual, designed);
    }
  }
  // Panel3 is in the table but starts hidden.
  EXPECT_FALSE(::IsWindowVisible(setup.Panel3));
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

INSTANTIATE_TEST_SUITE_P(PixelsPerInch, ScreenResolution, ::testing::Values(96, 120),
                         [](const auto& info) { return "At" + std::to_string(info.param); });

// Each Tab is sent to whichever control has the focus now, and the focus must reach the next
// control in the order before the next Tab.
TEST_F(SetupRun, TabGoesThroughTheControlsAndBackToTheLanguageList) {
  SetupProcess process(L"", temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  // The list ends on cbLang, so five Tabs go round the whole cycle and back to the language list.
  const std::pair<const char*, HWND> order[] = {{"cbDesktop", setup.cbDesktop}, {"cbStart", setup.cbStart},
                                                {"cbForce", setup.cbForce},     {"Edit1", setup.Edit1},
                                                {"cbLang", setup.cbLang}};
  for (const auto& [name, next] : order) {
    PostKey(process.Focus(), VK_TAB);
    // ASSERT stops at the first wrong step. The message names the expected control and, through
    // Describe, the one that has the focus.
    ASSERT_TRUE(process.WaitForFocus(next)) << "expected " << name << ", focus is on " << Describe(process.Focus());
  }
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

// Enter with a folder three levels deep that does not exist yet: the setup must make all three
// levels.
TEST_F(SetupRun, EnterMakesTheUpdateFolderWithItsParents) {
  // fresh, a and b are all new under this test's temporary folder.
  const std::filesystem::path folder = temp_.Path() / L"fresh" / L"a" / L"b";
  // The run goes on to make its links: into this test's folders, not the user's desktop.
  zarvo::testing::TShellFoldersHere shell(temp_.Path() / L"shell");
  // The folder is passed quoted and with a trailing backslash, which the folder box must show
  // unchanged.
  SetupProcess process(L"/update " + Quoted(folder.wstring() + L"\\"), temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  ASSERT_EQ(TextOf(setup.Edit1), folder.wstring() + L"\\");
  // This precondition makes the is_directory check below proof that the run made every level
  // itself.
  ASSERT_FALSE(std::filesystem::exists(temp_.Path() / L"fresh"));
  // Enter goes to the focused control, as a user pressing it would.
  PostKey(process.Focus(), VK_RETURN);
  EXPECT_TRUE(WaitUntil([&] { return std::filesystem::is_directory(folder); }, ReactionLimit));
  // Nothing else happens yet: no message, the window stays.
  PumpFor(500ms);
  // An empty vector: no message box was shown.
  EXPECT_EQ(process.MessageBoxTexts(), std::vector<std::wstring>{});
  // The window staying visible shows the run did not end after making the folder.
  EXPECT_TRUE(::IsWindowVisible(setup.Form));
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

// A folder box the Install button refuses: what it holds and what must not appear on disk.
struct WrongFolderCase {
  // Suffix of the test name.
  const char* Name;
  // Builds the command line from the test's temporary folder, so a case can point into it.
  std::wstring (*Arguments)(const std::filesystem::path& temp);
  // Whether the folder box is emptied by keys before Enter.
  bool ClearFolderBox;
};
void PrintTo(const WrongFolderCase& c, std::ostream* out) { *out << c.Name; }


class WrongFolder : public SetupRun, public ::testing::WithParamInterface<WrongFolderCase> {};

// For each refused folder: Enter shows exactly WrongFolderText, closing it gives the focus back to
// the folder box, and the temporary folder stays as it was.
TEST_P(WrongFolder, EnterShowsTheMessageAndThenFocusesTheFolderBox) {
  const WrongFolderCase& c = GetParam();
  // A file where a folder of the path would have to be.
  std::ofstream(temp_.Path() / L"blocker") << "x";
  SetupProcess process(c.Arguments(temp_.Path()), temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  if (c.ClearFolderBox) {
    ::SendMessageW(setup.Edit1, EM_SETSEL, 0, -1);
    PostKey(setup.Edit1, VK_DELETE);
    // Deletion is asynchronous, so the empty box is waited for before Enter.
    ASSERT_TRUE(WaitUntil([&] { return TextOf(setup.Edit1).empty(); }, ReactionLimit)) << "delete did not empty it";
  }
  // The snapshot is taken after the start, so whatever the setup made at start, and the blocker
  // file, are in both lists and only Enter's effects can differ.
  const std::vector<std::filesystem::path> before = {std::filesystem::directory_iterator(temp_.Path()), {}};
  PostKey(process.Focus(), VK_RETURN);
  // The message box is waited for, then its texts must be exactly the one wrong-folder text.
  ASSERT_TRUE(WaitUntil([&] { return process.VisibleMessageBox() != nullptr; }, ReactionLimit));
  EXPECT_EQ(process.MessageBoxTexts(), std::vector<std::wstring>{WrongFolderText});
  ::PostMessageW(process.VisibleMessageBox(), WM_CLOSE, 0, 0);
  EXPECT_TRUE(WaitUntil([&] { return process.VisibleMessageBox() == nullptr; }, ReactionLimit));
  // The focus moving to the folder box comes after the box is gone.
  EXPECT_TRUE(process.WaitForFocus(setup.Edit1)) << "focus is on " << Describe(process.Focus());
  // Nothing was made, not even beside the program's working folder.
  const std::vector<std::filesystem::path> after = {std::filesystem::directory_iterator(temp_.Path()), {}};
  EXPECT_EQ(after, before);
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

// Empty clears the default folder by keys. Relative has no drive. UnderAFile asks for a folder
// inside the file named blocker.
INSTANTIATE_TEST_SUITE_P(
    Folders, WrongFolder,
    ::testing::Values(WrongFolderCase{"Empty", [](const std::filesystem::path&) { return std::wstring(); }, true},
                      WrongFolderCase{"Relative",
                                      [](const std::filesystem::path&) { return std::wstring(L"/update made\\here\\"); },
                                      false},
                      WrongFolderCase{"UnderAFile",
                                      [](const std::filesystem::path& temp) {
                                        return L"/update " + Quoted((temp / L"blocker" / L"sub").wstring() + L"\\");
                                      },
                                      false}),
    [](const auto& info) { return std::string(info.param.Name); });

// What the command line puts in the folder box.
struct FolderArgumentCase {
  // Suffix of the test name.
  const char* Name;
  // The whole command line after the program's name.
  std::wstring Arguments;
  // The text the folder box must hold after the start.
  std::wstring FolderBox;
};
void PrintTo(const FolderArgumentCase& c, std::ostream* out) { *out << c.Name; }


class FolderArgument : public SetupRun, public ::testing::WithParamInterface<FolderArgumentCase> {};

// Only the command line varies. Each case reads the folder box once the window is found.
TEST_P(FolderArgument, FillsTheFolderBoxOnlyAfterTheUpdateSwitch) {
  const FolderArgumentCase& c = GetParam();
  SetupProcess process(c.Arguments, temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  EXPECT_EQ(TextOf(setup.Edit1), c.FolderBox);
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

// /update is matched in any case. Without a folder, with an empty "", or when the folder comes
// before it or without it, the box keeps DefaultFolder. A quote may open and close in
// mid-argument, and after the first folder the rest of the line is ignored.
INSTANTIATE_TEST_SUITE_P(
    CommandLines, FolderArgument,
    ::testing::Values(
        FolderArgumentCase{"UpdateWithFolder", L"/update " + Quoted(L"D:\\Мои программы\\Zarvo\\"),
                           L"D:\\Мои программы\\Zarvo\\"},
        FolderArgumentCase{"UpperCaseUpdateWithFolder", L"/UPDATE E:\\Zarvo", L"E:\\Zarvo"},
        FolderArgumentCase{"UpdateAlone", L"/update", DefaultFolder},
        FolderArgumentCase{"UpdateWithEmptyFolder", L"/update \"\"", DefaultFolder},
        FolderArgumentCase{"FolderWithoutUpdate", Quoted(L"D:\\Zarvo\\"), DefaultFolder},
        FolderArgumentCase{"FolderBeforeUpdate", L"D:\\Zarvo\\ /update", DefaultFolder},
        // Exact command lines as other programs write them: a backslash is never an escape.
        FolderArgumentCase{"QuotedWithTrailingBackslash", L"/update \"C:\\Program Folder\\\"",
                           L"C:\\Program Folder\\"},
        FolderArgumentCase{"QuotedWithoutTrailingBackslash", L"/update \"C:\\Program Folder\"",
                           L"C:\\Program Folder"},
        FolderArgumentCase{"UnquotedWithTrailingBackslash", L"/update C:\\Zarvo\\", L"C:\\Zarvo\\"},
        FolderArgumentCase{"BlanksAround", L"  /update \t \"C:\\Program Folder\\\"   ", L"C:\\Program Folder\\"},
        FolderArgumentCase{"QuoteInTheMiddle", L"/update C:\\Program\" \"Folder\\", L"C:\\Program Folder\\"},
        FolderArgumentCase{"FurtherArgumentsIgnored", L"/update \"C:\\Program Folder\\\" /update D:\\",
                           L"C:\\Program Folder\\"}),
    [](const auto& info) { return std::string(info.param.Name); });

// A lock file held the way the setup holds it.
class HeldLock {
public:
  // Share mode 0 means no one else can open the file while it is held. CREATE_ALWAYS makes the
  // file or truncates an existing one.
  explicit HeldLock(const std::filesystem::path& path)
      : handle_(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr)) {
    // EXPECT, not ASSERT, because a constructor cannot return early from the test. The last error
    // is printed on failure.
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << ::GetLastError();
  }
  // Closes the handle on scope exit unless Release already did.
  ~HeldLock() { Release(); }
  // Copying is deleted, so the handle is closed by one owner only.
  HeldLock(const HeldLock&) = delete;
  HeldLock& operator=(const HeldLock&) = delete;
  // Release can be called before the test ends to free the lock while the setup waits.
  void Release() {
    // std::exchange marks the handle invalid as it closes it, so a later Release or the destructor
    // closes nothing twice.
    if (handle_ != INVALID_HANDLE_VALUE) ::CloseHandle(std::exchange(handle_, INVALID_HANDLE_VALUE));
  }

private:
  // INVALID_HANDLE_VALUE once released, or when the open failed.
  HANDLE handle_;
};

// A window of this program to hold the foreground; one for the whole program, since hiding a
// shown window costs seconds here.
HWND ForegroundHolder() {
  // A function-local static is made once, on first call, even if several tests call this.
  // RegisterClassW therefore runs only once.
  static const HWND window = [] {
    WNDCLASSW windowClass{};
    // DefWindowProcW gives the window default behaviour and no code of its own.
    windowClass.lpfnWndProc = ::DefWindowProcW;
    windowClass.hInstance = ::GetModuleHandleW(nullptr);
    windowClass.lpszClassName = L"ZarvoProcessTestHolder";
    ::RegisterClassW(&windowClass);
    // A visible popup at 600,500, 200×100 pixels, that the second-start test makes the foreground
    // window.
    return ::CreateWindowExW(0, windowClass.lpszClassName, L"holder", WS_POPUP | WS_VISIBLE, 600, 500, 200, 100,
                             nullptr, nullptr, windowClass.hInstance, nullptr);
  }();
  // May be null if creation failed; the caller asserts against that.
  return window;
}

class SecondStart : public SetupRun, public ::testing::WithParamInterface<bool> {};

// A second start in the same temporary folder must exit with 0 and no window, and bring the first
// setup to the front, either from behind another window or minimised.
TEST_P(SecondStart, EndsWithoutAWindowAndBringsTheRunningSetupToTheFront) {
  // true: the first setup's window is minimised before the second start.
  const bool minimised = GetParam();
  SetupProcess first(L"", temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(first, setup));
  HWND holder = ForegroundHolder();
  ASSERT_NE(holder, nullptr);
  ::SetForegroundWindow(holder);
  ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == holder; }, ReactionLimit));
  if (minimised) {
    ::PostMessageW(setup.Form, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(setup.Form) != FALSE; }, ReactionLimit));
    ::SetForegroundWindow(holder);
    ASSERT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == holder; }, ReactionLimit));
  }

  // Same temporary folder as the first, so the second start meets the first one's lock file.
  SetupProcess second(L"", temp_.Path());
  EXPECT_EQ(second.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(second.ShowedWindow());
  EXPECT_TRUE(WaitUntil([&] { return ::GetForegroundWindow() == setup.Form; }, ReactionLimit))
      << "foreground is " << Describe(::GetForegroundWindow());
  // The first window must also be restored from minimised, not only activated.
  EXPECT_FALSE(::IsIconic(setup.Form));
  EXPECT_TRUE(::IsWindowVisible(setup.Form));
  // The second start must not end the first.
  EXPECT_TRUE(first.Running());
  EXPECT_EQ(first.Close(setup.Form), 0u);
}

INSTANTIATE_TEST_SUITE_P(FirstSetup, SecondStart, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Minimised" : "Behind"; });

// The temporary folder passed to the setup does not exist.
TEST_F(SetupRun, MissingTemporaryFolderEndsAtOnceWithoutAWindow) {
  const std::filesystem::path missing = temp_.Path() / L"missing";
  SetupProcess process(L"", missing);
  // The setup ends by itself with code 0, showing nothing.
  EXPECT_EQ(process.WaitForExit(), std::optional<DWORD>(0));
  EXPECT_FALSE(process.ShowedWindow());
  // The setup must not create the missing temporary folder.
  EXPECT_FALSE(std::filesystem::exists(missing));
}

// The update switch as it may be written; each waits for the lock.
class UpdateSwitch : public SetupRun, public ::testing::WithParamInterface<const wchar_t*> {};

TEST_P(UpdateSwitch, WaitsWhileTheLockIsHeldAndStartsOnceItIsFree) {
  // Holding the lock file the way a running setup does, so the update start finds it busy.
  HeldLock lock(LockFileIn(temp_));
  SetupProcess process(GetParam(), temp_.Path());
  // Two seconds of pumping: an update start that did not wait would have ended or shown its window
  // by then.
  PumpFor(2s);
  ASSERT_TRUE(process.Running()) << "it did not wait";
  EXPECT_TRUE(VisibleTopLevelWindows(process.Id()).empty());
  // Freeing the lock lets the waiting setup go on to its window.
  lock.Release();
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  // /update without a folder keeps the default folder.
  EXPECT_EQ(TextOf(setup.Edit1), DefaultFolder);
  EXPECT_EQ(process.Close(setup.Form), 0u);
}

// The switch must work in any case and also as one quoted argument.
INSTANTIATE_TEST_SUITE_P(Spellings, UpdateSwitch, ::testing::Values(L"/update", L"/UPDATE", L"/Update", L"\"/update\""),
                         [](const auto& info) {
                           // Test names may only hold letters, digits and underscores, so only
                           // letters are kept. For example, "/update" gives "update" and
                           // "\"/update\"" gives "updateQuoted".
                           std::string name;
                           for (const wchar_t* c = info.param; *c; ++c)
                             if (std::iswalpha(*c)) name.push_back(static_cast<char>(*c));
                           return name + (info.param[0] == L'"' ? "Quoted" : "");
                         });

TEST_F(SetupRun, UpdateSwitchWithABlankIsNoSwitchAndDoesNotWait) {
  // The lock is held so that a plain start ends at once while an update start would wait.
  HeldLock lock(LockFileIn(temp_));
  // One quoted argument "/update " with a trailing blank is not the switch, so this runs as a
  // second plain start.
  SetupProcess process(L"\"/update \"", temp_.Path());
  // Well before the half minute an update start would wait.
  EXPECT_EQ(process.WaitForExit(ExitLimit), std::optional<DWORD>(0));
  // A plain start that finds the lock ends without a window.
  EXPECT_FALSE(process.ShowedWindow());
}

// While the setup runs, the lock file cannot be opened even with full sharing; after the run it
// remains, emptied.
TEST_F(SetupRun, LockFileIsHeldWhileRunningAndStaysEmptyAfterTheEnd) {
  // A stale lock of an earlier run is truncated, not appended to.
  std::ofstream(LockFileIn(temp_), std::ios::binary) << "stale";
  SetupProcess process(L"", temp_.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  // The probe asks for every sharing mode, so only a holder that shares nothing can make it fail.
  HANDLE probe = ::CreateFileW(LockFileIn(temp_).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE |
                               FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(probe, INVALID_HANDLE_VALUE);
  // The failure must be a sharing violation, not a missing file.
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Closes the probe only if the open unexpectedly succeeded.
  if (probe != INVALID_HANDLE_VALUE) ::CloseHandle(probe);
  EXPECT_EQ(process.Close(setup.Form), 0u);
  // The lock file is left behind after the run, not deleted.
  ASSERT_TRUE(std::filesystem::is_regular_file(LockFileIn(temp_)));
  // Its size is 0: the earlier "stale" content was cut, and nothing was written to it.
  EXPECT_EQ(std::filesystem::file_size(LockFileIn(temp_)), 0u);
}

// The one slow case: 61 attempts, 500 ms apart.
TEST_F(SetupRun, UpdateStartGivesUpAfterHalfAMinuteWithoutAWindow) {
  // The lock is held for the whole test, so every attempt of the update start fails.
  HeldLock lock(LockFileIn(temp_));
  SetupProcess process(L"/update", temp_.Path());
  // 60 s is well above the expected wait, so a timeout means the setup did not give up.
  const std::optional<DWORD> code = process.WaitForExit(60s);
  // The time since the process was started, for the bounds below.
  const milliseconds took = process.SinceStart();
  EXPECT_EQ(code, std::optional<DWORD>(0));
  EXPECT_FALSE(process.ShowedWindow());
  // 60 pauses of 500 ms at the least, then the start-up and the hand-over.
  EXPECT_GE(took, 30s);
  // Above 45 s the waiting would take far longer than its 60 pauses.
  EXPECT_LT(took, 45s);
  // Printed so the measured time shows in the test output even when the test passes.
  std::cout << "the update start gave up after " << took.count() << " ms\n";
}

}  // namespace
}  // namespace zarvo::process
