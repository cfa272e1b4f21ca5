// The setup window on its own: its creation with a start-up of the test's, its layout at 96 and
// 120 pixels per inch, the two text sets, the first activation and the payload, the browse
// button, the link, the main button and the keys.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "controls/ShellOpen.h"
#include "tests/payload/ArchiveBuilder.h"
#include "tests/support/AccessibleClient.h"
#include "tests/support/SetupBounds.h"
#include "tests/support/WinTestSupport.h"
#include "tests/toolkit/Support.h"
#include "toolkit/Accessibility.h"
#include "toolkit/Application.h"
#include "toolkit/Edit.h"
#include "toolkit/Messages.h"
#include "ui/FolderBrowser.h"
#include "ui/SetupMessages.h"
#include "ui/SetupState.h"
#include "ui/Unit1.h"

namespace zarvo::ui {
namespace {

using namespace toolkit;
using toolkit::testing::PumpFor;
using toolkit::testing::PumpUntil;
namespace fs = std::filesystem;
using zarvo::testing::Read;
using zarvo::testing::TShellFoldersHere;
using zarvo::testing::TemporaryFolder;
using zarvo::testing::Write;

// The start-up as a test sets it up; it records what the window asked of it, in order.
class TFakeStartup : public TStartup {
public:
  // Each test fills this before NewSetup; the window reads it through Arguments() while it is
  // created, so a change made after creation reaches nothing.
  std::vector<std::wstring> Args;
  // ReadOemCodePage returns this value. CodePageChoosesLanguage expects Russian only for 866, so
  // the default of 437 starts the window in English.
  std::uint16_t CodePage = 437;
  // TakeLock returns the negation of this. The hand-over test expects exit code 0, no main form
  // and "TakeLock" as the only recorded call.
  bool HandOver = false;  // the lock is held elsewhere: end the program
  // Every override appends its own name before doing anything else, so a test can compare the
  // exact order of the window's requests. An empty list after a refused start shows that the
  // command line is checked before the lock is asked for.
  std::vector<std::string> Calls;
  // Holds the flag the window passed to TakeLock. The CommandLine cases compare it with whether
  // the first argument was taken as the update switch.
  bool UpdateMode = false;
  // The state the program would hand the window with its start-up; each test has its own.
  TSetupState State;

  std::vector<std::wstring> Arguments() const override { return Args; }
  // Records the call and the requested mode, then reports the lock as taken unless HandOver is
  // set.
  bool TakeLock(bool updateMode) override {
    Calls.push_back("TakeLock");
    UpdateMode = updateMode;
    return !HandOver;
  }
  void SetThreadLocale() override { Calls.push_back("SetThreadLocale"); }
  // Both the call and its order are recorded: the creation test expects the code page to be read
  // last, after the lock and the locale.
  std::uint16_t ReadOemCodePage() override {
    Calls.push_back("ReadOemCodePage");
    return CodePage;
  }
};

// Initializes the application before every new window and hands it the startup's own State. The
// test can then read or change that state through startup.State, as MainButton does when it sets
// Installed directly.
std::unique_ptr<TZarSetup> NewSetup(TFakeStartup& startup, TSetupOptions options = {}) {
  Application().Initialize();
  return NewForm<TZarSetup>(startup, startup.State, options);
}

// ---- creation and start-up

struct CommandLineCase {
  // Case gives the parameterised test its printed name through CaseName.
  const char* Case;
  std::vector<std::wstring> Args;
  bool UpdateMode;
  // The text the folder box must hold after creation; the default folder whenever the window does
  // not take a folder from the arguments.
  std::wstring Folder;
};

class CommandLine : public ::testing::TestWithParam<CommandLineCase> {};

// Only creation is exercised, with no activation, so these checks cover what the constructor
// derives from the arguments alone.
TEST_P(CommandLine, TheFirstArgumentTurnsUpdateModeOnAndOnlyThenTheSecondIsTheFolder) {
  const CommandLineCase& c = GetParam();
  TFakeStartup startup;
  startup.Args = c.Args;
  auto form = NewSetup(startup);
  EXPECT_EQ(startup.UpdateMode, c.UpdateMode);
  EXPECT_EQ(form->Edit1->Text(), c.Folder);
}

// Worked cases: the switch matches without regard to case ("/UPDATE" and "/Update" both count) but
// otherwise exactly, so "/update " with a trailing blank and "-update" do not count. A folder is
// taken only from the second argument and only after the switch. An empty second argument leaves
// the default folder, and a further plain argument changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        CommandLineCase{"none", {}, false, L"C:\\!ZarvoNew\\"},
        CommandLineCase{"update alone", {L"/update"}, true, L"C:\\!ZarvoNew\\"},
        CommandLineCase{"update and folder", {L"/update", L"D:\\Program Files\\Zarvo"}, true, L"D:\\Program Files\\Zarvo"},
        CommandLineCase{"capitals", {L"/UPDATE", L"D:\\Z"}, true, L"D:\\Z"},
        CommandLineCase{"mixed case", {L"/Update", L"D:\\Z"}, true, L"D:\\Z"},
        CommandLineCase{"empty folder", {L"/update", L""}, true, L"C:\\!ZarvoNew\\"},
        CommandLineCase{"trailing blank", {L"/update ", L"D:\\Z"}, false, L"C:\\!ZarvoNew\\"},
        CommandLineCase{"other prefix", {L"-update", L"D:\\Z"}, false, L"C:\\!ZarvoNew\\"},
        CommandLineCase{"folder without the switch", {L"D:\\Z"}, false, L"C:\\!ZarvoNew\\"},
        CommandLineCase{"switch as second argument", {L"D:\\Z", L"/update"}, false, L"C:\\!ZarvoNew\\"},
        CommandLineCase{"further arguments ignored", {L"/update", L"D:\\Z", L"E:\\X"}, true, L"D:\\Z"}),
    zarvo::testing::CaseName());

struct ChoicesCase {
  const char* Case;
  std::vector<std::wstring> Args;
  // The check states the three boxes must start with.
  bool Desktop, StartMenu, Forced;
};

class ChoicesOnTheCommandLine : public ::testing::TestWithParam<ChoicesCase> {};

// Every case starts with the switch and the same folder, so the folder box is always expected to
// hold D:\Z.
TEST_P(ChoicesOnTheCommandLine, SetTheBoxesTheWindowStartsWith) {
  const ChoicesCase& c = GetParam();
  TFakeStartup startup;
  startup.Args = c.Args;
  auto form = NewSetup(startup);
  EXPECT_EQ(form->cbDesktop->Checked(), c.Desktop);
  EXPECT_EQ(form->cbStart->Checked(), c.StartMenu);
  EXPECT_EQ(form->cbForce->Checked(), c.Forced);
  EXPECT_EQ(form->Edit1->Text(), L"D:\\Z");
}

// With no option the desktop and start-menu boxes start ticked and the forced box clear. Options
// follow the folder in any order and any case ("/NoDesktop"); each of the two "no" options clears
// its box, and "/force" ticks the forced one.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChoicesOnTheCommandLine,
    ::testing::Values(ChoicesCase{"none", {L"/update", L"D:\\Z"}, true, true, false},
                      ChoicesCase{"no desktop", {L"/update", L"D:\\Z", L"/NoDesktop"}, false, true, false},
                      ChoicesCase{"all three", {L"/update", L"D:\\Z", L"/force", L"/nostartmenu", L"/nodesktop"},
                                  false, false, true}),
    zarvo::testing::CaseName());

// A start with `args` that must end before the lock with code 2: the messages it showed.
std::vector<std::wstring> MessagesOfARefusedStart(const std::vector<std::wstring>& args) {
  // Runs the window's creation inside Application().Execute, as the program's start would, and
  // returns every text passed to a message box.
  Application().Initialize();
  TFakeStartup startup;
  startup.Args = args;
  std::vector<std::wstring> messages;
  // Each box is answered with IDOK, so no real dialog waits for input during the test.
  Application().OnMessageBox = [&](const std::wstring& text, const std::wstring&, UINT) {
    messages.push_back(text);
    return IDOK;
  };
  // Execute returns the program's exit code; a refused command line must make it 2.
  const int code = Application().Execute([&] { Application().CreateForm<TZarSetup>(startup, startup.State); });
  // The hook captures the local vector by reference, so it is removed before that vector goes out
  // of scope.
  Application().OnMessageBox = nullptr;
  EXPECT_EQ(code, 2);
  // An empty call list proves the arguments are checked before the lock, the locale and the code
  // page.
  EXPECT_TRUE(startup.Calls.empty()) << "nothing after the command line ran, the lock included";
  // A refused start leaves no main form behind.
  EXPECT_EQ(Application().MainForm(), nullptr);
  return messages;
}

// The message names the first unknown option, then, after a blank line, gives the usage line with
// every accepted option.
TEST(Creation, ABadCommandLineSaysWhyAndEndsWithCodeTwoBeforeTheLock) {
  EXPECT_EQ(MessagesOfARefusedStart({L"/update", L"D:\\Z", L"/force", L"/quiet"}),
            std::vector<std::wstring>{L"The command line cannot be run: unknown option /quiet.\n\n"
                                      L"ZarvoFRE.exe /update \"FOLDER\" [/silent] [/log \"FILE\"] [/nodesktop] "
                                      L"[/nostartmenu] [/force]"});
}

// The log path lies inside a folder that does not exist, so the file cannot be opened for writing.
TEST(Creation, ALogThatCannotBeWrittenSaysWhichAndEndsWithCodeTwoBeforeTheLock) {
  TemporaryFolder temp;
  const std::wstring log = (temp.Path() / L"missing" / L"setup.log").wstring();
  EXPECT_EQ(MessagesOfARefusedStart({L"/update", L"D:\\Z", L"/log", log}),
            std::vector<std::wstring>{L"The log file cannot be written: " + log});
  // Checking the log must not create the missing parent folder on the way.
  EXPECT_FALSE(fs::exists(temp.Path() / L"missing"));
}

// Uses the default arguments and the default code page.
TEST(Creation, TakesTheLockBeforeTheLocaleAndTheCodePageAndEndsHiddenWithoutAWindow) {
  TFakeStartup startup;
  auto form = NewSetup(startup);
  // The lock comes first, so a second instance can hand over before it changes the thread's
  // locale.
  EXPECT_EQ(startup.Calls, (std::vector<std::string>{"TakeLock", "SetThreadLocale", "ReadOemCodePage"}));
  // Creation alone builds no window handle, so nothing can show before the first Show.
  EXPECT_FALSE(form->HandleAllocated());
  EXPECT_FALSE(form->Visible());
  // The site address comes from the state the window was given, not from any control.
  EXPECT_EQ(form->State().SiteUrl, L"https://www.zarvo.example/desktop/");
}

struct CodePageCase {
  std::uint16_t CodePage;
  // Item is the index cbLang must select; Russian is the IsRussian flag the state must carry.
  int Item;
  bool Russian;
};

class CodePageChoosesLanguage : public ::testing::TestWithParam<CodePageCase> {};

// Also checks the main button's caption, which shows that the text set follows the chosen language
// from creation onwards.
TEST_P(CodePageChoosesLanguage, RussianOnlyFor866) {
  TFakeStartup startup;
  startup.CodePage = GetParam().CodePage;
  auto form = NewSetup(startup);
  EXPECT_EQ(form->State().OemCodePage, GetParam().CodePage);
  EXPECT_EQ(form->cbLang->ItemIndex(), GetParam().Item);
  EXPECT_EQ(form->State().IsRussian, GetParam().Russian);
  EXPECT_EQ(form->SB1->Caption(), GetParam().Russian ? L"Установить >>" : L"Install >>");
}

// Among these five code pages only 866 selects item 1; 0, 437, 850 and 1251 all give English.
INSTANTIATE_TEST_SUITE_P(Cases, CodePageChoosesLanguage,
                         ::testing::Values(CodePageCase{866, 1, true}, CodePageCase{437, 0, false},
                                           CodePageCase{850, 0, false}, CodePageCase{0, 0, false},
                                           CodePageCase{1251, 0, false}));

// HandOver makes TakeLock fail, which must end the run with code 0.
TEST(Creation, AHandOverEndsTheProgramWithCodeZeroBeforeAnyWindowAndDestroysTheForm) {
  Application().Initialize();
  TFakeStartup startup;
  startup.HandOver = true;
  // The component count before and after shows that the refused form was destroyed and left
  // nothing registered with the application.
  int components = Application().ComponentCount();
  int code = Application().Execute([&] { Application().CreateForm<TZarSetup>(startup, startup.State); });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(Application().MainForm(), nullptr);
  EXPECT_EQ(Application().ComponentCount(), components);
  // No top-level window of the form's class exists, so none was ever created or any that was has
  // gone.
  EXPECT_EQ(::FindWindowW(L"TZarSetup", nullptr), nullptr);
  // Nothing after the lock ran.
  EXPECT_EQ(startup.Calls, std::vector<std::string>{"TakeLock"});
}

// ---- the texts

struct TextsRow {
  // Control is the component's name, or the pseudo-name "SB2 hint" handled by TextOf.
  const wchar_t* Control;
  std::wstring English;
  std::wstring Russian;
};

// Every text the language sets, as the window must show it (blanks and quotes included).
const std::vector<TextsRow> TextTable = {
    {L"SB1", L"Install >>", L"Установить >>"},
    {L"SB2 hint", L"Select folder", L"Выбрать каталог"},
    {L"Label3", L" Install folder", L" Каталог установки"},
    {L"Label7", L" Creating icons", L" Создание иконок"},
    {L"cbDesktop", L"Create desktop icon", L"Создать иконку на рабочем столе"},
    {L"cbStart", L"Create an icon in the start menu", L"Создать иконку в меню \"Пуск\""},
    {L"cbForce", L"Forced installation (all settings will be lost!)",
     L"Принудительная установка (все настройки будут утеряны!)"},
    {L"Label13", L"Copy new files", L"Копирование файлов"},
    {L"Link1", L"Official website of the program ", L"Официальный сайт программы "},
    {L"Label4",
     L"directory name, it is desirable to leave unchanged,\rthis will save your settings and make it easier to "
     L"install updates",
     L"имя каталога, желательно оставить без изменений,\rэто позволит сохранить Ваши настройки и облегчит "
     L"установку обновлений"},
};

// SB2 shows its text as a hint rather than a caption, so "SB2 hint" reads Hint(). Every other row
// is looked up by component name and its Caption() read.
std::wstring TextOf(TZarSetup& form, const std::wstring& control) {
  if (control == L"SB2 hint") return form.SB2->Hint();
  return form.Component<TControl>(control).Caption();
}

// SCOPED_TRACE adds the row's control name to any failure inside the loop, so a wrong text says
// which control it belongs to.
void ExpectTexts(TZarSetup& form, bool russian) {
  for (const TextsRow& row : TextTable) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(row.Control)));
    EXPECT_EQ(TextOf(form, row.Control), russian ? row.Russian : row.English);
  }
}

// What the language never touches.
struct Untouched {
  // The texts the language switch must leave alone: the window caption, the folder box, the
  // progress label and both list items. The defaulted == compares all five fields at once.
  std::wstring Caption, Edit, Label1, Item0, Item1;
  bool operator==(const Untouched&) const = default;
};

// Takes a snapshot of those texts, so a test can compare the state before and after a switch with
// a single check.
Untouched UntouchedOf(TZarSetup& form) {
  return {form.Caption(), form.Edit1->Text(), form.Label1->Caption(), form.cbLang->Items()[0],
          form.cbLang->Items()[1]};
}

// The handler is called by hand after each SetItemIndex, so the test does not depend on the list
// sending a change notification.
TEST(Language, SwitchingChangesEveryTextAndBackRestoresThemExactly) {
  TFakeStartup startup;
  auto form = NewSetup(startup);
  ExpectTexts(*form, false);
  const Untouched before = UntouchedOf(*form);
  // The list's items stay the same in both languages; the second one names Russian in both
  // scripts.
  EXPECT_EQ(before.Item1, L"Russian (Русский)");

  form->cbLang->SetItemIndex(1);
  form->cbLangChange(form->cbLang);
  EXPECT_TRUE(form->State().IsRussian);
  ExpectTexts(*form, true);
  // Switching must not touch the folder box or the caption, so what the user typed survives.
  EXPECT_EQ(UntouchedOf(*form), before);

  form->cbLang->SetItemIndex(0);
  form->cbLangChange(form->cbLang);
  EXPECT_FALSE(form->State().IsRussian);
  ExpectTexts(*form, false);
  EXPECT_EQ(UntouchedOf(*form), before);
}

// Code page 866 starts the window in Russian.
TEST(Language, CallingAgainWithTheSameSelectionChangesNothingAndNoSelectionMeansEnglish) {
  TFakeStartup startup;
  startup.CodePage = 866;
  auto form = NewSetup(startup);
  // A null sender works, so the handler reads cbLang's index itself and ignores its argument;
  // repeating the current choice keeps the Russian texts.
  form->cbLangChange(nullptr);
  ExpectTexts(*form, true);
  // An index of -1, no selection at all, is treated like item 0.
  form->cbLang->SetItemIndex(-1);
  form->cbLangChange(nullptr);
  EXPECT_FALSE(form->State().IsRussian);
  ExpectTexts(*form, false);
}

// ---- layout

// Bounds after the first activation: the advice lines up with the folder box and the browse
// button takes the folder box's top and height.
zarvo::testing::Box Activated(const zarvo::testing::ExpectedBounds& expected, int ppi) {
  // Starts from the table's bounds for the given pixel density and overrides only two controls.
  // Label4 moves to x 24 at 96 and 30 at 120. SB2 gets the folder box's top and height: 26 and 19
  // at 96, 32 and 24 at 120. Any ppi other than 120 uses the 96 values.
  zarvo::testing::Box box = ppi == 120 ? expected.At120 : expected.At96;
  const std::wstring name = expected.Name;
  if (name == L"Label4") box.Left = ppi == 120 ? 30 : 24;
  if (name == L"SB2") {
    box.Top = ppi == 120 ? 32 : 26;
    box.Height = ppi == 120 ? 24 : 19;
  }
  return box;
}

void ExpectActivatedBounds(TZarSetup& form, int ppi) {
  // The client area is 440 by 239 at 96 and 550 by 299 at 120, about 1.25 times as large.
  EXPECT_EQ(form.ClientWidth(), ppi == 120 ? 550 : 440);
  EXPECT_EQ(form.ClientHeight(), ppi == 120 ? 299 : 239);
  // Every control listed in SetupBounds is found by name; a missing name fails inside Component.
  for (const auto& expected : zarvo::testing::SetupBounds) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(expected.Name)));
    auto& control = form.Component<TControl>(expected.Name);
    const zarvo::testing::Box box = Activated(expected, ppi);
    EXPECT_EQ(control.Left(), box.Left);
    EXPECT_EQ(control.Top(), box.Top);
    EXPECT_EQ(control.Width(), box.Width);
    // A drop-down list with a window is as high as its font makes it, at least the design's.
    if (dynamic_cast<TComboBox*>(&control) && static_cast<TComboBox&>(control).HandleAllocated())
      EXPECT_GE(control.Height(), box.Height);
    else
      EXPECT_EQ(control.Height(), box.Height);
  }
}

// The parameter is the pixels per inch passed to the window through its options.
class LayoutAt : public ::testing::TestWithParam<int> {};

// The title is set before activation because the first activation copies the application title
// into the window caption.
TEST_P(LayoutAt, TheFirstActivationGivesThePredictedBoundsAndCaption) {
  TFakeStartup startup;
  auto form = NewSetup(startup, {.PixelsPerInch = GetParam()});
  Application().SetTitle(L"Zarvo LITE");
  form->FormActivate(form.get());
  EXPECT_EQ(form->Caption(), L"Zarvo LITE");
  // The first activation also sets the hint pause to 0 and takes Label4 out of any alignment, so
  // its tabled bounds hold.
  EXPECT_EQ(Application().HintPause(), 0);
  EXPECT_EQ(form->Label4->Align(), alNone);
  ExpectActivatedBounds(*form, GetParam());
  // Running it again changes nothing.
  form->FormActivate(form.get());
  ExpectActivatedBounds(*form, GetParam());
}

// Fonts are checked right after creation, before any activation.
TEST_P(LayoutAt, FontsAndSettingsFollowTheDescription) {
  TFakeStartup startup;
  auto form = NewSetup(startup, {.PixelsPerInch = GetParam()});
  // Font height in pixels: 12 at 96 and 15 at 120, the same 1.25 ratio as the layout.
  const int height = GetParam() == 120 ? 15 : 12;
  struct FontRow {
    const wchar_t* Control;
    BYTE Charset;
    TColor Color;
    TFontStyles Style;
  };
  // An empty style set stands for a regular font.
  const TFontStyles regular{};
  // Panels and buttons keep the default charset; the labels, boxes and the list use the Russian
  // charset so that Cyrillic texts can be drawn. Only the link is blue, bold and underlined.
  const std::vector<FontRow> fonts = {
      {L"GP", DEFAULT_CHARSET, clWindowText, regular},       {L"Panel1", DEFAULT_CHARSET, clWindowText, regular},
      {L"SB1", DEFAULT_CHARSET, clWindowText, regular},      {L"SB2", DEFAULT_CHARSET, clWindowText, regular},
      {L"Label3", RUSSIAN_CHARSET, clWindowText, fsBold},    {L"Label7", RUSSIAN_CHARSET, clWindowText, fsBold},
      {L"cbForce", RUSSIAN_CHARSET, clWindowText, fsBold},   {L"Label13", RUSSIAN_CHARSET, clWindowText, fsBold},
      {L"Link1", RUSSIAN_CHARSET, clBlue, fsBold | fsUnderline},
      {L"Edit1", RUSSIAN_CHARSET, clWindowText, regular},    {L"Label4", RUSSIAN_CHARSET, clWindowText, regular},
      {L"cbDesktop", RUSSIAN_CHARSET, clWindowText, regular}, {L"cbStart", RUSSIAN_CHARSET, clWindowText, regular},
      {L"cbLang", RUSSIAN_CHARSET, clWindowText, regular},
  };
  for (const FontRow& row : fonts) {
    SCOPED_TRACE(::testing::PrintToString(std::wstring(row.Control)));
    const TFont& font = form->Component<TControl>(row.Control).Font();
    EXPECT_EQ(font.Name(), L"MS Sans Serif");
    EXPECT_EQ(font.Height(), height);
    EXPECT_EQ(font.Charset(), row.Charset);
    EXPECT_EQ(font.Color(), row.Color);
    EXPECT_EQ(font.Style(), row.Style);
  }
  // Defaults without any option: both link boxes ticked and the forced box clear.
  EXPECT_TRUE(form->cbDesktop->Checked());
  EXPECT_TRUE(form->cbStart->Checked());
  EXPECT_FALSE(form->cbForce->Checked());
  EXPECT_EQ(form->cbDesktop->HotColor(), clWindow);
  EXPECT_EQ(form->SB1->sbType(), controls::sbOk);
  EXPECT_EQ(form->SB2->sbType(), controls::sbNone);
  EXPECT_TRUE(form->SB1->MyStyle());
  EXPECT_TRUE(form->SB2->ShowHint());
  EXPECT_FALSE(form->SB2->ParentShowHint());
  EXPECT_GT(form->SB2->Glyph().Width(), 0);
  // The progress box exists from creation but stays hidden until the install run.
  EXPECT_FALSE(form->Panel3->Visible());
  // The link's own Link property is empty; a click opens the address held in the state, as the
  // Link test shows.
  EXPECT_EQ(form->Link1->Link(), L"");
  EXPECT_EQ(form->Link1->Cursor(), crHandPoint);
  EXPECT_EQ(form->BorderStyle(), bsSingle);
  EXPECT_EQ(form->BorderIcons(), biSystemMenu);
}

// Runs every LayoutAt test at both densities.
INSTANTIATE_TEST_SUITE_P(DesignAndScreen, LayoutAt, ::testing::Values(120, 96));

// ---- the payload

TEST(Payload, TheFirstActivationOpensTheProgramsOwnPayloadOnce) {
  // Uses the program's own payload, since no PayloadModule option is given.
  TFakeStartup startup;
  auto form = NewSetup(startup);
  // Creation does not open the payload; the first activation does.
  EXPECT_FALSE(form->Payload().Opened);
  form->FormActivate(form.get());
  ASSERT_TRUE(form->Payload().Opened);
  EXPECT_FALSE(form->Payload().FileList.empty());
  // The archive's entry names and items are parallel lists of equal length.
  EXPECT_EQ(form->Payload().ArchiveContent.size(), form->Payload().ArchiveItems.size());
  // The install manifest, the entry named "list", comes first in the archive.
  EXPECT_EQ(form->Payload().ArchiveContent.front(), u"list");
  // An empty failure text means the opening succeeded.
  EXPECT_TRUE(form->PayloadFailure().empty());
}

// A copy of this test program whose only resource is the given payload, loaded as data.
class TPayloadModule {
public:
  // Copies the running executable into a temporary folder and rewrites its resources. TRUE in
  // BeginUpdateResourceW drops every existing resource, so the copy holds only the payload given,
  // or none at all when it is nullptr. The copy is then loaded as a data file, so its resources
  // can be read without running its code.
  explicit TPayloadModule(const std::vector<std::uint8_t>* payload) {
    wchar_t self[MAX_PATH];
    ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    FPath = FFolder.Path() / L"fixture.exe";
    // copy_file fails if the target already exists; each module gets a fresh temporary folder, so
    // it never does.
    fs::copy_file(self, FPath);
    HANDLE update = ::BeginUpdateResourceW(FPath.c_str(), TRUE);
    EXPECT_NE(update, nullptr);
    if (payload) {
      // The payload goes in as resource type EXEFILE, name MAIN, in the neutral language; the
      // const_cast is there only because UpdateResourceW takes a non-const pointer.
      EXPECT_TRUE(::UpdateResourceW(update, L"EXEFILE", L"MAIN", MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                    const_cast<std::uint8_t*>(payload->data()), static_cast<DWORD>(payload->size())));
    }
    // FALSE writes the changes into the file; the module is loaded only after that.
    EXPECT_TRUE(::EndUpdateResourceW(update, FALSE));
    FModule = ::LoadLibraryExW(FPath.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(FModule, nullptr);
  }
  // The module is released in the destructor body, which runs before the members are destroyed, so
  // the file is no longer loaded when FFolder removes the temporary folder.
  ~TPayloadModule() {
    if (FModule) ::FreeLibrary(FModule);
  }
  HMODULE Module() const { return FModule; }

private:
  // Declared first, so it is constructed before FPath is built from it and destroyed after
  // everything else.
  TemporaryFolder FFolder;
  fs::path FPath;
  HMODULE FModule = nullptr;
};

using payload::testing::ArchiveBuilder;
using payload::testing::Bytes;

struct BrokenPayloadCase {
  const char* Case;
  // When false, no resource is written and Archive is ignored.
  bool HasResource;
  Bytes Archive;
  // Any text here must appear somewhere in the exception's message.
  std::string Reason;  // part of the error's text
};

class BrokenPayload : public ::testing::TestWithParam<BrokenPayloadCase> {};

// The window is pointed at the broken module through PayloadModule, so its own executable's
// payload is never read.
TEST_P(BrokenPayload, TheOpeningFailsWithItsReasonAndTheMainButtonInstallsNothing) {
  const BrokenPayloadCase& c = GetParam();
  TPayloadModule module(c.HasResource ? &c.Archive : nullptr);
  TFakeStartup startup;
  auto form = NewSetup(startup, {.PayloadModule = module.Module()});
  // The first activation must throw; if it returns normally, ADD_FAILURE records that.
  try {
    form->FormActivate(form.get());
    ADD_FAILURE() << "the opening did not fail";
  } catch (const std::exception& error) {
    EXPECT_NE(std::string(error.what()).find("Cannot open the setup's contents: "), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(c.Reason), std::string::npos) << error.what();
  }
  // A failed opening leaves Payload unopened but keeps the failure's text for the main button.
  EXPECT_FALSE(form->Payload().Opened);
  EXPECT_FALSE(form->PayloadFailure().empty());
  // A second activation does not try again.
  EXPECT_NO_THROW(form->FormActivate(form.get()));

  // The main button says the setup is damaged and touches no folder.
  TemporaryFolder target;
  // The target folder does not exist beforehand, so any attempt to install would create it.
  const fs::path folder = target.Path() / L"new";
  form->Edit1->SetText(folder.wstring());
  std::vector<std::wstring> boxes;
  Application().OnMessageBox = [&](const std::wstring& text, const std::wstring&, UINT) {
    boxes.push_back(text);
    return IDOK;
  };
  // Exactly one box must appear, starting with the damaged-setup text; the folder is not created
  // and the state does not become installed.
  form->SB1Click(form->SB1);
  Application().OnMessageBox = nullptr;
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].find(L"This setup program is damaged"), 0u);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_FALSE(form->State().Installed);
}

// Builds an archive with a manifest entry named "list" and one program entry.
Bytes WithList(std::string_view manifest) {
  return ArchiveBuilder().Entry("list", manifest).Entry("ZarvoF.exe", "MZ").Build();
}

// The reasons looked for: the missing resource names FindResourceW; three stray bytes of value 7
// appended after a valid archive produce an error that mentions an offset; an archive with no
// "list" entry has no manifest; a manifest whose compressed bytes were altered fails to inflate.
INSTANTIATE_TEST_SUITE_P(
    Cases, BrokenPayload,
    ::testing::Values(
        BrokenPayloadCase{"no resource", false, {}, "FindResourceW"},
        BrokenPayloadCase{"truncated header", true, [] {
                            Bytes bytes = WithList("ZarvoF.exe|F|#|program\r\n");
                            bytes.resize(bytes.size() + 3, 7);
                            return bytes;
                          }(), "offset"},
        BrokenPayloadCase{"no manifest", true, ArchiveBuilder().Entry("ZarvoF.exe", "MZ").Build(), "no install manifest"},
        BrokenPayloadCase{"manifest does not inflate", true, [] {
                            Bytes data = payload::testing::Compress(payload::testing::ToBytes("a|F|#|x\r\n"));
                            // Two bytes of the compressed stream, one in the middle and the last,
                            // are changed with an XOR so that decompression fails.
                            data[data.size() / 2] ^= 0x55;
                            data.back() ^= 0x55;
                            return ArchiveBuilder().Raw("list", 9, 0, static_cast<std::int32_t>(data.size()), data).Build();
                          }(), "error"}),
    zarvo::testing::CaseName());

// ---- browse button and link

struct BrowseCase {
  const char* Case;
  // A null pointer makes the replacement return no PIDL, which the button treats as a cancelled
  // dialog.
  const wchar_t* Chosen;  // nullptr: cancelled
  std::wstring Expected;
};

class BrowseButton : public ::testing::TestWithParam<BrowseCase> {};

// The folder browser is replaced by a function that records the BROWSEINFOW it receives and
// answers with a PIDL built from Chosen.
TEST_P(BrowseButton, TheChosenFolderGetsZarvoNewAndCancelKeepsTheBox) {
  const BrowseCase& c = GetParam();
  TFakeStartup startup;
  auto form = NewSetup(startup);
  std::vector<std::wstring> titles;
  UINT flags = 0;
  HWND owner = nullptr;
  bool rootless = false;
  bool nameBuffer = false;
  TBrowseReplacement browse([&](BROWSEINFOW& info) -> PIDLIST_ABSOLUTE {
    titles.push_back(info.lpszTitle);
    flags = info.ulFlags;
    owner = info.hwndOwner;
    rootless = info.pidlRoot == nullptr;
    nameBuffer = info.pszDisplayName != nullptr;
    // ILCreateFromPathW builds a PIDL for the chosen path; nullptr stands for Cancel.
    return c.Chosen ? ::ILCreateFromPathW(c.Chosen) : nullptr;
  });
  // Runs once per language, resetting the folder box to the default before each click, so the
  // expected text is the same both times.
  for (bool russian : {false, true}) {
    form->cbLang->SetItemIndex(russian ? 1 : 0);
    form->cbLangChange(nullptr);
    form->Edit1->SetText(L"C:\\!ZarvoNew\\");
    form->SB2->Click();
    EXPECT_EQ(form->Edit1->Text(), c.Expected);
  }
  // The same title in both languages, the setup window as the owner, file-system folders only.
  EXPECT_EQ(titles, (std::vector<std::wstring>{L"Выберите каталог", L"Выберите каталог"}));
  // Only BIF_RETURNONLYFSDIRS may be set; no other flag is added.
  EXPECT_EQ(flags, static_cast<UINT>(BIF_RETURNONLYFSDIRS));
  EXPECT_EQ(owner, form->Handle());
  // A null root makes the dialog start at the desktop; the display-name buffer must still be
  // supplied.
  EXPECT_TRUE(rootless);
  EXPECT_TRUE(nameBuffer);
}

// The chosen folder gets a backslash and the new folder's name appended. A drive root already ends
// in a backslash, so "C:\" becomes "C:\\" followed by the name. Cancel leaves the box as it was.
INSTANTIATE_TEST_SUITE_P(Cases, BrowseButton,
                         ::testing::Values(BrowseCase{"drive root", L"C:\\", L"C:\\\\ZarvoNew\\"},
                                           BrowseCase{"folder", L"C:\\windows", L"C:\\windows\\ZarvoNew\\"},
                                           BrowseCase{"cancelled", nullptr, L"C:\\!ZarvoNew\\"}),
                         zarvo::testing::CaseName());

// The shell-open replacement records each target instead of launching anything.
TEST(Link, AClickOpensTheSiteThroughTheShellOnce) {
  TFakeStartup startup;
  auto form = NewSetup(startup);
  std::vector<std::wstring> opened;
  controls::TShellOpenReplacement shell([&](const std::wstring& target) { opened.push_back(target); });
  form->Link1->Click();
  // One click opens exactly one target, the site address from the state.
  EXPECT_EQ(opened, std::vector<std::wstring>{L"https://www.zarvo.example/desktop/"});
}

// ---- the main button before the install run

struct FolderCase {
  const char* Case;
  // Builds the folder text from the test's temporary path, so cases can name a real file or a real
  // folder.
  std::function<std::wstring(const fs::path& temp)> Folder;
  bool Passes;
};

class FolderTest : public ::testing::TestWithParam<FolderCase> {};

// Code page 866 makes the window Russian; only the Russian message is expected, so a wrong folder
// is reported the same way in either language.
TEST_P(FolderTest, AWrongFolderIsReportedInBothLanguagesAlikeAndAGoodOneIsInstalledInto) {
  const FolderCase& c = GetParam();
  TemporaryFolder temp;
  // Gives the "names a file" and "under a file" cases a real file to point at.
  std::ofstream(temp.Path() / L"file.txt") << "x";
  TFakeStartup startup;
  startup.CodePage = 866;
  auto form = NewSetup(startup);
  form->FormActivate(form.get());
  // Both link boxes are cleared, so a passing case makes no shortcuts in the user's folders.
  form->cbDesktop->SetChecked(false);
  form->cbStart->SetChecked(false);
  const std::wstring folder = c.Folder(temp.Path());
  form->Edit1->SetText(folder);
  std::vector<std::wstring> boxes;
  Application().OnMessageBox = [&](const std::wstring& text, const std::wstring&, UINT flags) {
    boxes.push_back(text);
    // The low four bits of the flags are the button set; the box must offer OK only.
    EXPECT_EQ(flags & 0xF, static_cast<UINT>(MB_OK));
    return IDOK;
  };
  form->SB1Click(form->SB1);
  Application().OnMessageBox = nullptr;
  const bool installed = form->State().Installed;
  if (c.Passes) {
    EXPECT_TRUE(boxes.empty());
    EXPECT_TRUE(installed);
    EXPECT_TRUE(fs::is_regular_file(fs::path(folder) / L"ZarvoF.exe"));
    // The stored install folder always ends in a backslash, whether or not the text had one.
    EXPECT_EQ(form->InstallDir().back(), L'\\');
  } else {
    EXPECT_EQ(boxes, std::vector<std::wstring>{L"Не правильно имя папки!"});
    EXPECT_FALSE(installed);
    // Still ready: nothing hidden, the button still installs.
    EXPECT_TRUE(form->GP->Visible());
    EXPECT_TRUE(form->SB1->Enabled());
    EXPECT_EQ(form->SB1->Caption(), L"Установить >>");
  }
  // Neither outcome rewrites the folder box's text.
  EXPECT_EQ(form->Edit1->Text(), folder);
}

// Passing: an existing folder with or without a trailing backslash, a new folder three levels
// deep, and forward slashes. Failing: empty, relative, drive-relative, naming a file, under a
// file, containing a wildcard, and on a drive that is not present.
INSTANTIATE_TEST_SUITE_P(
    Cases, FolderTest,
    ::testing::Values(
        FolderCase{"existing", [](const fs::path& t) { return t.wstring(); }, true},
        FolderCase{"existing with backslash", [](const fs::path& t) { return t.wstring() + L"\\"; }, true},
        FolderCase{"new three deep", [](const fs::path& t) { return (t / L"a" / L"b" / L"c").wstring() + L"\\"; }, true},
        FolderCase{"forward slashes", [](const fs::path& t) { return t.wstring() + L"/x/y"; }, true},
        FolderCase{"empty", [](const fs::path&) { return std::wstring(); }, false},
        FolderCase{"relative", [](const fs::path&) { return std::wstring(L"ZarvoNew\\"); }, false},
        FolderCase{"drive relative", [](const fs::path&) { return std::wstring(L"C:ZarvoNew"); }, false},
        FolderCase{"names a file", [](const fs::path& t) { return (t / L"file.txt").wstring(); }, false},
        FolderCase{"under a file", [](const fs::path& t) { return (t / L"file.txt" / L"sub").wstring(); }, false},
        FolderCase{"wildcard", [](const fs::path& t) { return (t / L"a*b").wstring(); }, false},
        FolderCase{"no such drive", [](const fs::path&) { return std::wstring(L"Q:\\ZarvoNew\\"); }, false}),
    zarvo::testing::CaseName());

// ---- the install run

struct CentreCase {
  // Room is the space available, Size what is placed in it, and Start the expected offset.
  int Room, Size, Start;
};

class Centring : public ::testing::TestWithParam<CentreCase> {};

TEST_P(Centring, HalvesGoToTheEvenNeighbour) {
  EXPECT_EQ(CentredStart(GetParam().Room, GetParam().Size), GetParam().Start);
}

INSTANTIATE_TEST_SUITE_P(Cases, Centring,
                         ::testing::Values(CentreCase{550, 423, 64},   // 63.5
                                           CentreCase{440, 338, 51},   // 51
                                           CentreCase{299, 104, 98},   // 97.5
                                           CentreCase{239, 83, 78},    // 78
                                           CentreCase{441, 338, 52},   // 51.5
                                           CentreCase{100, 101, 0},    // -0.5
                                           CentreCase{100, 103, -2})); // -1.5

// The closing note after a run without failures; failures are appended after it, as the failure
// tests show.
const std::wstring EnglishNote =
    L"Periodically check for updates, it will provide you with the latest version of the program!\r\n\r\n"
    L"To update, get help with work, purchase the program, as well as with suggestions and wishes, please visit "
    L"the program website and e-mail - support@zarvo.example";
const std::wstring RussianNote =
    L"Переодически проверяйте обновления, это обеспечит Вас самой последней версией программы!\r\n\r\n"
    L"Для обновления, получения помощи по работе, приобретения программы, а так же с предложениями и "
    L"пожеланиями, обращайтесь на сайт программы и e-mail - support@zarvo.example";

// The parameter is true for a Russian window.
class InstallRun : public ::testing::TestWithParam<bool> {};

// The shell-folders helper places the desktop and the programs folder under the temporary folder,
// so the shortcuts land where the test can look for them.
TEST_P(InstallRun, InstallsTheEditionsFilesMakesBothLinksAndEndsWithTheNoteAndClose) {
  const bool russian = GetParam();
  TemporaryFolder temp;
  TShellFoldersHere shell(temp.Path());
  const fs::path folder = temp.Path() / L"Zarvo";
  // A stale file that the run must remove.
  Write(folder / L"cache" / L"old.tmp", "stale");
  TFakeStartup startup;
  startup.CodePage = russian ? 866 : 437;
  auto form = NewSetup(startup);
  form->FormActivate(form.get());
  form->Edit1->SetText(folder.wstring());  // no trailing backslash: the run adds it
  form->SB1Click(form->SB1);
  const bool installed = form->State().Installed;

  EXPECT_TRUE(installed);
  // The run stores the folder with a trailing backslash added.
  EXPECT_EQ(form->InstallDir(), folder.wstring() + L"\\");
  EXPECT_EQ(Read(folder / L"ZarvoF.exe").empty(), false);
  // Only this edition's module is installed; pro.dll belongs to another one.
  EXPECT_TRUE(fs::exists(folder / L"bin" / L"lite.dll"));
  EXPECT_FALSE(fs::exists(folder / L"bin" / L"pro.dll"));
  EXPECT_TRUE(fs::exists(folder / L"cfg" / L"user.ini"));
  EXPECT_TRUE(fs::exists(folder / L"docs" / L"ru" / L"readme.txt"));
  EXPECT_FALSE(fs::exists(folder / L"cache" / L"old.tmp"));
  EXPECT_TRUE(fs::exists(shell.Desktop() / L"Zarvo Lite.lnk"));
  EXPECT_TRUE(fs::exists(shell.Programs() / L"Zarvo Lite.lnk"));
  EXPECT_TRUE(form->Result().Failures.empty());

  // The note is a new word-wrapped box placed inside GP, using the Russian charset at size 10 in
  // GP's font name.
  ASSERT_NE(form->Note(), nullptr);
  EXPECT_EQ(form->Note()->Text(), russian ? RussianNote : EnglishNote);
  EXPECT_EQ(form->Note()->Parent(), form->GP);
  EXPECT_EQ(form->Note()->Font().Charset(), RUSSIAN_CHARSET);
  EXPECT_EQ(form->Note()->Font().Size(), 10);
  EXPECT_EQ(form->Note()->Font().Name(), form->GP->Font().Name());
  EXPECT_TRUE(form->Note()->WordWrap());
  // After the run the main button becomes a close button in the window's language.
  EXPECT_EQ(form->SB1->Caption(), russian ? L"Закрыть" : L"Close");
  EXPECT_TRUE(form->SB1->Enabled());
  EXPECT_TRUE(form->GP->Visible());
  // The language list and the setup panels are hidden, and the progress box is hidden again once
  // the run ends.
  EXPECT_FALSE(form->cbLang->Visible());
  for (TControl* hidden : std::vector<TControl*>{form->Panel4, form->Panel6, form->Bevel1, form->Panel3})
    EXPECT_FALSE(hidden->Visible()) << hidden->Name();
  // The progress box was centred and the bar ran over the seven lines.
  EXPECT_EQ(form->Panel3->Left(), CentredStart(form->ClientWidth(), form->Panel3->Width()));
  EXPECT_EQ(form->Panel3->Top(), CentredStart(form->ClientHeight(), form->Panel3->Height()));
  EXPECT_EQ(form->PB->Max(), 5);  // pro.dll is another edition's: six lines remain
  // The bar ends at its maximum, and the progress label keeps the last file written.
  EXPECT_EQ(form->PB->Position(), 5);
  EXPECT_EQ(form->Label1->Caption(), L"bin\\lite.dll");
}

// Runs the install once in English and once in Russian.
INSTANTIATE_TEST_SUITE_P(Languages, InstallRun, ::testing::Values(false, true));

// The manifest lists four files, but only the program has a normal entry. broken.dll comes from a
// second archive whose compressed data is damaged, missing.txt has no entry, and "..\evil.txt"
// points outside the install folder.
TEST(InstallRunFailures, AreListedInTheNoteInTheLanguageAndNothingIsChanged) {
  TemporaryFolder temp;
  TShellFoldersHere shell(temp.Path());
  Bytes archive = ArchiveBuilder()
                      .Entry("list", "ZarvoF.exe|F|#|\r\nbroken.dll|F|#|\r\nmissing.txt|F|#|\r\n..\\evil.txt|F|#|\r\n")
                      .Entry("ZarvoF.exe", "MZ program")
                      .Build();
  Bytes broken = payload::testing::Compress(payload::testing::ToBytes("module bytes"));
  // Changes the last compressed byte so that this entry fails to inflate.
  broken[broken.size() - 1] ^= 0x5A;
  const Bytes damaged = ArchiveBuilder().Raw("broken.dll", 12, 0, static_cast<std::int32_t>(broken.size()), broken).Build();
  // The second archive's bytes are appended after the first's.
  archive.insert(archive.end(), damaged.begin(), damaged.end());
  TPayloadModule module(&archive);
  const fs::path folder = temp.Path() / L"Zarvo";
  // The user's own files sit where the run would write, so any change to them would show.
  Write(folder / L"broken.dll", "the user's working module");
  // Files the selection sees as out of date, so that the run meets their lines.
  Write(folder / L"missing.txt", "the user's notes");
  Write(temp.Path() / L"evil.txt", "outside the install folder");

  TFakeStartup startup;
  startup.CodePage = 866;
  auto form = NewSetup(startup, {.PayloadModule = module.Module()});
  form->FormActivate(form.get());
  form->Edit1->SetText(folder.wstring() + L"\\");
  form->SB1Click(form->SB1);
  const bool installed = form->State().Installed;

  // The window's run has ended; the product's did not land.
  EXPECT_TRUE(installed);
  // Result().Installed is false: the product was not installed, even though the window's run
  // ended.
  EXPECT_FALSE(form->Result().Installed);
  EXPECT_FALSE(fs::exists(folder / L"ZarvoF.exe"));
  EXPECT_EQ(Read(folder / L"broken.dll"), "the user's working module");
  EXPECT_EQ(Read(folder / L"missing.txt"), "the user's notes");
  // The file outside the folder is untouched, so the path that leaves the folder was never
  // written.
  EXPECT_EQ(Read(temp.Path() / L"evil.txt"), "outside the install folder");
  // No link to a program that did not land.
  EXPECT_FALSE(fs::exists(shell.Programs() / L"Zarvo Lite.lnk"));
  ASSERT_NE(form->Note(), nullptr);
  // The note keeps the base text and adds a notice that nothing in the folder changed, then one
  // line per file with its reason.
  EXPECT_EQ(form->Note()->Text(), RussianNote +
                                      L"\r\n\r\nУстановка не выполнена, в папке ничего не изменено."
                                      L"\r\n\r\nНе установлены файлы:"
                                      L"\r\nmissing.txt - нет в программе установки"
                                      L"\r\n..\\evil.txt - вне папки установки");
  EXPECT_EQ(form->SB1->Caption(), L"Закрыть");
}

// The manifest holds only the program, and the window is English because the default code page is
// 437.
TEST(InstallRunFailures, ALinkThatCannotBeMadeIsListedAfterTheProductLanded) {
  TemporaryFolder temp;
  TShellFoldersHere shell(temp.Path());
  shell.SetNumber(L"Desktop", 3);  // not text: that link fails, the other is made
  Bytes archive = ArchiveBuilder().Entry("list", "ZarvoF.exe|F|#|\r\n").Entry("ZarvoF.exe", "MZ program").Build();
  TPayloadModule module(&archive);
  const fs::path folder = temp.Path() / L"Zarvo";
  TFakeStartup startup;
  auto form = NewSetup(startup, {.PayloadModule = module.Module()});
  form->FormActivate(form.get());
  form->Edit1->SetText(folder.wstring() + L"\\");
  form->SB1Click(form->SB1);

  EXPECT_TRUE(form->Result().Installed);
  // The program was installed in spite of the failed shortcut.
  EXPECT_EQ(Read(folder / L"ZarvoF.exe"), "MZ program");
  EXPECT_TRUE(fs::exists(shell.Programs() / L"Zarvo Lite.lnk"));
  ASSERT_NE(form->Note(), nullptr);
  // Shortcut failures are listed under their own heading after the English note.
  EXPECT_EQ(form->Note()->Text(), EnglishNote + L"\r\n\r\nLinks not made:\r\nZarvo Lite.lnk - the user's folder is unknown");
}

TEST(InstallRunEditions, OnlyFAndPMakeLinksAndAnEmptySelectionStillFinishes) {
  // The edition is set in the state before the window is created; a new temporary folder and
  // window are used for each edition.
  for (char16_t edition : {u'P', u'X'}) {
    TemporaryFolder temp;
    TShellFoldersHere shell(temp.Path());
    TFakeStartup startup;
    startup.State.Edition = edition;
    auto form = NewSetup(startup);
    form->FormActivate(form.get());
    form->Edit1->SetText((temp.Path() / L"Zarvo").wstring());
    form->SB1Click(form->SB1);
    const bool linked = fs::exists(shell.Desktop() / L"Zarvo.lnk");
    // The sample has no "Zarvo" program, so the P link is listed rather than made.
    EXPECT_FALSE(linked);
    if (edition == u'P') {
      // For P the run still installs the edition's module but records two failures, the first of
      // them NoProgram.
      ASSERT_EQ(form->Result().Failures.size(), 2u);
      EXPECT_EQ(form->Result().Failures[0].Reason, install::TFailureReason::NoProgram);
      EXPECT_TRUE(fs::exists(temp.Path() / L"Zarvo" / L"bin" / L"pro.dll"));
    } else {
      // An edition with no files selected still finishes with no failures.
      EXPECT_TRUE(form->Result().Failures.empty());
    }
    EXPECT_FALSE(fs::exists(shell.Desktop() / L"Zarvo Lite.lnk"));
    // Both runs end with the English close button.
    EXPECT_EQ(form->SB1->Caption(), L"Close");
  }
}

// Installed is set directly in the shared state, so the button takes its after-run role without a
// run.
TEST(MainButton, AfterTheRunItClosesTheWindowInsteadOfInstalling) {
  TFakeStartup startup;
  auto form = NewSetup(startup);
  // A main form is set so the click has an application to terminate; it is cleared at the end so
  // later tests do not see this window.
  Application().SetMainForm(form.get());
  startup.State.Installed = true;
  std::vector<std::wstring> boxes;
  Application().OnMessageBox = [&](const std::wstring& text, const std::wstring&, UINT) {
    boxes.push_back(text);
    return IDOK;
  };
  // An empty folder would be refused before a run, so no box at all proves the button skipped the
  // folder check.
  form->Edit1->SetText(L"");
  form->SB1Click(form->SB1);
  Application().OnMessageBox = nullptr;
  EXPECT_TRUE(Application().Terminated());
  EXPECT_TRUE(boxes.empty());
  Application().SetMainForm(nullptr);
}

// ---- the shown window: keys, activation, the hand-over message

class ShownSetup : public ::testing::Test {
protected:
  // A single window is created once and shared by every ShownSetup test; tests that change it put
  // it back. Showing it activates it, and the pump waits until that activation has opened the
  // payload.
  static void SetUpTestSuite() {
    Application().Initialize();
    Application().SetTitle(L"Zarvo LITE");
    FStartup = std::make_unique<TFakeStartup>();
    FForm = NewForm<TZarSetup>(*FStartup, FStartup->State, TSetupOptions{});
    Application().SetMainForm(FForm.get());
    // Errors raised inside the message loop are collected, and each test's TearDown expects none.
    Application().OnException = [](const std::wstring& text) { Errors().push_back(text); };
    FForm->Show();
    PumpUntil([] { return FForm->Payload().Opened; });
  }
  // The form is destroyed before the startup it refers to.
  static void TearDownTestSuite() {
    Application().OnException = nullptr;
    Application().SetMainForm(nullptr);
    FForm.reset();
    FStartup.reset();
  }
  void TearDown() override {
    EXPECT_TRUE(Errors().empty()) << ::testing::PrintToString(Errors());
    Errors().clear();
  }
  // A function-local static, so the static hooks and the per-test TearDown share one list.
  static std::vector<std::wstring>& Errors() {
    static std::vector<std::wstring> errors;
    return errors;
  }
  // Maps the focused window back to its control; "(none)" when the focus is on no toolkit control.
  static std::wstring FocusedName() {
    TWinControl* focused = TWinControl::FromHandle(::GetFocus());
    return focused ? focused->Name() : L"(none)";
  }
  // While it lives the folder box is empty, so the install button stops at the folder test, and
  // message boxes are collected instead of shown.
  struct TEmptyFolderBox {
    // Saves the folder box's text and puts it back in the destructor, so the shared window keeps
    // its folder. Copying is deleted because the hook captures this and a copy would restore the
    // text and clear the hook twice.
    TEmptyFolderBox() : Before(FForm->Edit1->Text()) {
      Application().OnMessageBox = [this](const std::wstring& text, const std::wstring&, UINT) {
        Boxes.push_back(text);
        return IDOK;
      };
      FForm->Edit1->SetText(L"");
    }
    ~TEmptyFolderBox() {
      Application().OnMessageBox = nullptr;
      FForm->Edit1->SetText(Before);
    }
    TEmptyFolderBox(const TEmptyFolderBox&) = delete;
    TEmptyFolderBox& operator=(const TEmptyFolderBox&) = delete;
    std::wstring Before;
    std::vector<std::wstring> Boxes;
  };
  // Posts a key-down with a repeat count of 1 to the focused window and pumps the queue, so the
  // key is handled before the call returns.
  static void PressKey(WORD key) {
    ASSERT_TRUE(::PostMessageW(::GetFocus(), WM_KEYDOWN, key, 1));
    Application().ProcessMessages();
  }

  // Inline statics, so the fixture needs no definition outside the class.
  inline static std::unique_ptr<TFakeStartup> FStartup;
  inline static std::unique_ptr<TZarSetup> FForm;
};

// Checks the caption through Win32 too, so the window's real title text is compared and not only
// the toolkit's copy.
TEST_F(ShownSetup, OpensWithItsCaptionThePayloadAndTheLanguageListFocused) {
  EXPECT_EQ(FForm->Caption(), L"Zarvo LITE");
  wchar_t text[64] = {};
  ::GetWindowTextW(FForm->Handle(), text, 64);
  EXPECT_STREQ(text, L"Zarvo LITE");
  EXPECT_TRUE(FForm->Payload().Opened);
  EXPECT_EQ(FocusedName(), L"cbLang");
  // Bounds are checked at the screen's density, falling back to the 96 values for any density
  // other than 120.
  ExpectActivatedBounds(*FForm, ScreenPixelsPerInch() == 120 ? 120 : 96);
}

// Five presses of Tab from the list visit the three boxes and the folder box, then wrap back to
// the list; buttons and the link are not in the order.
TEST_F(ShownSetup, TabWalksTheKeyboardOrderAndComesBackToTheLanguageList) {
  FForm->cbLang->SetFocus();
  std::vector<std::wstring> order{FocusedName()};
  for (int i = 0; i < 5; ++i) {
    PressKey(VK_TAB);
    order.push_back(FocusedName());
  }
  EXPECT_EQ(order, (std::vector<std::wstring>{L"cbLang", L"cbDesktop", L"cbStart", L"cbForce", L"Edit1", L"cbLang"}));
}

// Each control in turn sends Enter to the install button; the empty folder makes it stop at the
// folder check.
TEST_F(ShownSetup, EnterClicksTheInstallButtonFromTheFocusedControls) {
  TEmptyFolderBox folder;
  for (TWinControl* control : std::vector<TWinControl*>{FForm->cbLang, FForm->cbForce, FForm->Edit1}) {
    SCOPED_TRACE(::testing::PrintToString(control->Name()));
    control->SetFocus();
    // Boxes are cleared each round, so every control must produce exactly one message itself.
    folder.Boxes.clear();
    PressKey(VK_RETURN);
    EXPECT_EQ(folder.Boxes, std::vector<std::wstring>{L"Не правильно имя папки!"});
    // The wrong folder puts the focus on the folder box.
    EXPECT_EQ(FocusedName(), L"Edit1");
  }
}

// Both buttons' handlers are replaced by counters and restored afterwards; the counters capture a
// local, so restoring before the checks also keeps the handlers from outliving it.
TEST_F(ShownSetup, EscapeIsTakenByNoControl) {
  int clicks = 0;
  TNotifyEvent install = FForm->SB1->OnClick;
  TNotifyEvent browse = FForm->SB2->OnClick;
  FForm->SB1->OnClick = [&](TObject*) { ++clicks; };
  FForm->SB2->OnClick = [&](TObject*) { ++clicks; };
  FForm->cbForce->SetFocus();
  // Escape must not toggle the focused check box either.
  const bool checked = FForm->cbForce->Checked();
  PressKey(VK_ESCAPE);
  PressKey(VK_RETURN);
  FForm->SB1->OnClick = install;
  FForm->SB2->OnClick = browse;
  EXPECT_EQ(FForm->cbForce->Checked(), checked);
  // Enter reached the main button; Escape reached nothing.
  EXPECT_EQ(clicks, 1);
  EXPECT_TRUE(::IsWindowVisible(FForm->Handle()));
}

// ---- screen readers

// What a screen reader should hear of one control; a role of 0: a system control, whose object
// is the system's.
struct SpokenControl {
  // Names the control; "ZarSetup" is the window itself.
  const wchar_t* Control;
  // A role of 0 marks a control left with the system's object; its names are then null and unused.
  long Role;
  const wchar_t* English;
  const wchar_t* Russian;
  // StatesSet holds the bits that must be on and StatesClear the bits that must be off; other bits
  // are not checked.
  long StatesSet;
  long StatesClear;
};

// One row per control plus the window. The walk looks rows up by name, so their order does not
// matter, but each control must appear exactly once for the count check to pass.
const SpokenControl SpokenControls[] = {
    {L"ZarSetup", ROLE_SYSTEM_CLIENT, L"Zarvo LITE", L"Zarvo LITE", 0, STATE_SYSTEM_INVISIBLE},
    {L"Link1", ROLE_SYSTEM_LINK, L"Official website of the program ", L"Официальный сайт программы ",
     STATE_SYSTEM_LINKED, STATE_SYSTEM_INVISIBLE},
    {L"Bevel2", ROLE_SYSTEM_SEPARATOR, L"", L"", 0, 0},
    {L"GP", ROLE_SYSTEM_GROUPING, L"", L"", 0, STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE},
    {L"Bevel3", ROLE_SYSTEM_SEPARATOR, L"", L"", 0, 0},
    {L"Bevel1", ROLE_SYSTEM_SEPARATOR, L"", L"", 0, 0},
    {L"Panel1", ROLE_SYSTEM_CLIENT, L"", L"", 0, STATE_SYSTEM_INVISIBLE},
    {L"SB1", ROLE_SYSTEM_PUSHBUTTON, L"Install >>", L"Установить >>", STATE_SYSTEM_DEFAULT,
     STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE},
    {L"cbLang", 0, nullptr, nullptr, 0, STATE_SYSTEM_INVISIBLE},
    {L"Panel6", ROLE_SYSTEM_CLIENT, L"", L"", 0, STATE_SYSTEM_INVISIBLE},
    {L"Label7", ROLE_SYSTEM_STATICTEXT, L" Creating icons", L" Создание иконок", STATE_SYSTEM_READONLY,
     STATE_SYSTEM_INVISIBLE},
    {L"cbDesktop", ROLE_SYSTEM_CHECKBUTTON, L"Create desktop icon", L"Создать иконку на рабочем столе",
     STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE},
    {L"cbStart", ROLE_SYSTEM_CHECKBUTTON, L"Create an icon in the start menu", L"Создать иконку в меню \"Пуск\"",
     STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE, STATE_SYSTEM_INVISIBLE},
    {L"cbForce", ROLE_SYSTEM_CHECKBUTTON, L"Forced installation (all settings will be lost!)",
     L"Принудительная установка (все настройки будут утеряны!)", STATE_SYSTEM_FOCUSABLE,
     STATE_SYSTEM_CHECKED | STATE_SYSTEM_INVISIBLE},
    {L"Panel4", ROLE_SYSTEM_CLIENT, L"", L"", 0, STATE_SYSTEM_INVISIBLE},
    {L"Label3", ROLE_SYSTEM_STATICTEXT, L" Install folder", L" Каталог установки", STATE_SYSTEM_READONLY,
     STATE_SYSTEM_INVISIBLE},
    {L"Label4", ROLE_SYSTEM_STATICTEXT,
     L"directory name, it is desirable to leave unchanged,\rthis will save your settings and make it easier to "
     L"install updates",
     L"имя каталога, желательно оставить без изменений,\rэто позволит сохранить Ваши настройки и облегчит "
     L"установку обновлений",
     STATE_SYSTEM_READONLY, STATE_SYSTEM_INVISIBLE},
    {L"SB2", ROLE_SYSTEM_PUSHBUTTON, L"Select folder", L"Выбрать каталог", 0, STATE_SYSTEM_INVISIBLE},
    {L"Edit1", 0, nullptr, nullptr, 0, STATE_SYSTEM_INVISIBLE},
    // The progress box waits hidden for the install run.
    {L"Panel3", ROLE_SYSTEM_CLIENT, L"", L"", STATE_SYSTEM_INVISIBLE, 0},
    {L"Label13", ROLE_SYSTEM_STATICTEXT, L"Copy new files", L"Копирование файлов", STATE_SYSTEM_INVISIBLE, 0},
    {L"Label1", ROLE_SYSTEM_STATICTEXT, L"", L"", STATE_SYSTEM_INVISIBLE, 0},
    {L"PB", 0, nullptr, nullptr, STATE_SYSTEM_INVISIBLE, 0},
};

// A linear search by name; nullptr for an unlisted control, which fails the walk's ASSERT.
const SpokenControl* SpokenOf(const std::wstring& name) {
  for (const SpokenControl& spoken : SpokenControls)
    if (name == spoken.Control) return &spoken;
  return nullptr;
}

// Where a control is on the screen, from its window or its parent's.
RECT ScreenRect(TControl& control) {
  // A windowed control's rectangle comes from its window. Any other control is placed from its
  // Left and Top in the parent's client area: at 24,26 in a parent whose client origin is at
  // screen 300,200, it spans from 324,226 by its width and height.
  RECT rect;
  if (auto* windowed = control.AsWinControl()) {
    ::GetWindowRect(windowed->Handle(), &rect);
    return rect;
  }
  POINT origin{control.Left(), control.Top()};
  ::ClientToScreen(control.Parent()->Handle(), &origin);
  return {origin.x, origin.y, origin.x + control.Width(), origin.y + control.Height()};
}

// Walks the accessible tree under `object` along the controls of `parent`, checking each
// control against the table; returns the names it met.
void WalkAndCheck(IAccessible* object, TWinControl& parent, bool russian, std::vector<std::wstring>& met) {
  // Child ids 1 to count must map onto parent.Controls(id - 1), so the accessible children follow
  // the control order exactly and their count equals ControlCount.
  long count = 0;
  ASSERT_EQ(object->get_accChildCount(&count), S_OK);
  ASSERT_EQ(count, parent.ControlCount()) << ::testing::PrintToString(parent.Name());
  for (long id = 1; id <= count; ++id) {
    TControl& control = *parent.Controls(id - 1);
    SCOPED_TRACE(::testing::PrintToString(control.Name()));
    met.push_back(control.Name());
    const SpokenControl* spoken = SpokenOf(control.Name());
    ASSERT_NE(spoken, nullptr);
    auto* windowed = control.AsWinControl();
    platform::ComPtr<IAccessible> child = zarvo::testing::ChildObject(object, id);
    // Only windowed controls have a child object of their own; the others are read as simple
    // elements through the parent and their id.
    ASSERT_EQ(static_cast<bool>(child), windowed != nullptr);
    zarvo::testing::TElement element = windowed ? zarvo::testing::ReadElement(child.get())
                                                : zarvo::testing::ReadElement(object, id);
    // For a system control, what the walk reads is compared field by field with a standard object
    // created for the same window, whatever this system reports.
    if (spoken->Role == 0) {
      // A system control keeps the system's own object: whatever this system says of it.
      platform::ComPtr<IAccessible> system;
      ASSERT_EQ(toolkit::oleacc::CreateStdAccessibleObject(windowed->Handle(), OBJID_CLIENT, IID_IAccessible,
                                                           reinterpret_cast<void**>(system.put())),
                S_OK);
      const zarvo::testing::TElement own = zarvo::testing::ReadElement(system.get());
      EXPECT_EQ(element.Role, own.Role);
      EXPECT_EQ(element.Name, own.Name);
      EXPECT_EQ(element.State, own.State);
      EXPECT_TRUE(::EqualRect(&element.Location, &own.Location));
      continue;
    }
    EXPECT_EQ(element.Role, spoken->Role);
    EXPECT_EQ(element.Name, russian ? spoken->Russian : spoken->English);
    // Masking checks only the listed bits.
    EXPECT_EQ(element.State & spoken->StatesSet, spoken->StatesSet);
    EXPECT_EQ(element.State & spoken->StatesClear, 0);
    const RECT expected = ScreenRect(control);
    EXPECT_TRUE(::EqualRect(&element.Location, &expected));
    // Descends into windowed controls, so the names met cover every nested control.
    if (windowed) WalkAndCheck(child.get(), *windowed, russian, met);
  }
}

TEST_F(ShownSetup, EveryControlIsReadableFromTheWindowsClientObjectInBothLanguages) {
  // English, Russian, then English again, so switching back must restore every spoken name.
  for (bool russian : {false, true, false}) {
    SCOPED_TRACE(russian ? "Russian" : "English");
    FForm->cbLang->SetItemIndex(russian ? 1 : 0);
    FForm->cbLangChange(FForm->cbLang);
    auto window = FForm->AccessibleObject();
    zarvo::testing::TElement form = zarvo::testing::ReadElement(window.get());
    EXPECT_EQ(form.Role, ROLE_SYSTEM_CLIENT);
    EXPECT_EQ(form.Name, L"Zarvo LITE");
    std::vector<std::wstring> met;
    WalkAndCheck(window.get(), *FForm, russian, met);
    // Every control of the window, each once.
    EXPECT_EQ(met.size(), std::size(SpokenControls) - 1);
    for (const SpokenControl& spoken : SpokenControls) {
      if (std::wstring(spoken.Control) == L"ZarSetup") continue;
      // Each control must be met exactly once across the whole tree.
      EXPECT_EQ(std::count(met.begin(), met.end(), spoken.Control), 1) << ::testing::PrintToString(spoken.Control);
    }
  }
  // The folder box is the system's edit box: a text whose value is the folder.
  platform::ComPtr<IAccessible> edit =
      zarvo::testing::ChildObject(FForm->Panel4->AccessibleObject().get(), FForm->Edit1->AccessibleChildId());
  ASSERT_TRUE(edit);
  zarvo::testing::TElement folder = zarvo::testing::ReadElement(edit.get());
  EXPECT_EQ(folder.Role, ROLE_SYSTEM_TEXT);
  // The folder box's value is its current text.
  EXPECT_EQ(folder.Value, FForm->Edit1->Text());
  // The check boxes' state follows the boxes.
  FForm->cbDesktop->SetChecked(false);
  // The state read right after SetChecked has the checked bit cleared.
  EXPECT_EQ(zarvo::testing::ReadElement(FForm->cbDesktop->AccessibleObject().get()).State & STATE_SYSTEM_CHECKED, 0);
  // Re-ticks the box for the tests that follow on the shared window.
  FForm->cbDesktop->SetChecked(true);
}

TEST_F(ShownSetup, TheFolderBoxAndTheProgressBarAreNamedByTheirLabelsInTheLanguage) {
  std::vector<std::pair<HWND, std::wstring>> annotations;
  // Records each name annotation instead of applying it; S_OK is returned as a successful call
  // would.
  Application().OnAnnotateAccessibleName = [&](HWND window, const std::wstring& name) {
    annotations.emplace_back(window, name);
    return S_OK;
  };
  FForm->cbLang->SetItemIndex(1);
  FForm->cbLangChange(FForm->cbLang);
  FForm->cbLang->SetItemIndex(0);
  FForm->cbLangChange(FForm->cbLang);
  // The hook captures a local vector, so it is cleared before the checks.
  Application().OnAnnotateAccessibleName = nullptr;
  const HWND edit = FForm->Edit1->Handle();
  const HWND progress = FForm->PB->Handle();
  // Each switch names the folder box, then the progress bar, after their labels' texts; the folder
  // label's leading blank is not part of the name.
  EXPECT_EQ(annotations, (std::vector<std::pair<HWND, std::wstring>>{{edit, L"Каталог установки"},
                                                                     {progress, L"Копирование файлов"},
                                                                     {edit, L"Install folder"},
                                                                     {progress, L"Copy new files"}}));
}

TEST_F(ShownSetup, DefaultActionsTickTheForcedBoxAndPressTheInstallButton) {
  auto force = FForm->cbForce->AccessibleObject();
  // CHILDID_SELF addresses the check box's own object.
  const VARIANT self = zarvo::testing::ChildId(CHILDID_SELF);
  ASSERT_FALSE(FForm->cbForce->Checked());
  EXPECT_EQ(zarvo::testing::ReadElement(force.get()).DefaultAction, L"Check");
  // The default action takes effect asynchronously, so the test pumps until the box is ticked.
  ASSERT_EQ(force->accDoDefaultAction(self), S_OK);
  ASSERT_TRUE(PumpUntil([] { return FForm->cbForce->Checked(); }));
  // The action's name follows the state: "Check" when clear, "Uncheck" when ticked.
  EXPECT_EQ(zarvo::testing::ReadElement(force.get()).DefaultAction, L"Uncheck");
  ASSERT_EQ(force->accDoDefaultAction(self), S_OK);
  ASSERT_TRUE(PumpUntil([] { return !FForm->cbForce->Checked(); }));

  // The install button does what Enter does; the client's call returns before it starts.
  TEmptyFolderBox folder;
  FForm->cbForce->SetFocus();
  auto buttons = FForm->Panel1->AccessibleObject();
  // The install button is a child of Panel1's object, addressed by its child id.
  ASSERT_EQ(buttons->accDoDefaultAction(zarvo::testing::ChildId(FForm->SB1->AccessibleChildId())), S_OK);
  // Nothing has run yet when the call returns; the click happens only once messages are pumped.
  EXPECT_TRUE(folder.Boxes.empty());
  ASSERT_TRUE(PumpUntil([&] { return !folder.Boxes.empty(); }));
  EXPECT_EQ(folder.Boxes, std::vector<std::wstring>{L"Не правильно имя папки!"});
  EXPECT_EQ(FocusedName(), L"Edit1");
  EXPECT_FALSE(FForm->State().Installed);
}

TEST_F(ShownSetup, TickingSwitchingLanguageAndMovingTheFocusAreAnnounced) {
  // Records the WinEvents raised while it lives; Hooked reports whether the hook was installed.
  zarvo::testing::TWinEventRecorder recorder;
  ASSERT_TRUE(recorder.Hooked());
  HWND force = FForm->cbForce->Handle();
  FForm->cbForce->SetFocus();
  ASSERT_EQ(FForm->cbForce->AccessibleObject()->accDoDefaultAction(zarvo::testing::ChildId(CHILDID_SELF)), S_OK);
  ASSERT_TRUE(PumpUntil([] { return FForm->cbForce->Checked(); }));
  FForm->cbForce->SetChecked(false);
  FForm->cbLang->SetItemIndex(1);
  FForm->cbLangChange(FForm->cbLang);
  FForm->cbLang->SetItemIndex(0);
  FForm->cbLangChange(FForm->cbLang);
  PumpFor(50);
  using zarvo::testing::TWinEvent;
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_FOCUS, force, OBJID_CLIENT, CHILDID_SELF}));
  // Exactly two state changes: the tick by the default action and the untick by SetChecked.
  EXPECT_EQ(recorder.Count(EVENT_OBJECT_STATECHANGE), 2);
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_STATECHANGE, force, OBJID_CLIENT, CHILDID_SELF}));
  // Each caption that names a control, both ways.
  for (const TWinEvent& renamed : std::vector<TWinEvent>{
           {EVENT_OBJECT_NAMECHANGE, force, OBJID_CLIENT, CHILDID_SELF},
           {EVENT_OBJECT_NAMECHANGE, FForm->cbDesktop->Handle(), OBJID_CLIENT, CHILDID_SELF},
           {EVENT_OBJECT_NAMECHANGE, FForm->Panel1->Handle(), OBJID_CLIENT, FForm->SB1->AccessibleChildId()},
           {EVENT_OBJECT_NAMECHANGE, FForm->Panel4->Handle(), OBJID_CLIENT, FForm->Label3->AccessibleChildId()},
           {EVENT_OBJECT_NAMECHANGE, FForm->Handle(), OBJID_CLIENT, FForm->Link1->AccessibleChildId()},
       }) {
    int seen = 0;
    for (const TWinEvent& event : recorder.Events) seen += event == renamed;
    // Each name change is seen twice, once per language switch.
    EXPECT_EQ(seen, 2) << renamed.Child;
  }
}

TEST_F(ShownSetup, TheHandOverMessageRestoresAMinimisedWindowAndRaisesIt) {
  ::ShowWindow(FForm->Handle(), SW_MINIMIZE);
  ASSERT_TRUE(PumpUntil([] { return ::IsIconic(FForm->Handle()) != FALSE; }));
  // Posts the hand-over message the program uses; the window must come back from the taskbar and
  // become the foreground window.
  ASSERT_TRUE(::PostMessageW(FForm->Handle(), WM_SETUP_ACTIVATE, 0, 0));
  EXPECT_TRUE(PumpUntil([] { return !::IsIconic(FForm->Handle()); }));
  EXPECT_TRUE(PumpUntil([] { return ::GetForegroundWindow() == FForm->Handle(); }));
  // Activation again does not open the payload again.
  EXPECT_TRUE(FForm->Payload().Opened);
  EXPECT_TRUE(FForm->PayloadFailure().empty());
}

}  // namespace
}  // namespace zarvo::ui

namespace zarvo::ui {
namespace {

// A shown window whose payload has no manifest: the first activation's error reaches the report
// once, and the window goes on answering.
TEST(ShownBrokenSetup, TheOpeningErrorIsReportedOnceAndTheWindowStaysUsable) {
  // An archive without a "list" entry, so the first activation fails for lack of a manifest.
  const Bytes archive = ArchiveBuilder().Entry("ZarvoF.exe", "MZ").Build();
  TPayloadModule module(&archive);
  Application().Initialize();
  TFakeStartup startup;
  auto form = NewForm<TZarSetup>(startup, startup.State, TSetupOptions{.PayloadModule = module.Module()});
  Application().SetMainForm(form.get());
  std::vector<std::wstring> errors;
  // The activation runs inside the message loop, so its exception reaches OnException instead of
  // escaping Show.
  Application().OnException = [&](const std::wstring& text) { errors.push_back(text); };
  std::vector<std::wstring> boxes;
  Application().OnMessageBox = [&](const std::wstring& text, const std::wstring&, UINT) {
    boxes.push_back(text);
    return IDOK;
  };
  form->Show();
  EXPECT_TRUE(PumpUntil([&] { return !errors.empty(); }));
  EXPECT_EQ(errors, std::vector<std::wstring>{
                        L"Cannot open the setup's contents: it holds no install manifest (entry \"list\")"});
  // Activated again: no second report.
  ::PostMessageW(form->Handle(), WM_SETUP_ACTIVATE, 0, 0);
  PumpFor(200);
  EXPECT_EQ(errors.size(), 1u);
  // The window still works: the language switches, Enter reaches the main button, which refuses.
  form->cbLang->SetFocus();
  ::PostMessageW(form->cbLang->Handle(), WM_KEYDOWN, VK_DOWN, 1);
  PumpFor(100);
  EXPECT_TRUE(form->State().IsRussian);
  EXPECT_EQ(form->cbDesktop->Caption(), L"Создать иконку на рабочем столе");
  ::PostMessageW(::GetFocus(), WM_KEYDOWN, VK_RETURN, 1);
  PumpFor(100);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].find(L"Программа установки повреждена"), 0u);
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
  // The hooks capture locals of this test, so they are cleared before those locals go out of
  // scope.
  Application().OnException = nullptr;
  Application().OnMessageBox = nullptr;
  Application().SetMainForm(nullptr);
}

}  // namespace
}  // namespace zarvo::ui

namespace zarvo::ui {
namespace {

// A window of its own, shown and ready to install into a fresh folder.
class ShownRun : public ::testing::Test {
protected:
  // Each test gets a new window, shown, with its payload opened and a new folder set.
  void SetUp() override {
    Application().Initialize();
    form = NewForm<TZarSetup>(startup, startup.State, TSetupOptions{});
    Application().SetMainForm(form.get());
    form->Show();
    ASSERT_TRUE(PumpUntil([&] { return form->Payload().Opened; }));
    // The folder does not exist yet, so the run creates it.
    form->Edit1->SetText((temp.Path() / L"Zarvo").wstring());
  }
  // Only the main form is cleared here; the form is destroyed with the fixture's members.
  void TearDown() override { Application().SetMainForm(nullptr); }

  // Members are declared in the order they depend on: the shell helper is built from temp's path,
  // and the form, destroyed first, goes before the startup it refers to.
  TemporaryFolder temp;
  TShellFoldersHere shell{temp.Path()};
  TFakeStartup startup;
  std::unique_ptr<TZarSetup> form;
};

// A screen reader hears the progress box come and go and the closing note appear; what it kept
// of the window answers with an error once the window is gone.
TEST_F(ShownRun, TheProgressBoxAndTheNoteAreAnnouncedAndObjectsOutliveNothing) {
  zarvo::testing::TWinEventRecorder recorder;
  ASSERT_TRUE(recorder.Hooked());
  // The run shows the progress box and later hides it, adds the note and renames the main button.
  form->SB1Click(form->SB1);
  PumpFor(50);
  ASSERT_NE(form->Note(), nullptr);
  using zarvo::testing::TWinEvent;
  HWND progress = form->Panel3->Handle();
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_SHOW, progress, OBJID_CLIENT, CHILDID_SELF}));
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_HIDE, progress, OBJID_CLIENT, CHILDID_SELF}));
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_SHOW, form->Note()->Handle(), OBJID_CLIENT, CHILDID_SELF}));
  EXPECT_TRUE(
      recorder.Saw({EVENT_OBJECT_NAMECHANGE, form->Panel1->Handle(), OBJID_CLIENT, form->SB1->AccessibleChildId()}));
  // The note is the system's edit box holding the note.
  platform::ComPtr<IAccessible> note =
      zarvo::testing::ChildObject(form->GP->AccessibleObject().get(), form->Note()->AccessibleChildId());
  ASSERT_TRUE(note);
  // The note's edit box holds the English note with no failures added.
  EXPECT_EQ(zarvo::testing::ReadElement(note.get()).Value, EnglishNote);
  EXPECT_EQ(zarvo::testing::ReadElement(form->Panel1->AccessibleObject().get(), form->SB1->AccessibleChildId()).Name,
            L"Close");

  auto window = form->AccessibleObject();
  auto force = form->cbForce->AccessibleObject();
  // The main form is cleared before the window is destroyed.
  Application().SetMainForm(nullptr);
  form.reset();
  // Objects kept after the window is gone must answer CO_E_OBJNOTCONNECTED to every call and
  // return no name.
  for (IAccessible* gone : {window.get(), force.get()}) {
    BSTR name = nullptr;
    long count = 0;
    EXPECT_EQ(gone->get_accName(zarvo::testing::ChildId(CHILDID_SELF), &name), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(gone->get_accChildCount(&count), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(gone->accDoDefaultAction(zarvo::testing::ChildId(CHILDID_SELF)), CO_E_OBJNOTCONNECTED);
    EXPECT_EQ(name, nullptr);
  }
}

// Closing the window while the run works asks the program to end; the run still finishes,
// links and note included, and the loop ends only after it.
TEST_F(ShownRun, ClosingTheWindowDuringTheRunLetsTheRunFinishFirst) {
  // The close arrives with the first file's pending messages.
  ::PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
  // The run pumps messages while it works, so the posted close arrives during the run; it ends the
  // application only after the run finishes.
  form->SB1Click(form->SB1);
  const bool installed = form->State().Installed;
  EXPECT_TRUE(Application().Terminated());
  EXPECT_TRUE(installed);
  EXPECT_TRUE(fs::exists(temp.Path() / L"Zarvo" / L"bin" / L"lite.dll"));
  EXPECT_TRUE(fs::exists(shell.Programs() / L"Zarvo Lite.lnk"));
  ASSERT_NE(form->Note(), nullptr);
  EXPECT_EQ(form->Note()->Text(), EnglishNote);
  // The window is still shown after the run, with its note in place.
  EXPECT_TRUE(::IsWindowVisible(form->Handle()));
}

}  // namespace
}  // namespace zarvo::ui
