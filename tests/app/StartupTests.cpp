// The start-up's parts on their own: the lock path and the lock loop, the lock file, the code
// page as the registry holds it, and the command line's splitting.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/OemCodePage.h"
#include "app/SingleInstance.h"
#include "app/ProgramStartup.h"
#include "tests/support/WinTestSupport.h"

namespace zarvo::app {
namespace {

namespace fs = std::filesystem;

// Copies `text` into a zero-filled TTempPathBuffer, cut at the buffer's size. A shorter text is
// followed by zeros, so the lock-path code sees a NUL right after it. A text that fills the buffer
// leaves no NUL at all.
TTempPathBuffer Buffer(const std::wstring& text) {
  TTempPathBuffer buffer{};
  std::copy(text.begin(), text.begin() + std::min(text.size(), buffer.size()), buffer.begin());
  return buffer;
}

// One lock-path case. `Case` names the instance through CaseName, `TempPath` is what the system
// would have put into the buffer, and `Expected` is the whole lock path that must result.
struct LockPathCase {
  const char* Case;
  std::wstring TempPath;
  std::wstring Expected;
};

class LockPathRule : public ::testing::TestWithParam<LockPathCase> {};

// The expected rule is to take the buffer's text up to its first NUL, keep at most 129 characters
// of it, and append "zarvo.tmp". An empty buffer therefore yields the bare file name.
TEST_P(LockPathRule, TakesTheTempPathUpToItsNulButAtMost129Characters) {
  EXPECT_EQ(LockPath(Buffer(GetParam().TempPath)), GetParam().Expected);
}

// 3 + 125 + 1 = 129 characters, exactly the limit, so the whole path, trailing backslash included,
// is kept.
const std::wstring Long129 = L"C:\\" + std::wstring(125, L'a') + L"\\";  // 129 characters
// 3 + 136 + 1 = 140 characters. Keeping the first 129 drops the last 10 'b's and the trailing
// backslash, so in the expected result "zarvo.tmp" follows a 'b' directly.
const std::wstring Long140 = L"C:\\" + std::wstring(136, L'b') + L"\\";

INSTANTIATE_TEST_SUITE_P(
    Cases, LockPathRule,
    ::testing::Values(LockPathCase{"usual", L"C:\\users\\root\\Temp\\", L"C:\\users\\root\\Temp\\zarvo.tmp"},
                      LockPathCase{"short form", L"C:\\DOCUME~1\\ROOT\\LOCALS~1\\Temp\\",
                                   L"C:\\DOCUME~1\\ROOT\\LOCALS~1\\Temp\\zarvo.tmp"},
                      LockPathCase{"exactly 129", Long129, Long129 + L"zarvo.tmp"},
                      LockPathCase{"longer than 129", Long140, Long140.substr(0, 129) + L"zarvo.tmp"},
                      LockPathCase{"nothing from the system", L"", L"zarvo.tmp"}),
    zarvo::testing::CaseName());

// Checks the real value instead of a made-up buffer. ShortTempPath must give a non-empty path
// ending in a backslash, and that path must be one GetShortPathNameW maps onto itself, so the lock
// path is built from the short form.
TEST(LockPathRule, TheSystemsTempPathIsShortAndEndsWithABackslash) {
  const TTempPathBuffer buffer = ShortTempPath();
  // Reads up to the first NUL, so this relies on the buffer holding one.
  const std::wstring path(buffer.data());
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.back(), L'\\');
  wchar_t shortForm[MAX_PATH];
  // A zero return means the call failed; the ASSERT stops the test before `shortForm` is compared
  // while still unfilled.
  ASSERT_GT(::GetShortPathNameW(path.c_str(), shortForm, MAX_PATH), 0u);
  EXPECT_EQ(path, shortForm);
}

struct LoopCase {
  const char* Case;
  bool UpdateMode;
  // Locked is the result AcquireLock must return; Attempts and Pauses are how many times it must
  // call the try and the pause callables.
  int SucceedsAt;  // attempt number that succeeds; 0: never
  bool Locked;
  int Attempts;
  int Pauses;
};

class LockLoop : public ::testing::TestWithParam<LoopCase> {};

// AcquireLock receives the mode, a try callable and a pause callable. Here the try callable counts
// its calls and succeeds only when the count reaches SucceedsAt. Since the first call already
// makes the count 1, a SucceedsAt of 0 never matches and the lock stays held.
TEST_P(LockLoop, ANormalStartTriesOnceAnUpdateStartUpTo61TimesWithPausesBetween) {
  const LoopCase& c = GetParam();
  int attempts = 0;
  int pauses = 0;
  const bool locked = AcquireLock(
      c.UpdateMode, [&] { return ++attempts == c.SucceedsAt; }, [&] { ++pauses; });
  EXPECT_EQ(locked, c.Locked);
  EXPECT_EQ(attempts, c.Attempts);
  EXPECT_EQ(pauses, c.Pauses);
}

// A normal start tries exactly once and never pauses, whatever the outcome. An update start
// retries up to 61 times and pauses only between attempts. Success at attempt 5 costs 4 pauses,
// success at attempt 61 costs 60, and failing throughout also costs 60, because there is no pause
// after the last attempt.
INSTANTIATE_TEST_SUITE_P(Cases, LockLoop,
                         ::testing::Values(LoopCase{"normal free", false, 1, true, 1, 0},
                                           LoopCase{"normal held", false, 0, false, 1, 0},
                                           LoopCase{"update free", true, 1, true, 1, 0},
                                           LoopCase{"update freed at the fifth", true, 5, true, 5, 4},
                                           LoopCase{"update freed at the last", true, 61, true, 61, 60},
                                           LoopCase{"update held throughout", true, 0, false, 61, 60}),
                         zarvo::testing::CaseName());

// A fresh folder under the temporary folder.
fs::path FreshFolder(const wchar_t* name) {
  wchar_t base[MAX_PATH];
  ::GetTempPathW(MAX_PATH, base);
  // The process id in the folder name keeps test processes running side by side apart.
  fs::path folder = fs::path(base) / (std::wstring(name) + std::to_wstring(::GetCurrentProcessId()));
  std::error_code ignored;
  // Uses the error_code overload, so a folder that does not exist yet is not an error; any
  // leftover from an earlier run is removed first.
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder;
}

TEST(LockFile, IsHeldExclusivelyEmptiedAndCannotBeMadeInAMissingFolder) {
  const fs::path folder = FreshFolder(L"zarvo-lock-");
  const fs::path lock = folder / L"zarvo.tmp";
  {
    // Share mode 0 opens the file exclusively, standing in for another instance that holds the
    // lock. CREATE_ALWAYS creates the file if it is missing.
    HANDLE other = ::CreateFileW(lock.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    // Three bytes are written so that the size check after the lock is taken shows the file was
    // emptied.
    DWORD written = 0;
    ::WriteFile(other, "old", 3, &written, nullptr);
    // Held by someone else: the attempt fails.
    EXPECT_FALSE(OpenLockFile(lock.wstring()));
    ::CloseHandle(other);
  }
  ASSERT_TRUE(OpenLockFile(lock.wstring()));
  // Truncated, and ours now: nobody else opens it, however they share.
  EXPECT_EQ(fs::file_size(lock), 0u);
  // Even the widest share mode is refused with a sharing violation, which shows that OpenLockFile
  // keeps the file open allowing no sharing.
  HANDLE second = ::CreateFileW(lock.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(second, INVALID_HANDLE_VALUE);
  EXPECT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  // Closes the handle only if the open unexpectedly succeeded, so a failed expectation does not
  // leave the file open.
  if (second != INVALID_HANDLE_VALUE) ::CloseHandle(second);
  // A parent folder that does not exist makes the open fail; the folder is not created.
  EXPECT_FALSE(OpenLockFile((folder / L"missing" / L"zarvo.tmp").wstring()));
}

struct CodePageTextCase {
  std::wstring Text;
  std::uint16_t Expected;
};

class CodePageText : public ::testing::TestWithParam<CodePageTextCase> {};

// Only a string made entirely of decimal digits, whose value fits in std::uint16_t, gives its
// number. Leading zeros are accepted ("0866" gives 866). Empty text, letters, an inner blank, a
// sign, or 65536, the first value past 65535, give 0, and so does an overflowing 99999999.
TEST_P(CodePageText, DigitsGiveTheNumberAnythingElseZero) {
  EXPECT_EQ(ParseCodePage(GetParam().Text), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, CodePageText,
                         ::testing::Values(CodePageTextCase{L"866", 866}, CodePageTextCase{L"437", 437},
                                           CodePageTextCase{L"65001", 65001}, CodePageTextCase{L"", 0},
                                           CodePageTextCase{L"abc", 0}, CodePageTextCase{L"86 6", 0},
                                           CodePageTextCase{L"-866", 0}, CodePageTextCase{L"65536", 0},
                                           CodePageTextCase{L"0866", 866}, CodePageTextCase{L"99999999", 0}));

// The prefix's real value, put back when the test ends.
class SavedOemCodePage {
public:
  // Opens the code page key with read and write access, creating it if needed. Writing under
  // HKEY_LOCAL_MACHINE normally needs administrative rights, so the test depends on running with
  // them.
  SavedOemCodePage() {
    EXPECT_EQ(::RegCreateKeyExW(HKEY_LOCAL_MACHINE, Key, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &FKey, nullptr),
              ERROR_SUCCESS);
    DWORD type = 0;
    wchar_t text[64] = {};
    // One wchar_t is held back from the size, so the zeroed last element stays a terminator even
    // if the stored value lacks its NUL.
    DWORD size = sizeof(text) - sizeof(wchar_t);
    // Only a REG_SZ value is remembered. If the value is missing or of another type, FSaved stays
    // empty and the destructor deletes whatever the test left behind.
    if (::RegQueryValueExW(FKey, L"OEMCP", nullptr, &type, reinterpret_cast<BYTE*>(text), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
      FSaved = std::wstring(text);
  }
  // Puts back the saved text, or deletes the value when there was none to save, and then closes
  // the key.
  ~SavedOemCodePage() {
    if (FSaved)
      SetText(*FSaved);
    else
      ::RegDeleteValueW(FKey, L"OEMCP");
    ::RegCloseKey(FKey);
  }
  // The size counts the terminating NUL. `type` lets a test store the same text as REG_EXPAND_SZ.
  void SetText(const std::wstring& text, DWORD type = REG_SZ) {
    ::RegSetValueExW(FKey, L"OEMCP", 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                     static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
  }
  // Stores the number as REG_DWORD, a value type the reader must reject, not convert.
  void SetNumber(DWORD number) {
    ::RegSetValueExW(FKey, L"OEMCP", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof(number));
  }
  void Delete() { ::RegDeleteValueW(FKey, L"OEMCP"); }

private:
  static constexpr wchar_t Key[] = L"SYSTEM\\CurrentControlSet\\Control\\Nls\\CodePage";
  HKEY FKey = nullptr;
  std::optional<std::wstring> FSaved;
};

// The reader must accept the value as text of either string type and give 0 for empty or non-digit
// text, a REG_DWORD value, a missing value, and a digit string far beyond 16 bits.
TEST(OemCodePage, IsReadAsTextAndEveryFailureGivesZero) {
  SavedOemCodePage saved;
  saved.SetText(L"866");
  EXPECT_EQ(ReadOemCodePage(), 866);
  saved.SetText(L"437", REG_EXPAND_SZ);
  EXPECT_EQ(ReadOemCodePage(), 437);
  saved.SetText(L"");
  EXPECT_EQ(ReadOemCodePage(), 0);
  saved.SetText(L"cyrillic");
  EXPECT_EQ(ReadOemCodePage(), 0);
  saved.SetNumber(866);
  EXPECT_EQ(ReadOemCodePage(), 0);
  saved.Delete();
  EXPECT_EQ(ReadOemCodePage(), 0);
  saved.SetText(L"8660000000000000000000000000000000000000000000000000000000000000000000000000");
  EXPECT_EQ(ReadOemCodePage(), 0);
}

struct SplitCase {
  const wchar_t* CommandLine;
  std::vector<std::wstring> Arguments;
};

class CommandLineSplit : public ::testing::TestWithParam<SplitCase> {};

// The first token, the program's name, is dropped. Blanks and tabs separate arguments. Quotes
// group blanks and are removed wherever they stand, and a backslash is kept literally, even right
// before a quote.
TEST_P(CommandLineSplit, QuotesGroupBlanksAndAreRemovedABackslashIsOrdinary) {
  EXPECT_EQ(SplitCommandLine(GetParam().CommandLine), GetParam().Arguments);
}

// A quoted program path with a space still counts as one token. A pair of quotes with nothing
// between them gives an empty argument, and blanks and tabs at either end yield nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, CommandLineSplit,
    ::testing::Values(
        SplitCase{L"ZarvoFRE.exe", {}},
        SplitCase{L"", {}},
        SplitCase{L"\"C:\\Down loads\\ZarvoFRE.exe\" /update", {L"/update"}},
        // What an updating program writes: the folder quoted, with its trailing backslash.
        SplitCase{L"ZarvoFRE.exe /update \"C:\\Program Folder\\\"", {L"/update", L"C:\\Program Folder\\"}},
        SplitCase{L"ZarvoFRE.exe /update \"C:\\Program Files\\Zarvo\"", {L"/update", L"C:\\Program Files\\Zarvo"}},
        SplitCase{L"ZarvoFRE.exe /update C:\\Zarvo\\", {L"/update", L"C:\\Zarvo\\"}},
        SplitCase{L"ZarvoFRE.exe /update \\\\server\\share\\", {L"/update", L"\\\\server\\share\\"}},
        SplitCase{L"  ZarvoFRE.exe \t /update   \"C:\\Zarvo Folder\\\"  \t", {L"/update", L"C:\\Zarvo Folder\\"}},
        SplitCase{L"ZarvoFRE.exe \"/update \" C:\\Z", {L"/update ", L"C:\\Z"}},
        SplitCase{L"ZarvoFRE.exe /update \"\"", {L"/update", L""}},
        SplitCase{L"ZarvoFRE.exe /update \"\" C:\\Z", {L"/update", L"", L"C:\\Z"}},
        // A quote in the middle groups just the same, and is removed.
        SplitCase{L"ZarvoFRE.exe /update C:\\Zar\"vo Fol\"der\\", {L"/update", L"C:\\Zarvo Folder\\"}},
        SplitCase{L"ZarvoFRE.exe /up\"\"date", {L"/update"}},
        // A backslash before a quote does not escape it: the quote still closes the group.
        SplitCase{L"ZarvoFRE.exe \"C:\\A\\\" B", {L"C:\\A\\", L"B"}},
        // An unclosed quote runs to the end of the line.
        SplitCase{L"ZarvoFRE.exe /update \"C:\\Zarvo Folder\\", {L"/update", L"C:\\Zarvo Folder\\"}},
        SplitCase{L"ZarvoFRE.exe /update C:\\Z extra \"and more\"", {L"/update", L"C:\\Z", L"extra", L"and more"}}));

}  // namespace
}  // namespace zarvo::app
