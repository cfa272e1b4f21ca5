// The command line of an unattended or logged run, the exit codes a run's result gives, and the
// log's report of a run and its file.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/TemporaryFolder.h"
#include "ui/CommandLine.h"
#include "ui/ExitCodes.h"
#include "ui/RunLog.h"
#include "ui/Texts.h"

namespace zarvo::ui {
namespace {

using install::TFailureReason;
using install::TInstallFailure;
using install::TInstallResult;
using TKind = install::TInstallFailure::TKind;

// One command-line case: the arguments given to ReadCommandLine and the fields expected back. When
// Bad is set, the test compares only UpdateMode, Silent and whether an error is present. The
// folder, link and log fields of a bad case are therefore never checked.
struct LineCase {
  std::vector<std::wstring> Arguments;
  bool UpdateMode, Silent;
  std::wstring Folder;
  bool Desktop, StartMenu, Forced;
  const wchar_t* LogFile;  // null: none
  bool Bad;
};

// Names a failing case in gtest output. Each argument is wrapped in brackets so an empty argument
// or one holding blanks stays visible: {L"/update", L""} prints as "[/update][]". PrintToString
// then quotes and escapes the joined wide string.
void PrintTo(const LineCase& c, std::ostream* out) {
  std::wstring text;
  for (const std::wstring& a : c.Arguments) text += L"[" + a + L"]";
  *out << ::testing::PrintToString(text);
}

class CommandLine : public ::testing::TestWithParam<LineCase> {};

// The error text must be non-empty exactly when the case is bad, and it is printed on a mismatch.
// A bad line returns before the remaining fields are compared, since they carry no meaning once
// reading failed.
TEST_P(CommandLine, IsReadAsItsCaseSays) {
  const LineCase& c = GetParam();
  const TCommandLine line = ReadCommandLine(c.Arguments);
  EXPECT_EQ(line.UpdateMode, c.UpdateMode);
  EXPECT_EQ(line.Silent, c.Silent);
  EXPECT_EQ(!line.Error.empty(), c.Bad) << ::testing::PrintToString(line.Error);
  if (c.Bad) return;
  EXPECT_EQ(line.Folder, c.Folder);
  EXPECT_EQ(line.Desktop, c.Desktop);
  EXPECT_EQ(line.StartMenu, c.StartMenu);
  EXPECT_EQ(line.Forced, c.Forced);
  EXPECT_EQ(line.LogFile.has_value(), c.LogFile != nullptr);
  // The text is compared only when both sides have a log file. A mismatch in presence is already
  // reported by the check above, and dereferencing an empty optional here would be undefined.
  if (c.LogFile && line.LogFile) {
    EXPECT_EQ(*line.LogFile, c.LogFile);
  }
}

// Arguments, update mode, silent, folder, desktop, start menu, forced, log, bad.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLine,
    ::testing::Values(
        // The command lines of a start by hand or by an updating program, as before.
        LineCase{{}, false, false, L"", true, true, false, nullptr, false},
        LineCase{{L"/update"}, true, false, L"", true, true, false, nullptr, false},
        LineCase{{L"/UPDATE", L"C:\\A b\\"}, true, false, L"C:\\A b\\", true, true, false, nullptr, false},
        LineCase{{L"C:\\X"}, false, false, L"", true, true, false, nullptr, false},
        // Arguments after the folder without any option are still ignored.
        LineCase{{L"/update", L"X", L"extra", L"/other"}, true, false, L"X", true, true, false, nullptr, false},
        // Options, in any order and case; a relative folder is the window's to refuse.
        LineCase{{L"/update", L"C:\\P", L"/Silent"}, true, true, L"C:\\P", true, true, false, nullptr, false},
        LineCase{{L"/update", L"\\\\srv\\share\\P", L"/force", L"/SILENT", L"/NoDesktop"}, true, true,
                 L"\\\\srv\\share\\P", false, true, true, nullptr, false},
        LineCase{{L"/update", L"C:\\P", L"/log", L"C:\\l og.txt", L"/nostartmenu", L"/silent"}, true, true, L"C:\\P",
                 true, false, false, L"C:\\l og.txt", false},
        LineCase{{L"/update", L"rel", L"/log", L"l.txt", L"/nodesktop"}, true, false, L"rel", false, true, false,
                 L"l.txt", false},
        // Bad: an unknown option among options, /log without a file or twice, an option before the
        // folder or without /update, an unattended folder that is not a full path.
        LineCase{{L"/update", L"C:\\P", L"/silent", L"/quiet"}, true, true, L"", true, true, false, nullptr, true},
        LineCase{{L"/update", L"C:\\P", L"/silent", L"/log"}, true, true, L"", true, true, false, nullptr, true},
        LineCase{{L"/update", L"C:\\P", L"/log", L"/silent"}, true, true, L"", true, true, false, nullptr, true},
        LineCase{{L"/update", L"C:\\P", L"/log", L""}, true, false, L"", true, true, false, nullptr, true},
        LineCase{{L"/update", L"C:\\P", L"/log", L"a", L"/log", L"b"}, true, false, L"", true, true, false, nullptr,
                 true},
        LineCase{{L"/update", L"/silent"}, true, true, L"", true, true, false, nullptr, true},
        LineCase{{L"/silent"}, false, true, L"", true, true, false, nullptr, true},
        LineCase{{L"C:\\P", L"/log", L"x"}, false, false, L"", true, true, false, nullptr, true},
        LineCase{{L"/update", L"P\\Q", L"/silent"}, true, true, L"", true, true, false, nullptr, true},
        LineCase{{L"/update", L"C:P", L"/silent"}, true, true, L"", true, true, false, nullptr, true},
        LineCase{{L"/update", L"", L"/silent"}, true, true, L"", true, true, false, nullptr, true},
        // A switch is matched in ASCII only: a folder that merely looks like one stays a folder.
        LineCase{{L"/update", L"C:\\P", L"/sİlent"}, true, false, L"C:\\P", true, true, false, nullptr, false}));

// An argument holding a blank, or an empty one, is wrapped in double quotes, and the others stay
// bare. All are joined with single spaces. The trailing backslash of the folder stays inside its
// quotes as given.
TEST(CommandLineText, QuotesWhatHoldsABlankAndWhatIsEmpty) {
  EXPECT_EQ(ArgumentsText({L"/update", L"C:\\Program Files\\Z\\", L"", L"/silent"}),
            L"/update \"C:\\Program Files\\Z\\\" \"\" /silent");
}

// The exit-code cases keep the default name because only kind and reason decide the code. The
// report tests pass the path or pattern the report should show.
TInstallFailure Failure(TKind kind, TFailureReason reason, std::wstring name = L"a") {
  return TInstallFailure(kind, std::move(name), reason);
}

// Name only labels the case through PrintTo. Result is built below as a success flag followed by a
// list of failures.
struct CodeCase {
  const char* Name;
  TInstallResult Result;
  TExitCode Code;
};

void PrintTo(const CodeCase& c, std::ostream* out) { *out << c.Name; }

class ExitCode : public ::testing::TestWithParam<CodeCase> {};

// Besides the mapping itself, every code reached must have a non-empty meaning text.
TEST_P(ExitCode, FollowsWhatTheRunDid) {
  EXPECT_EQ(ExitCodeFor(GetParam().Result), GetParam().Code);
  EXPECT_FALSE(ExitCodeMeaning(GetParam().Code).empty());
}

// A run whose flag is true but which carries link or deletion failures still gives a code other
// than Done. The last case shows a deletion failure outranking a link failure.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExitCode,
    ::testing::Values(
        CodeCase{"done", {true, {}}, TExitCode::Done},
        CodeCase{"damaged", {false, {Failure(TKind::File, TFailureReason::DamagedEntry)}}, TExitCode::PayloadDamaged},
        CodeCase{"missing", {false, {Failure(TKind::File, TFailureReason::MissingEntry)}}, TExitCode::PayloadDamaged},
        CodeCase{"space", {false, {Failure(TKind::File, TFailureReason::NoDiskSpace)}}, TExitCode::NoDiskSpace},
        CodeCase{"full", {false, {Failure(TKind::File, TFailureReason::DiskFull)}}, TExitCode::NoDiskSpace},
        CodeCase{"in use", {false, {Failure(TKind::File, TFailureReason::InUse)}}, TExitCode::FileInUse},
        // Two causes: the one that asks for a new setup is named, then the disk, then the program.
        CodeCase{"in use and damaged",
                 {false, {Failure(TKind::File, TFailureReason::InUse), Failure(TKind::File, TFailureReason::DamagedEntry)}},
                 TExitCode::PayloadDamaged},
        CodeCase{"in use and space",
                 {false, {Failure(TKind::File, TFailureReason::InUse), Failure(TKind::File, TFailureReason::NoDiskSpace)}},
                 TExitCode::NoDiskSpace},
        CodeCase{"denied", {false, {Failure(TKind::File, TFailureReason::AccessDenied)}}, TExitCode::RolledBack},
        CodeCase{"link folder", {false, {Failure(TKind::File, TFailureReason::LinkedFolder)}}, TExitCode::RolledBack},
        CodeCase{"link", {true, {Failure(TKind::Link, TFailureReason::LinkNotSaved)}}, TExitCode::LinkNotMade},
        CodeCase{"deletion and link",
                 {true,
                  {Failure(TKind::Deletion, TFailureReason::OutsideFolder), Failure(TKind::Link, TFailureReason::NoProgram)}},
                 TExitCode::DeletionRefused}));

// The manifest lines are walked in order. The blank line and the line without a path produce no
// entry. The deletion pattern that failed is reported with its reason in place of "deleted what
// matches". The link failure, which no manifest line names, follows the lines, and the count comes
// last.
TEST(RunReport, NamesEachLineWithItsOutcomeThenTheFailuresNoLineNamesAndTheLinks) {
  const payload::ManifestLines lines = {u"bin\\a.exe||#|A", u"", u"|F|#|no path", u"old\\*.dll|K|",
                                        u"..\\*|K|", u"doc.txt||#|D"};
  TInstallResult result{true,
                        {Failure(TKind::Deletion, TFailureReason::OutsideFolder, L"..\\*"),
                         Failure(TKind::Link, TFailureReason::NoProgram, L"C:\\Desk\\Zarvo Lite.lnk")}};
  // Desktop and start menu together ask for two links. One failed, so the count reads 1 of 2.
  EXPECT_EQ(RunReport(lines, {.Desktop = true, .StartMenu = true}, result),
            (std::vector<std::wstring>{L"installed: bin\\a.exe", L"deleted what matches: old\\*.dll",
                                       L"not deleted: ..\\* - outside the install folder", L"installed: doc.txt",
                                       L"link not made: C:\\Desk\\Zarvo Lite.lnk - the program is not installed",
                                       L"links made: 1 of 2"}));
}

// After a failed run, each line the failures do not name is marked as nothing changed. The line a
// failure names (data.dat) gets its own reason together with its holders. The disk failure, which
// names no line, comes after the lines, and a closing sentence replaces the link count.
TEST(RunReport, ARunThatChangedNothingSaysSoForEveryLineAndNamesTheCause) {
  const payload::ManifestLines lines = {u"bin\\a.exe||#|A", u"data.dat||#|B", u"old\\*.dll|K|"};
  TInstallFailure held = Failure(TKind::File, TFailureReason::InUse, L"data.dat");
  held.Holders = {L"Notepad"};
  TInstallFailure space = Failure(TKind::File, TFailureReason::NoDiskSpace, L"C:\\");
  // 3 * 1024 * 1024 bytes appears as "3.0 MB" and 1024 bytes as "1 KB" in the expected text.
  space.Needed = 3 * 1024 * 1024;
  space.Free = 1024;
  const TInstallResult result{false, {held, space}};
  EXPECT_EQ(RunReport(lines, {.Desktop = false, .StartMenu = true}, result),
            (std::vector<std::wstring>{
                L"not installed (nothing changed): bin\\a.exe",
                L"not installed: data.dat - in use by another program (Notepad)",
                L"not deleted (nothing changed): old\\*.dll",
                L"failed: C:\\ - not enough disk space: 3.0 MB needed, 1 KB free",
                L"nothing was installed and nothing in the folder was changed; no link was made"}));
}

TEST(LogStamp, IsTheLocalTimeToTheMillisecondWithLeadingZeros) {
  SYSTEMTIME time{};
  time.wYear = 2026;
  time.wMonth = 3;
  time.wDay = 7;
  time.wHour = 4;
  time.wMinute = 5;
  time.wSecond = 9;
  time.wMilliseconds = 42;
  // Every field is zero-padded to a fixed width: month 3 becomes "03" and milliseconds 42 becomes
  // "042".
  EXPECT_EQ(LogStamp(time), L"2026-03-07 04:05:09.042");
}

// Reads the raw bytes in binary mode so the byte order mark and the \r\n endings are seen exactly
// as written.
std::string FileText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Each line after its stamp: "YYYY-MM-DD hh:mm:ss.mmm  text\r\n".
std::vector<std::string> LoggedTexts(std::string text) {
  std::vector<std::string> texts;
  // The mark is dropped first so the stamp offsets checked below also hold for the first line.
  if (text.starts_with("\xEF\xBB\xBF")) text.erase(0, 3);
  std::size_t start = 0;
  // Each pass takes the text up to the next \r\n, then moves start past those two bytes.
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
    const std::string line = text.substr(start, end - start);
    EXPECT_GE(line.size(), 25u);
    // Checks the stamp layout at fixed offsets. In "2026-03-07 04:05:09.042  text", index 4 is
    // '-', index 19 is '.', indexes 23 and 24 are the two blanks, and the text begins at 25.
    EXPECT_EQ(line.substr(4, 1) + line.substr(19, 1) + line.substr(23, 2), "-.  ") << line;
    // The min keeps substr from throwing on a line shorter than the stamp, which the size check
    // above has already reported.
    texts.push_back(line.substr(std::min<std::size_t>(25, line.size())));
  }
  // Any text left after the last \r\n is a line written without its ending.
  EXPECT_EQ(start, text.size()) << "a line without its end";
  return texts;
}

// The second log keeps its lines until it goes out of scope. The third log flushes at once, so
// "another setup" is expected before "second run" and "its end".
TEST(RunLog, IsMadeWithAByteOrderMarkThenAppendedToInUtf8) {
  testing::TemporaryFolder folder;
  const std::filesystem::path path = folder.Path() / L"setup log.txt";
  {
    std::optional<TRunLog> log = TRunLog::Open(path.wstring());
    ASSERT_TRUE(log.has_value());
    // The non-ASCII text checks the conversion to UTF-8 that the expected bytes below spell out.
    log->Write(L"first run: Установка");
  }
  {
    std::optional<TRunLog> log = TRunLog::Open(path.wstring());
    ASSERT_TRUE(log.has_value());
    log->Write(std::vector<std::wstring>{L"second run", L"its end"});
    // Another setup appends to the same log meanwhile.
    std::optional<TRunLog> other = TRunLog::Open(path.wstring());
    ASSERT_TRUE(other.has_value());
    other->Write(L"another setup");
    EXPECT_TRUE(other->Flush());
  }
  const std::string text = FileText(path);
  EXPECT_TRUE(text.starts_with("\xEF\xBB\xBF"));
  // The search starts after the first three bytes. Reopening an existing log must append without
  // writing a second mark.
  EXPECT_EQ(text.find("\xEF\xBB\xBF", 3), std::string::npos) << "one mark, at the start";
  EXPECT_EQ(LoggedTexts(text), (std::vector<std::string>{"first run: \xD0\xA3\xD1\x81\xD1\x82\xD0\xB0\xD0\xBD\xD0\xBE"
                                                         "\xD0\xB2\xD0\xBA\xD0\xB0",
                                                         "another setup", "second run", "its end"}));
}

// Writes many lines through one log. None may be lost or reordered, and each must keep the stamp
// layout LoggedTexts checks.
TEST(RunLog, ManyLinesAreAllWrittenInOrder) {
  testing::TemporaryFolder folder;
  const std::filesystem::path path = folder.Path() / L"log.txt";
  std::vector<std::string> expected;
  {
    std::optional<TRunLog> log = TRunLog::Open(path.wstring());
    ASSERT_TRUE(log.has_value());
    for (int i = 0; i < 5000; ++i) {
      log->Write(L"installed: folder\\file number " + std::to_wstring(i) + L".dat");
      expected.push_back("installed: folder\\file number " + std::to_string(i) + ".dat");
    }
  }
  EXPECT_EQ(LoggedTexts(FileText(path)), expected);
}

// A path whose parent folder is missing, and a path naming a folder, both give an empty optional
// instead of a log.
TEST(RunLog, AFileThatCannotBeMadeGivesNoLog) {
  testing::TemporaryFolder folder;
  EXPECT_FALSE(TRunLog::Open((folder.Path() / L"missing" / L"log.txt").wstring()).has_value());
  EXPECT_FALSE(TRunLog::Open(folder.Path().wstring()).has_value()) << "a folder is no log";
}

// %1, %2 and so on take the arguments by 1-based position, in any order. A number with no matching
// argument (%3 with one argument), a lone trailing % and "100% " are all left as they are.
TEST(Texts, FillPutsEachNumberedArgumentInItsPlaceAndLeavesOtherPercentsAlone) {
  EXPECT_EQ(Fill(L"links made: %1 of %2", {L"1", L"2"}), L"links made: 1 of 2");
  EXPECT_EQ(Fill(L"%2, then %1", {L"a", L"b"}), L"b, then a");
  EXPECT_EQ(Fill(L"100% sure, %3 missing, %", {L"a"}), L"100% sure, %3 missing, %");
}

// Reasons is indexed from 0 to FailureReasonCount - 1, and each entry must have text in both
// languages. The exit-code meanings must number DeletionRefused's value plus one, and each must be
// non-empty.
TEST(Texts, EveryFailureReasonHasItsWordsInBothLanguages) {
  for (std::size_t i = 0; i < FailureReasonCount; ++i) {
    EXPECT_FALSE(EnglishTexts().Reasons[i].empty()) << i;
    EXPECT_FALSE(RussianTexts().Reasons[i].empty()) << i;
  }
  EXPECT_EQ(LogTexts().ExitCodes.size(), static_cast<std::size_t>(TExitCode::DeletionRefused) + 1);
  for (std::wstring_view meaning : LogTexts().ExitCodes) EXPECT_FALSE(meaning.empty());
}

}  // namespace
}  // namespace zarvo::ui
