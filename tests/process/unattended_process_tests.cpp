// Unattended runs end to end: "/update FOLDER /silent" started as an administrator or the product's
// own updater starts it; no window at any moment, an exit code for each outcome, and the log.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/process/Driver.h"
#include "tests/process/InstallScene.h"

namespace zarvo::process {
namespace {

// The codes the README documents.
enum Code : DWORD {
  // Each run's exit code is compared with one of these values, and the log's last line repeats the
  // same number, for example "exit code 3 (".
  Done = 0,
  BadCommandLine = 2,
  SetupRunning = 3,
  FolderRefused = 4,
  PayloadDamaged = 5,
  FileInUse = 7,
  RolledBack = 8,
  LinkNotMade = 9,
  DeletionRefused = 10,
};

// The update start waits 30 s for the lock before it gives up.
constexpr milliseconds LockWaitLimit = 60s;

// The two files of the small payload, paired with SmallManifest.
const std::vector<Entry> SmallEntries = {{"ZarvoF.exe", "MZ the program"}, {"docs\\readme.txt", "read me"}};
// One CRLF-ended line for each entry of SmallEntries, in the same order.
constexpr char SmallManifest[] = "ZarvoF.exe||#|Program\r\ndocs\\readme.txt||#|Read me\r\n";

// The log's lines without their time stamps ("YYYY-MM-DD hh:mm:ss.mmm  "); empty when there is no
// log.
std::vector<std::string> LogTexts(const fs::path& path) {
  // Stays empty when ReadBytes finds no file, so the callers' log.empty() checks catch a missing
  // log.
  std::vector<std::string> texts;
  std::optional<std::string> text = ReadBytes(path);
  if (!text) return texts;
  // The three bytes EF BB BF are the UTF-8 byte-order mark. They are checked and then removed, so
  // the first line starts with its time stamp.
  EXPECT_TRUE(text->starts_with("\xEF\xBB\xBF")) << "a log starts with its byte-order mark";
  if (text->starts_with("\xEF\xBB\xBF")) text->erase(0, 3);
  std::size_t start = 0;
  // Splits on CRLF, and each search starts just after the previous line's end. For example,
  // "a\r\nb\r\n" gives "a" and "b", with start finishing at 6.
  for (std::size_t end; (end = text->find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text->substr(start, end - start);
    // The time stamp takes columns 0-22, and two blanks at 23 and 24 separate it from the text.
    EXPECT_EQ(line.substr(23, 2), "  ") << line;
    // A line of 25 characters or fewer has no text and is kept as an empty string.
    texts.push_back(line.size() > 25 ? line.substr(25) : std::string());
  }
  // start reaches the end of the text only if the last line also ended in CRLF.
  EXPECT_EQ(start, text->size()) << "a line without its end";
  return texts;
}

// Exact match of a whole log text.
bool HasText(const std::vector<std::string>& texts, const std::string& text) {
  return std::ranges::find(texts, text) != texts.end();
}

// Prefix match, for lines that end in variable detail.
bool HasTextStartingWith(const std::vector<std::string>& texts, const std::string& start) {
  return std::ranges::any_of(texts, [&](const std::string& t) { return t.starts_with(start); });
}

// Converts a wide path through std::filesystem::path to a narrow string, so it can be compared
// with the narrow log texts.
std::string Narrow(const std::wstring& text) { return fs::path(text).string(); }

struct SilentRun {
  // The exit code WaitForExit reported.
  std::optional<DWORD> Code;
  // Whether any window of the process became visible during the run.
  bool ShowedWindow = false;
  // Whether the setup made its main window at all, shown or not.
  bool MadeSetupWindow = false;
};

class Unattended : public InstallScene {
protected:
  // The log's name has a blank in it, so every command line passes it quoted.
  fs::path Log() const { return root_.Path() / L"logs" / L"setup log.txt"; }
  void SetUp() override {
    InstallScene::SetUp();
    // The log folder must exist, because a /log naming a missing folder is refused as a bad
    // command line.
    fs::create_directories(Log().parent_path());
  }

  // For example, "/update \"C:\\...\\Zarvo\" /silent".
  static std::wstring Silent(const std::wstring& folder) { return L"/update " + Quoted(folder) + L" /silent"; }

  // Starts the given copy of the setup with the test's temporary folder and waits at most limit
  // for its end.
  SilentRun Run(const SetupCopy& setup, const std::wstring& arguments, milliseconds limit = InstallLimit) {
    SetupProcess process(arguments, Temp(), setup.Path());
    SilentRun run;
    run.Code = process.WaitForExit(limit);
    run.ShowedWindow = process.ShowedWindow();
    run.MadeSetupWindow = process.MadeSetupWindow();
    // Checked in every run, so each unattended test also proves that no window appeared.
    EXPECT_FALSE(run.ShowedWindow) << "an unattended run showed a window";
    EXPECT_FALSE(run.MadeSetupWindow) << "an unattended run made its setup window";
    return run;
  }

  // Nothing of the setup's anywhere: no folder, no lock file, no log.
  void ExpectNothingCreated() {
    EXPECT_FALSE(fs::exists(Install()));
    // zarvo.tmp is the lock file; not even it may be made.
    EXPECT_FALSE(fs::exists(Temp() / L"zarvo.tmp"));
    EXPECT_FALSE(fs::exists(Log()));
    EXPECT_FALSE(fs::exists(Desktop() / LinkName));
    EXPECT_FALSE(fs::exists(Programs() / LinkName));
  }
};

// ---- the product's life: a fresh install, then an update started by the product while it runs

TEST_F(Unattended, AFreshInstallAndAnUpdateByTheRunningProductLandWithoutAnyWindow) {
  const std::vector<Entry> oldFiles = ProductFiles("version 1"), newFiles = ProductFiles("version 2 (new)");
  const SetupCopy first(root_.Path() / L"exe1", BuildPayload(ProductManifest, oldFiles));
  // The first run installs the old files with both links and writes a new log.
  const SilentRun install = Run(first, Silent(InstallDir()) + L" /log " + Quoted(Log().wstring()));
  EXPECT_EQ(install.Code, std::optional<DWORD>(Done));
  EXPECT_EQ(Tree(Install()), ProductTree());
  for (const Entry& file : oldFiles) EXPECT_EQ(ReadBytes(Install() / file.Name), file.Content) << file.Name;
  ExpectBothLinks();
  ExpectLockFileLeftEmpty();
  const std::vector<std::string> firstLog = LogTexts(Log());
  ASSERT_FALSE(firstLog.empty());
  // The first line names the mode and repeats the command line, so the /silent /log part must be
  // in it.
  EXPECT_TRUE(firstLog.front().starts_with("setup started, unattended: ")) << firstLog.front();
  EXPECT_NE(firstLog.front().find(" /silent /log "), std::string::npos) << firstLog.front();
  // The folder line needs the install folder as a narrow string, and both links with no forced
  // install are the defaults.
  EXPECT_TRUE(HasText(firstLog, "folder: " + Narrow(InstallDir()) +
                                    "; desktop link: yes; start-menu link: yes; forced: no"));
  for (const char* file : {"ZarvoF.exe", "bin\\helper.exe", "bin\\module.dll", "docs\\readme.txt"})
    EXPECT_TRUE(HasText(firstLog, std::string("installed: ") + file)) << file;
  EXPECT_TRUE(HasText(firstLog, "links made: 2 of 2"));
  // The last line gives the code, its meaning and the run's duration in milliseconds.
  EXPECT_TRUE(firstLog.back().starts_with("exit code 0 (done) after ")) << firstLog.back();
  EXPECT_TRUE(firstLog.back().ends_with(" ms")) << firstLog.back();

  // The product, running from the folder with its module loaded, starts its own update and runs on.
  fs::remove(Desktop() / LinkName);
  fs::remove(Programs() / LinkName);
  const SetupCopy second(root_.Path() / L"exe2", BuildPayload(ProductManifest, newFiles));
  const fs::path report = root_.Path() / L"update-report.txt";
  // The installed program is started with its module file and the update's paths, including the
  // report file it writes.
  RunningProgram product(Install() / "ZarvoF.exe",
                         L"--module " + Quoted((Install() / "bin/module.dll").wstring()) + L" --update " +
                             Quoted(second.Path()) + L" " + Quoted(Install().wstring()) + L" " +
                             Quoted(Log().wstring()) + L" " + Quoted(report.wstring()),
                         Temp(), true);
  // The product must still run while its update goes on.
  ASSERT_TRUE(product.Running());
  // The report's first line is the setup's process id, its second the exit code.
  std::vector<std::string> lines;
  bool shown = false, setupWindow = false;
  // Each poll re-reads the report from scratch. Once the process id is there, WatchWindows looks
  // at that process during the run, not only after it.
  const bool ended = WaitUntil(
      [&] {
        std::istringstream text(ReadBytes(report).value_or(""));
        lines.clear();
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        if (!lines.empty()) SetupProcess::WatchWindows(std::stoul(lines[0]), shown, setupWindow);
        // Two lines means the exit code has been written and the update has ended.
        return lines.size() == 2;
      },
      InstallLimit);
  ASSERT_TRUE(ended) << "the product's update did not end; report: " << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[1], "0");
  EXPECT_FALSE(shown) << "the update showed a window";
  EXPECT_FALSE(setupWindow) << "the update made its setup window";
  // The update landed without the product having to end.
  EXPECT_TRUE(product.Running());
  for (const Entry& file : newFiles) EXPECT_EQ(ReadBytes(Install() / file.Name), file.Content) << file.Name;
  ExpectBothLinks();
  // The second run appended to the same log.
  const std::vector<std::string> log = LogTexts(Log());
  // Appending means the first run's lines are kept unchanged at the front. For example, if
  // firstLog has 12 lines, log[0..11] equal them and secondLog starts at log[12].
  ASSERT_GT(log.size(), firstLog.size());
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + static_cast<std::ptrdiff_t>(firstLog.size())),
            firstLog);
  const std::vector<std::string> secondLog(log.begin() + static_cast<std::ptrdiff_t>(firstLog.size()), log.end());
  EXPECT_TRUE(secondLog.front().starts_with("setup started, unattended: ")) << secondLog.front();
  // bin\module.dll is replaced even though the running product has it loaded.
  EXPECT_TRUE(HasText(secondLog, "installed: bin\\module.dll"));
  EXPECT_TRUE(secondLog.back().starts_with("exit code 0 (done) after ")) << secondLog.back();
}

// ---- command lines, good and bad

struct LineCase {
  const char* Name;
  // Builds the command line from the install folder and the log path.
  std::function<std::wstring(const std::wstring& installDir, const fs::path& log)> Arguments;
  // The expected exit code; anything but Done must leave nothing behind.
  DWORD Code;
  bool Desktop, StartMenu;  // the links made; for a bad line, nothing is
};

void PrintTo(const LineCase& c, std::ostream* out) { *out << c.Name; }

class UnattendedLine : public Unattended, public ::testing::WithParamInterface<LineCase> {};

// A good line installs the small payload with the chosen links; a bad line ends with
// BadCommandLine and writes nothing.
TEST_P(UnattendedLine, DoesWhatItSaysOrNothingAtAll) {
  const LineCase& c = GetParam();
  const SetupCopy setup(root_.Path() / L"exe", BuildPayload(SmallManifest, SmallEntries));
  const SilentRun run = Run(setup, c.Arguments(InstallDir(), Log()));
  EXPECT_EQ(run.Code, std::optional<DWORD>(c.Code));
  // A refused line must create neither the folder, the lock file, the log nor the links.
  if (c.Code != Done) {
    ExpectNothingCreated();
    return;
  }
  EXPECT_EQ(Tree(Install()), (std::vector<std::wstring>{L"ZarvoF.exe", L"docs\\", L"docs\\readme.txt"}));
  EXPECT_EQ(fs::exists(Desktop() / LinkName), c.Desktop);
  EXPECT_EQ(fs::exists(Programs() / LinkName), c.StartMenu);
}

// /NoDesktop and /nostartmenu stop both links in any order and case. An unknown option, /log
// without a file, a relative folder, /silent without /update and a log in a missing folder are all
// refused before anything is written.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnattendedLine,
    ::testing::Values(
        LineCase{"Silent", [](const std::wstring& d, const fs::path&) {
                   return L"/update " + Quoted(d) + L" /silent";
                 },
                 Done, true, true},
        LineCase{"ChoicesInAnyOrderAndCase",
                 [](const std::wstring& d, const fs::path&) {
                   return L"/UPDATE " + Quoted(d) + L" /NoDesktop /Force /SILENT /nostartmenu";
                 },
                 Done, false, false},
        LineCase{"UnknownOption",
                 [](const std::wstring& d, const fs::path& log) {
                   return L"/update " + Quoted(d) + L" /silent /log " + Quoted(log.wstring()) + L" /quiet";
                 },
                 BadCommandLine, false, false},
        LineCase{"LogWithoutAFile",
                 [](const std::wstring& d, const fs::path&) {
                   return L"/update " + Quoted(d) + L" /silent /log";
                 },
                 BadCommandLine, false, false},
        LineCase{"RelativeFolder",
                 [](const std::wstring&, const fs::path&) {
                   return std::wstring(L"/update Zarvo /silent");
                 },
                 BadCommandLine, false, false},
        LineCase{"SilentWithoutUpdate",
                 [](const std::wstring& d, const fs::path&) {
                   return L"/silent " + Quoted(d);
                 },
                 BadCommandLine, false, false},
        LineCase{"LogInAFolderThatIsNotThere",
                 [](const std::wstring& d, const fs::path& log) {
                   return L"/update " + Quoted(d) + L" /silent /log " +
                          Quoted((log.parent_path() / L"missing" / L"log.txt").wstring());
                 },
                 BadCommandLine, false, false}));

// ---- each failure with its code

struct FailureCase {
  const char* Name;
  // The text stored as the archive's "list" entry.
  std::string Manifest;
  std::function<void(ArchiveBuilder&)> Entries;  // null: a payload that is no archive
  // Prepares the folder; what it returns is held open during the run.
  std::function<std::vector<std::unique_ptr<HeldFile>>(const fs::path& install)> Prepare;
  // Expected exit code.
  DWORD Code;
  std::string LogLine;  // the start of a line the log must hold
  bool Changed;         // the run landed: the folder is not as before
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.Name; }

class UnattendedFailure : public Unattended, public ::testing::WithParamInterface<FailureCase> {};

// Builds the payload, prepares the install folder, runs unattended with a log, and checks the
// code, the log lines and, where the run must not land, the untouched folder.
TEST_P(UnattendedFailure, EndsWithItsCodeAndChangesNothingWhereNothingMayChange) {
  const FailureCase& c = GetParam();
  // Ten plain bytes, used as the payload when the case has no Entries.
  Bytes payload = {'n', 'o', ' ', 'a', 'r', 'c', 'h', 'i', 'v', 'e'};
  if (c.Entries) {
    ArchiveBuilder archive;
    // The manifest goes in first, under the name "list", then the case's entries.
    archive.Entry("list", c.Manifest);
    c.Entries(archive);
    payload = archive.Build();
  }
  const SetupCopy setup(root_.Path() / L"exe", payload);
  // Preparing comes before the snapshot, so the prepared files are part of the "before" tree.
  std::vector<std::unique_ptr<HeldFile>> held = c.Prepare(Install());
  // A missing install folder counts as an empty tree.
  const auto tree = [&] { return fs::is_directory(Install()) ? Tree(Install()) : std::vector<std::wstring>{}; };
  const std::vector<std::wstring> before = tree();
  const SilentRun run = Run(setup, Silent(InstallDir()) + L" /log " + Quoted(Log().wstring()));
  EXPECT_EQ(run.Code, std::optional<DWORD>(c.Code));
  // The held files are closed only after the run has ended, and before the folder is compared.
  held.clear();
  if (!c.Changed) {
    EXPECT_EQ(tree(), before);
    // A run that must not land must not make the desktop link either.
    EXPECT_FALSE(fs::exists(Desktop() / LinkName));
  }
  const std::vector<std::string> log = LogTexts(Log());
  EXPECT_TRUE(HasTextStartingWith(log, c.LogLine)) << ::testing::PrintToString(log);
  ASSERT_FALSE(log.empty());
  // For example, "exit code 7 (" for FileInUse.
  EXPECT_TRUE(log.back().starts_with("exit code " + std::to_string(c.Code) + " (")) << log.back();
}

// The program file, without which no link can be made.
void AddProgram(ArchiveBuilder& archive) { archive.Entry("ZarvoF.exe", "MZ the program", EntryDosTime()); }

// Prepares nothing and holds nothing open.
std::vector<std::unique_ptr<HeldFile>> Nothing(const fs::path&) { return {}; }

// The failures: a file where the folder should be, a payload that is no archive, a damaged entry,
// a file held open, an entry pointing above the folder, no program for the links, and a delete
// mask pointing above the folder.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnattendedFailure,
    ::testing::Values(
        FailureCase{"FolderIsAFile", SmallManifest,
                    [](ArchiveBuilder& archive) {
                      AddProgram(archive);
                      archive.Entry("docs\\readme.txt", "read me", EntryDosTime());
                    },
                    [](const fs::path& install) {
                      // The file sits in the install folder's place, so the folder can never be
                      // made.
                      WriteBytes(install.parent_path() / "Zarvo", "a file where the folder would be");
                      return std::vector<std::unique_ptr<HeldFile>>{};
                    },
                    FolderRefused, "the folder cannot be made or is not a folder: ", false},
        FailureCase{"PayloadIsNoArchive", "", nullptr, Nothing, PayloadDamaged, "Cannot open the setup's contents: ",
                    false},
        FailureCase{"DamagedEntry", "ZarvoF.exe||#|Program\r\ndata\\damaged.bin||#|Damaged\r\n",
                    [](ArchiveBuilder& archive) {
                      AddProgram(archive);
                      const Bytes junk = {0x78, 0x9C, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88};
                      archive.Raw("data\\damaged.bin", 64, EntryDosTime(), static_cast<std::int32_t>(junk.size()),
                                  junk);
                    },
                    [](const fs::path& install) {
                      // An older file stands in the damaged entry's place, and the run must leave
                      // it as it was.
                      WriteBytes(install / "data/damaged.bin", "the user's old file");
                      return std::vector<std::unique_ptr<HeldFile>>{};
                    },
                    PayloadDamaged, "not installed: data\\damaged.bin - damaged in the setup", false},
        FailureCase{"FileInUse", SmallManifest,
                    [](ArchiveBuilder& archive) {
                      AddProgram(archive);
                      archive.Entry("docs\\readme.txt", "read me", EntryDosTime());
                    },
                    [](const fs::path& install) {
                      WriteBytes(install / "docs/readme.txt", "held old content");
                      std::vector<std::unique_ptr<HeldFile>> held;
                      // Held from Prepare until held.clear(), so the setup meets the file in use
                      // during its run.
                      held.push_back(std::make_unique<HeldFile>(install / "docs/readme.txt"));
                      return held;
                    },
                    FileInUse, "not installed: docs\\readme.txt - in use by another program", false},
        FailureCase{"PathOutsideTheFolder", "ZarvoF.exe||#|Program\r\n..\\escaped.txt||#|Above\r\n",
                    [](ArchiveBuilder& archive) {
                      AddProgram(archive);
                      archive.Entry("..\\escaped.txt", "escaped", EntryDosTime());
                    },
                    [](const fs::path& install) {
                      // The folder exists and is empty, so "before" is an empty tree that the
                      // rolled-back run must restore.
                      fs::create_directories(install);
                      return std::vector<std::unique_ptr<HeldFile>>{};
                    },
                    RolledBack, "not installed: ..\\escaped.txt - outside the install folder", false},
        FailureCase{"NoProgramForTheLinks", "docs\\readme.txt||#|Read me\r\n",
                    [](ArchiveBuilder& archive) { archive.Entry("docs\\readme.txt", "read me", EntryDosTime()); },
                    Nothing, LinkNotMade, "installed: docs\\readme.txt", true},
        FailureCase{"MaskOutsideTheFolder", "ZarvoF.exe||#|Program\r\n..\\*.txt|K|\r\n",
                    [](ArchiveBuilder& archive) { AddProgram(archive); },
                    [](const fs::path& install) {
                      // A .txt file beside the install folder, which the ..\*.txt mask would
                      // reach.
                      WriteBytes(install.parent_path() / "victim.txt", "victim");
                      return std::vector<std::unique_ptr<HeldFile>>{};
                    },
                    DeletionRefused, "not deleted: ..\\*.txt - outside the install folder", true}));

// ---- another setup holds the lock

TEST_F(Unattended, WaitsForTheRunningSetupThenEndsWithItsCodeLeavingThatSetupAlone) {
  // A first setup with its window holds the lock, and the unattended run is started after it.
  const SetupCopy setup(root_.Path() / L"exe", BuildPayload(SmallManifest, SmallEntries));
  SetupProcess running = Start(setup, InstallDir());
  SetupWindow window;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(running, window));
  ::ShowWindow(window.Form, SW_MINIMIZE);
  ASSERT_TRUE(WaitUntil([&] { return ::IsIconic(window.Form) != FALSE; }, ReactionLimit));

  // LockWaitLimit is above the setup's 30-second wait, so the run ends on its own.
  const SilentRun run = Run(setup, Silent(InstallDir()) + L" /log " + Quoted(Log().wstring()), LockWaitLimit);
  EXPECT_EQ(run.Code, std::optional<DWORD>(SetupRunning));
  // It never asked the running setup to come to the front.
  PumpFor(500ms);
  // The running setup stays minimised: an unattended run does not disturb it.
  EXPECT_TRUE(::IsIconic(window.Form));
  EXPECT_FALSE(fs::exists(Install()));
  const std::vector<std::string> log = LogTexts(Log());
  EXPECT_TRUE(HasText(log, "another setup still runs after 30 seconds")) << ::testing::PrintToString(log);
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().starts_with("exit code 3 (another setup is still running) after ")) << log.back();
  // The first setup keeps running after the unattended one gave up.
  EXPECT_TRUE(running.Running());
}

// ---- the window's run with options

TEST_F(Unattended, TheWindowsRunTakesTheChoicesAndWritesTheLog) {
  const SetupCopy setup(root_.Path() / L"exe", BuildPayload(SmallManifest, SmallEntries));
  // A window run, without /silent, that takes /nodesktop and /log from the command line.
  SetupProcess process(L"/update " + Quoted(InstallDir()) + L" /nodesktop /log " + Quoted(Log().wstring()), Temp(),
                       setup.Path());
  SetupWindow window;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, window));
  // InstallAndCloseWithoutFailures drives the install through the window and then closes it.
  ASSERT_NO_FATAL_FAILURE(InstallAndCloseWithoutFailures(process, window));
  EXPECT_FALSE(fs::exists(Desktop() / LinkName));
  // The start-menu link must still be made and point into the install folder.
  ExpectLinkTo(Programs() / LinkName, InstallDir());
  const std::vector<std::string> log = LogTexts(Log());
  ASSERT_FALSE(log.empty());
  // A window run names its mode differently in the log's first line.
  EXPECT_TRUE(log.front().starts_with("setup started with its window: /update ")) << log.front();
  EXPECT_TRUE(HasText(log, "installed: ZarvoF.exe"));
  EXPECT_TRUE(HasText(log, "installed: docs\\readme.txt"));
  // Only one link was asked for, so only one is counted.
  EXPECT_TRUE(HasText(log, "links made: 1 of 1"));
  EXPECT_TRUE(log.back().starts_with("setup closed, exit code 0 after ")) << log.back();
}

// With the window, a bad command line is reported in a message box, and closing it ends the run
// with BadCommandLine.
TEST_F(Unattended, ABadCommandLineWithTheWindowSaysWhyAndCreatesNothing) {
  const SetupCopy setup(root_.Path() / L"exe", BuildPayload(SmallManifest, SmallEntries));
  SetupProcess process(L"/update " + Quoted(InstallDir()) + L" /log " + Quoted(Log().wstring()) + L" /quiet", Temp(),
                       setup.Path());
  HWND box = nullptr;
  // The lambda stores the box it finds. It also stops when the process ends, so the assert below
  // reports a missing box rather than a timeout.
  ASSERT_TRUE(WaitUntil([&] { return (box = process.VisibleMessageBox()) != nullptr || !process.Running(); },
                        WindowLimit));
  ASSERT_NE(box, nullptr) << "no message box";
  const std::vector<std::wstring> texts = process.MessageBoxTexts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_TRUE(texts[0].starts_with(L"The command line cannot be run: unknown option /quiet.")) << Narrow(texts[0]);
  // The setup's own window, of class TZarSetup, must not exist behind the message.
  EXPECT_TRUE(TopLevelWindows(process.Id(), L"TZarSetup").empty()) << "no setup window behind the message";
  ::PostMessageW(box, WM_CLOSE, 0, 0);
  // Closing the message box ends the process with the bad-command-line code.
  EXPECT_EQ(process.WaitForExit(), std::optional<DWORD>(BadCommandLine));
  ExpectNothingCreated();
}

}  // namespace
}  // namespace zarvo::process
