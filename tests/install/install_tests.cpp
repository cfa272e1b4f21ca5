// The install run's file work on real files under Wine: safe replacement, what a failure leaves,
// deletion by mask, file stamps, the line walk, and the links.
#include <gtest/gtest.h>
#include <windows.h>

#include <shlobj.h>
#include <shobjidl.h>

#include <sddl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <new>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "install/FolderSecurity.h"
#include "install/HandleRename.h"
#include "install/InstallFolder.h"
#include "install/InstallRun.h"
#include "install/Leftovers.h"
#include "install/Shortcuts.h"
#include "install/Journal.h"
#include "install/Recovery.h"
#include "platform/Handles.h"
#include "tests/payload/ArchiveBuilder.h"
#include "tests/support/WinTestSupport.h"

// While above 0, a request for more bytes than this fails as memory running out would: the run can
// then be shown an entry too large for the memory left, whatever the machine has.
std::atomic<std::size_t> AllocationLimit{0};

// Every plain new in the test process comes here. With a limit set, a single request above it
// throws bad_alloc as running out would, while smaller requests still come from the process heap.
void* operator new(std::size_t size) {
  const std::size_t limit = AllocationLimit.load();
  if (limit != 0 && size > limit) throw std::bad_alloc();
  // A zero-byte request takes one byte, so each new still returns a distinct, non-null block.
  if (void* block = ::HeapAlloc(::GetProcessHeap(), 0, size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
// Blocks come from the process heap, so they must go back to it, not to the C runtime's own heap.
void operator delete(void* block) noexcept {
  if (block) ::HeapFree(::GetProcessHeap(), 0, block);
}
// The sized form forwards here, so sized deletes also reach the process heap.
void operator delete(void* block, std::size_t) noexcept { operator delete(block); }

namespace zarvo::install {
namespace {

namespace fs = std::filesystem;
using payload::testing::ArchiveBuilder;
using payload::testing::Bytes;
using TKind = TInstallFailure::TKind;
using zarvo::testing::Read;
using zarvo::testing::TemporaryFolder;
using zarvo::testing::Write;

// Everything in a folder, as relative paths.
std::vector<std::wstring> Listing(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).wstring());
  // Sorted, so comparisons do not depend on enumeration order. The order is by code unit:
  // upper-case letters come before lower-case ones, and a folder comes just before the paths
  // inside it, which is why expected lists put ZarvoF.exe before bin and cache before cache\a.tmp.
  std::sort(names.begin(), names.end());
  return names;
}

// 2024-05-17 10:20:30 as the DOS date-time the payload stores.
constexpr std::uint32_t May17 = (44u << 25) | (5u << 21) | (17u << 16) | (10u << 11) | (20u << 5) | 15u;

// A payload held in memory as the window holds the real one.
struct TestPayload {
  // The stream is pointed at Archive in the body, once that member holds the bytes.
  // ReadPayloadDirectory reads the entry list from the stream before Opened is set.
  explicit TestPayload(Bytes archive) : Archive(std::move(archive)) {
    Payload.ArchiveStream = payload::ArchiveStream(Archive);
    ReadPayloadDirectory(Payload);
    Payload.Opened = true;
  }
  // Declared before Payload, whose stream reads these bytes for as long as the payload is used.
  Bytes Archive;
  TPayload Payload;
};

// The entry stores the content's true size and carries the whole packed stream with one trailer
// byte flipped. Every content byte inflates, and only the final check fails.
Bytes Damaged(std::string_view name, std::string_view content) {
  Bytes data = payload::testing::Compress(payload::testing::ToBytes(content));
  data[data.size() - 2] ^= 0xFF;  // the Adler-32 check no longer matches
  return ArchiveBuilder().Raw(name, static_cast<std::int32_t>(content.size()), May17,
                              static_cast<std::int32_t>(data.size()), data).Build();
}

// Content of several inflation pieces, that compresses only in part.
const std::string& LargeContent() {
  // Built once, on first use. Every third character comes from the top byte of a linear
  // congruential state and the rest stay 'z', so two thirds compress well and the rest hardly at
  // all. Example: from 7 the next state is 3429651764, whose top byte 204 becomes text[0].
  static const std::string content = [] {
    // More than three times StreamPieceBytes, so inflating it takes several pieces.
    std::string text(3 * payload::StreamPieceBytes + 1000, 'z');
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < text.size(); i += 3) text[i] = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    return text;
  }();
  return content;
}

// Holds five good entries, with the empty "list" first, plus two entries damaged only in their
// checksums. The builder's output for each damaged entry is appended, and the payload reads it all
// as one archive.
TestPayload Sample() {
  Bytes archive = ArchiveBuilder()
                      .Entry("list", "")
                      .Entry("ZarvoF.exe", "new program", May17)
                      .Entry("docs\\en\\readme.txt", "read me", May17)
                      .Entry("empty.txt", "", May17)
                      .Entry("large.bin", LargeContent(), May17)
                      .Build();
  // Damaged in their checksums, so that every byte but the trailer's has been written out.
  for (const auto& [name, content] : {std::pair<std::string_view, std::string_view>{"damaged.dll", "good bytes"},
                                      {"large-damaged.bin", LargeContent()}}) {
    Bytes damaged = Damaged(name, content);
    archive.insert(archive.end(), damaged.begin(), damaged.end());
  }
  return TestPayload(std::move(archive));
}

// ---- one file

struct FileCase {
  const char* Case;
  std::u16string Path;
  std::function<void(const fs::path& target)> Prepare;  // the target's state before
  std::optional<TFailureReason> Failure;                // nothing: installed
  std::string ContentAfter;                             // the target's content afterwards
};

class OneFile : public ::testing::TestWithParam<FileCase> {};

TEST_P(OneFile, IsWrittenWholeOrLeavesTheTargetExactlyAsItWas) {
  const FileCase& c = GetParam();
  TemporaryFolder folder;
  TestPayload payload = Sample();
  // The target is the test folder joined with the entry's path, so a nested path gives a nested
  // target.
  const fs::path target = folder.Path() / fs::path(std::wstring(c.Path.begin(), c.Path.end()));
  if (c.Prepare) c.Prepare(target);
  // INVALID_FILE_ATTRIBUTES when the target is absent. A failure must then leave it absent, and an
  // existing target keeps read-only and the rest.
  const DWORD attributesBefore = ::GetFileAttributesW(target.c_str());

  // A failure is returned rather than thrown.
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), c.Path);

  if (c.Failure) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Reason, *c.Failure);
    // A failure is of the file kind and names the path as the line gave it.
    EXPECT_EQ(failure->Kind, TKind::File);
    EXPECT_EQ(failure->Name, std::wstring(c.Path.begin(), c.Path.end()));
    EXPECT_EQ(::GetFileAttributesW(target.c_str()), attributesBefore);
  } else {
    EXPECT_FALSE(failure.has_value()) << static_cast<int>(failure->Reason);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    // An installed file never keeps read-only, hidden or system, even where the old file had all
    // three.
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    // Last written just now.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data));
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts 100-nanosecond units, so 600,000,000 is one minute: the file must have been
    // written in the last minute.
    EXPECT_LT(ticks(now) - ticks(data.ftLastWriteTime), 600'000'000ull);
  }
  // Content is compared only where a file exists afterwards. A folder target, or a file that was
  // never written, is skipped.
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !fs::is_directory(target)) {
    EXPECT_EQ(Read(target), c.ContentAfter);
  }
  // No temporary file stays behind, wherever the run stopped.
  for (const std::wstring& name : Listing(folder.Path()))
    EXPECT_EQ(name.find(L"~zarvo"), std::wstring::npos) << fs::path(name).string();
}

// Old content with the given attributes, which a failure must leave as they were.
void Existing(const fs::path& target, DWORD attributes) {
  Write(target, "old content");
  ::SetFileAttributesW(target.c_str(), attributes);
}

// The entry is found whatever the case of its name. Damaged and missing entries keep the old file,
// a read-only one included. A folder at the target's place is AccessDenied. Paths that climb out
// or are absolute are OutsideFolder and leave nothing.
INSTANTIATE_TEST_SUITE_P(
    Cases, OneFile,
    ::testing::Values(
        FileCase{"new file", u"ZarvoF.exe", nullptr, std::nullopt, "new program"},
        FileCase{"new folders", u"docs\\en\\readme.txt", nullptr, std::nullopt, "read me"},
        FileCase{"empty entry", u"empty.txt", [](const fs::path& t) { Existing(t, FILE_ATTRIBUTE_NORMAL); },
                 std::nullopt, ""},
        FileCase{"case of the name", u"ZARVOF.EXE", nullptr, std::nullopt, "new program"},
        FileCase{"replaces", u"ZarvoF.exe", [](const fs::path& t) { Existing(t, FILE_ATTRIBUTE_NORMAL); },
                 std::nullopt, "new program"},
        FileCase{"read-only hidden system",
                 u"ZarvoF.exe",
                 [](const fs::path& t) {
                   Existing(t, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM);
                 },
                 std::nullopt, "new program"},
        FileCase{"damaged entry over a file", u"damaged.dll",
                 [](const fs::path& t) { Existing(t, FILE_ATTRIBUTE_READONLY); }, TFailureReason::DamagedEntry,
                 "old content"},
        FileCase{"damaged entry, no file", u"damaged.dll", nullptr, TFailureReason::DamagedEntry, ""},
        FileCase{"large new file", u"large.bin", nullptr, std::nullopt, LargeContent()},
        FileCase{"large file replaces", u"large.bin", [](const fs::path& t) { Existing(t, FILE_ATTRIBUTE_HIDDEN); },
                 std::nullopt, LargeContent()},
        FileCase{"large damaged entry, no file", u"large-damaged.bin", nullptr, TFailureReason::DamagedEntry, ""},
        FileCase{"large damaged entry over a file", u"large-damaged.bin",
                 [](const fs::path& t) { Existing(t, FILE_ATTRIBUTE_NORMAL); }, TFailureReason::DamagedEntry,
                 "old content"},
        FileCase{"no such entry over a file", u"settings.ini",
                 [](const fs::path& t) { Existing(t, FILE_ATTRIBUTE_NORMAL); }, TFailureReason::MissingEntry,
                 "old content"},
        FileCase{"target is a folder", u"ZarvoF.exe",
                 [](const fs::path& t) { fs::create_directories(t / L"inside"); }, TFailureReason::AccessDenied, ""},
        FileCase{"climbs out", u"..\\escape.txt", nullptr, TFailureReason::OutsideFolder, ""},
        FileCase{"absolute", u"C:\\escape.txt", nullptr, TFailureReason::OutsideFolder, ""}),
    zarvo::testing::CaseName());

TEST(OneFileHeldOpen, ByAnotherProgramStaysAsItWasAndIsReportedInUse) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  const fs::path target = folder.Path() / L"ZarvoF.exe";
  Write(target, "running program");
  // Sharing 0 keeps every other open out, so the run cannot take the file and reports InUse.
  platform::UniqueFile held(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"ZarvoF.exe");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Reason, TFailureReason::InUse);
  held.reset();
  EXPECT_EQ(Read(target), "running program");
  // Only the old file remains: no temporary copy was left beside it.
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"ZarvoF.exe"});
}

TEST(OneFileHeldOpen, ForReadingWithSharingIsInUseTooAndStaysAsItWas) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  const fs::path target = folder.Path() / L"ZarvoF.exe";
  Write(target, "open in a viewer");
  // Read and write sharing without delete sharing is still InUse, and the file stays unchanged.
  platform::UniqueFile held(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"ZarvoF.exe");
  held.reset();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Reason, TFailureReason::InUse);
  EXPECT_EQ(Read(target), "open in a viewer");
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"ZarvoF.exe"});
}

// ---- renaming a written file through its handle

struct SystemPathCase {
  const char* Case;
  std::wstring Path;
  std::optional<std::wstring> Expected;  // nothing: left to the rename by name
};

class SystemPath : public ::testing::TestWithParam<SystemPathCase> {};

TEST_P(SystemPath, IsGivenOnlyWhereTheWin32LayerWouldNotChangeTheName) {
  // SystemPathFor gives an NT path only where the Win32 layer would pass the name through
  // unchanged, and gives nothing otherwise.
  EXPECT_EQ(SystemPathFor(GetParam().Path), GetParam().Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SystemPath,
    ::testing::Values(
        SystemPathCase{"drive", L"C:\\Program Files\\Zarvo\\a.b.exe", L"\\??\\C:\\Program Files\\Zarvo\\a.b.exe"},
        SystemPathCase{"small drive letter", L"d:\\x", L"\\??\\d:\\x"},
        SystemPathCase{"Cyrillic", L"C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u0430\\\u0444.txt",
                       L"\\??\\C:\\\u041f\u0440\u043e\u0433\u0440\u0430\u043c\u043c\u0430\\\u0444.txt"},
        SystemPathCase{"share", L"\\\\server\\share\\a.txt", L"\\??\\UNC\\server\\share\\a.txt"},
        SystemPathCase{"long path prefix", L"\\\\?\\C:\\a.txt", std::nullopt},
        SystemPathCase{"device namespace", L"\\\\.\\C:\\a.txt", std::nullopt},
        SystemPathCase{"relative", L"a\\b.txt", std::nullopt},
        SystemPathCase{"drive relative", L"C:a.txt", std::nullopt},
        SystemPathCase{"rooted without drive", L"\\a.txt", std::nullopt},
        SystemPathCase{"drive root", L"C:\\", std::nullopt},
        SystemPathCase{"forward slash", L"C:\\a/b.txt", std::nullopt},
        SystemPathCase{"trailing dot", L"C:\\a\\b.", std::nullopt},
        SystemPathCase{"folder with trailing blank", L"C:\\a \\b", std::nullopt},
        SystemPathCase{"dot part", L"C:\\a\\.\\b", std::nullopt},
        SystemPathCase{"dot dot part", L"C:\\a\\..\\b", std::nullopt},
        SystemPathCase{"empty part", L"C:\\a\\\\b", std::nullopt},
        SystemPathCase{"trailing backslash", L"C:\\a\\", std::nullopt},
        SystemPathCase{"device name", L"C:\\a\\nul.txt", std::nullopt},
        SystemPathCase{"device name in a folder", L"C:\\com1\\a.txt", std::nullopt},
        SystemPathCase{"device-like name", L"C:\\a\\console.txt", L"\\??\\C:\\a\\console.txt"},
        SystemPathCase{"just under MAX_PATH", L"C:\\" + std::wstring(MAX_PATH - 4, L'a'),
                       L"\\??\\C:\\" + std::wstring(MAX_PATH - 4, L'a')},
        SystemPathCase{"MAX_PATH long", L"C:\\" + std::wstring(MAX_PATH - 3, L'a'), std::nullopt}),
    zarvo::testing::CaseName());

// A file written as the install run writes its temporary files, left open.
platform::UniqueFile Written(const fs::path& path, std::string_view content) {
  // Opened with DELETE access and delete sharing, created new, and left open after the write with
  // its file pointer past the content.
  platform::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
  // A failed open returns the empty handle and writes nothing.
  if (file) ::WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written, nullptr);
  return file;
}

TEST(RenameOpenFile, MovesTheFileToAFreeNameInAnotherFolderAndTheHandleStillServes) {
  TemporaryFolder folder;
  fs::create_directories(folder.Path() / L"stage");
  fs::create_directories(folder.Path() / L"place");
  const fs::path target = folder.Path() / L"place" / L"\u0444\u0430\u0439\u043b.txt";
  platform::UniqueFile file = Written(folder.Path() / L"stage" / L"temp", "content");
  ASSERT_TRUE(file);
  // 0 means the rename succeeded. The new place is in another folder and has a Cyrillic name.
  ASSERT_EQ(RenameOpenFile(file.get(), target.wstring(), false), 0u);
  const DWORD more = 5;
  DWORD written = 0;
  // The handle still serves after the rename and goes on from where the first write ended.
  EXPECT_TRUE(::WriteFile(file.get(), " more", more, &written, nullptr));
  file.reset();
  EXPECT_EQ(Read(target), "content more");
  // The stage folder is left empty, and nothing but the target is in place.
  EXPECT_EQ(Listing(folder.Path()),
            (std::vector<std::wstring>{L"place", L"place\\\u0444\u0430\u0439\u043b.txt", L"stage"}));
}

struct TakenNameCase {
  const char* Case;
  bool Replace;
  DWORD Code;
  std::string TargetAfter;
};

class RenameOpenFileOverATakenName : public ::testing::TestWithParam<TakenNameCase> {};

TEST_P(RenameOpenFileOverATakenName, ReplacesOnlyWhenAskedAndOtherwiseLeavesBothAsTheyWere) {
  const TakenNameCase& c = GetParam();
  TemporaryFolder folder;
  const fs::path target = folder.Path() / L"Program.exe";
  Write(target, "old");
  platform::UniqueFile file = Written(folder.Path() / L"temp", "new");
  ASSERT_TRUE(file);
  // Another case of the same name is the same name.
  EXPECT_EQ(RenameOpenFile(file.get(), (folder.Path() / L"PROGRAM.EXE").wstring(), c.Replace), c.Code);
  file.reset();
  EXPECT_EQ(Read(target), c.TargetAfter);
  // The temporary file remains exactly when the rename failed.
  EXPECT_EQ(fs::exists(folder.Path() / L"temp"), c.Code != 0);
}

// Without Replace, the taken name gives ERROR_ALREADY_EXISTS and keeps the old content. With it,
// the new content replaces the old and the code is 0.
INSTANTIATE_TEST_SUITE_P(Cases, RenameOpenFileOverATakenName,
                         ::testing::Values(TakenNameCase{"kept", false, ERROR_ALREADY_EXISTS, "old"},
                                           TakenNameCase{"replaced", true, 0, "new"}),
                         zarvo::testing::CaseName());

// (Windows refuses a handle without delete access too; Wine does not, so that is not tried here.)
struct RenameRefusedCase {
  const char* Case;
  std::wstring Target;  // below the test's folder
  DWORD Code;
};

class RenameOpenFileRefused : public ::testing::TestWithParam<RenameRefusedCase> {};

TEST_P(RenameOpenFileRefused, SaysWhyAndLeavesTheFileWhereItWas) {
  const RenameRefusedCase& c = GetParam();
  TemporaryFolder folder;
  platform::UniqueFile file = Written(folder.Path() / L"temp", "content");
  ASSERT_TRUE(file);
  // A refusal returns the system's error code and leaves the temporary file in its place with its
  // content.
  EXPECT_EQ(RenameOpenFile(file.get(), folder.Dir() + c.Target, false), c.Code);
  file.reset();
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"temp"});
  EXPECT_EQ(Read(folder.Path() / L"temp"), "content");
}

// A missing folder gives ERROR_PATH_NOT_FOUND. "a." is a name the Win32 layer changes, so no NT
// path exists for it and the handle rename answers ERROR_NOT_SUPPORTED.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenameOpenFileRefused,
    ::testing::Values(RenameRefusedCase{"no folder", L"missing\\a.txt", ERROR_PATH_NOT_FOUND},
                      RenameRefusedCase{"name the Win32 layer changes", L"a.", ERROR_NOT_SUPPORTED}),
    zarvo::testing::CaseName());

// A name the rename through the handle leaves alone ends as the rename by name makes it.
TEST(OneFileNamedForTheWin32Layer, EndsUnderTheNameWindowsGivesIt) {
  TemporaryFolder folder;
  TestPayload payload(ArchiveBuilder().Entry("list", "").Entry("notes.", "notes", May17).Build());
  // The trailing-dot entry still installs. The rename by name leaves it as "notes", without the
  // dot.
  EXPECT_FALSE(InstallFile(payload.Payload, folder.Dir(), u"notes.").has_value());
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"notes"});
  EXPECT_EQ(Read(folder.Path() / L"notes"), "notes");
}

// ---- file stamps

struct StampCase {
  payload::TDateTime Time;
  // False: the time cannot become a FILETIME, and Expected is not looked at.
  bool Converts;
  SYSTEMTIME Expected;
};

class FileStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(FileStamp, TheFieldsAreTakenAsTheyAreAndTimesBefore1601DoNotConvert) {
  FILETIME converted{};
  EXPECT_EQ(DateTimeToFileTime(GetParam().Time, converted), GetParam().Converts);
  // Without a conversion, `converted` holds nothing meaningful, so nothing more is checked.
  if (!GetParam().Converts) return;
  SYSTEMTIME back{};
  ASSERT_TRUE(::FileTimeToSystemTime(&converted, &back));
  const SYSTEMTIME& e = GetParam().Expected;
  EXPECT_EQ(back.wYear, e.wYear);
  EXPECT_EQ(back.wMonth, e.wMonth);
  EXPECT_EQ(back.wDay, e.wDay);
  EXPECT_EQ(back.wHour, e.wHour);
  EXPECT_EQ(back.wMinute, e.wMinute);
  EXPECT_EQ(back.wSecond, e.wSecond);
}

// The third field of SYSTEMTIME is wDayOfWeek. The cases leave it at 0, and the test does not
// compare it.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileStamp,
    ::testing::Values(StampCase{0, false, {}}, StampCase{payload::EncodeDateTime({1600, 12, 31, 23, 59, 59, 0}), false, {}},
                      StampCase{payload::DosDateTimeToDateTime(May17), true, {2024, 5, 0, 17, 10, 20, 30, 0}},
                      StampCase{payload::EncodeDateTime({1601, 1, 1, 0, 0, 0, 0}), true, {1601, 1, 0, 1, 0, 0, 0, 0}},
                      StampCase{payload::EncodeDateTime({2107, 12, 31, 23, 59, 58, 0}), true,
                                {2107, 12, 0, 31, 23, 59, 58, 0}}));

TEST(FileStampCall, ChangesNeitherContentNorLastWriteTimeAndIgnoresAMissingFile) {
  TemporaryFolder folder;
  const fs::path file = folder.Path() / L"stamped.txt";
  Write(file, "content");
  WIN32_FILE_ATTRIBUTE_DATA before{};
  ASSERT_TRUE(::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &before));
  SetFileStamp(file.wstring(), payload::DosDateTimeToDateTime(May17));
  WIN32_FILE_ATTRIBUTE_DATA after{};
  ASSERT_TRUE(::GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &after));
  // The stamp leaves the last-write time and the content as they were. A missing file neither
  // throws nor is created.
  EXPECT_EQ(CompareFileTime(&before.ftLastWriteTime, &after.ftLastWriteTime), 0);
  EXPECT_EQ(Read(file), "content");
  EXPECT_NO_THROW(SetFileStamp((folder.Path() / L"missing.txt").wstring(), payload::DosDateTimeToDateTime(May17)));
  EXPECT_FALSE(fs::exists(folder.Path() / L"missing.txt"));
}

// ---- deletion by mask

struct MaskCase {
  const char* Case;
  std::u16string Mask;
  std::vector<std::wstring> Left;  // what the folder holds afterwards
  // True when the mask is rejected for reaching outside the folder.
  bool Refused;
};

class DeletionByMask : public ::testing::TestWithParam<MaskCase> {};

// cache\a.tmp, cache\b.tmp, cache\keep.txt, cache\locked.tmp (read-only), cache\old\ (empty),
// cache\full\x.txt, top.tmp
void PrepareCache(const fs::path& root) {
  Write(root / L"cache" / L"a.tmp", "a");
  Write(root / L"cache" / L"b.tmp", "b");
  Write(root / L"cache" / L"keep.txt", "k");
  Write(root / L"cache" / L"locked.tmp", "l");
  ::SetFileAttributesW((root / L"cache" / L"locked.tmp").c_str(), FILE_ATTRIBUTE_READONLY);
  fs::create_directories(root / L"cache" / L"old");
  Write(root / L"cache" / L"full" / L"x.txt", "x");
  // top.tmp gives the top-level masks a match outside cache.
  Write(root / L"top.tmp", "t");
}

TEST_P(DeletionByMask, DeletesFilesAndEmptyFoldersItMatchesAndNothingOutside) {
  const MaskCase& c = GetParam();
  TemporaryFolder outer;
  const fs::path root = outer.Path() / L"install";
  PrepareCache(root);
  // outside.tmp lies beside the install folder, where a mask that escaped would reach it.
  Write(outer.Path() / L"outside.tmp", "o");
  // The folder is given with a trailing backslash, as the run's install folder is.
  const std::optional<TInstallFailure> failure = DeleteByMask(root.wstring() + L"\\", c.Mask);
  EXPECT_EQ(Listing(root), c.Left);
  EXPECT_EQ(Read(outer.Path() / L"outside.tmp"), "o");
  // The install folder itself stays, even under masks that match everything.
  EXPECT_TRUE(fs::exists(root));
  ASSERT_EQ(failure.has_value(), c.Refused);
  if (c.Refused) {
    EXPECT_EQ(failure->Kind, TKind::Deletion);
    EXPECT_EQ(failure->Reason, TFailureReason::OutsideFolder);
  }
}

// Everything PrepareCache makes, sorted as Listing returns it.
const std::vector<std::wstring> Everything = {
    L"cache", L"cache\\a.tmp", L"cache\\b.tmp", L"cache\\full", L"cache\\full\\x.txt", L"cache\\keep.txt",
    L"cache\\locked.tmp", L"cache\\old", L"top.tmp"};

// names is taken by value, so each case gets its own copy of Everything.
std::vector<std::wstring> Without(std::vector<std::wstring> names, const std::vector<std::wstring>& gone) {
  std::erase_if(names, [&](const std::wstring& n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); });
  return names;
}

// "cache\*" takes the plain files and the empty old folder, but keeps the read-only file and the
// full folder. "?.tmp" matches only one-letter names. ".*" matches nothing. A missing folder is
// not a failure. Masks that climb out or are absolute delete nothing and are refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, DeletionByMask,
    ::testing::Values(
        MaskCase{"tmp files", u"cache\\*.tmp", Without(Everything, {L"cache\\a.tmp", L"cache\\b.tmp"}), false},
        MaskCase{"one file", u"cache\\keep.txt", Without(Everything, {L"cache\\keep.txt"}), false},
        MaskCase{"question mark", u"cache\\?.tmp", Without(Everything, {L"cache\\a.tmp", L"cache\\b.tmp"}), false},
        MaskCase{"files and folders", u"cache\\*",
                 Without(Everything, {L"cache\\a.tmp", L"cache\\b.tmp", L"cache\\keep.txt", L"cache\\old"}), false},
        MaskCase{"empty folder by name", u"cache\\old", Without(Everything, {L"cache\\old"}), false},
        MaskCase{"full folder stays", u"cache\\full", Everything, false},
        MaskCase{"nothing matches", u"cache\\*.bak", Everything, false},
        MaskCase{"missing folder", u"nowhere\\*.tmp", Everything, false},
        MaskCase{"top level", u"*.tmp", Without(Everything, {L"top.tmp"}), false},
        // Their ".." is never taken, so nothing was refused.
        MaskCase{"top level all", u"*", Without(Everything, {L"top.tmp"}), false},
        MaskCase{"top level all with dot", u"*.*", Without(Everything, {L"top.tmp"}), false},
        MaskCase{"top level dot star", u".*", Everything, false},
        MaskCase{"climbs out", u"..\\*.tmp", Everything, true},
        MaskCase{"absolute", u"C:\\*.tmp", Everything, true}),
    zarvo::testing::CaseName());

// ---- the walk over the lines

// The system's calls, except the free space, which is what the test says.
class FreeSpaceFileSystem : public TFileSystem {
public:
  // Every other call goes to the real system; only FreeSpace is answered from Free.
  std::uint64_t Free = 0;
  // mutable because FreeSpace is const. It records each folder asked about, so the asks can be
  // counted.
  mutable std::vector<std::wstring> Asked;
  std::optional<std::uint64_t> FreeSpace(const std::wstring& folder) const override {
    Asked.push_back(folder);
    return Free;
  }
};

// The system's calls, except the Restart Manager's answer, which Wine's stub never gives.
class HoldersFileSystem : public TFileSystem {
public:
  // Every file asked about is held by the same two programs.
  std::vector<std::wstring> ProgramsHolding(const std::wstring&) const override { return {L"Zarvo Lite", L"Notepad"}; }
};

// The names in `folder` that are the setup's own leftovers.
std::vector<std::wstring> OwnLeftovers(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const std::wstring& name : Listing(folder))
    if (ReadLeftoverName(fs::path(name).filename().wstring()).Own) names.push_back(name);
  return names;
}


TEST(Lines, AreProcessedInOrderWithProgressForEachAndRefusedMasksListed) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"cache" / L"old.tmp", "old");
  const payload::ManifestLines lines = {
      u"ZarvoF.exe|F|#|program",
      u"",
      u"|F|#|no path",
      u"cache\\*.tmp|K|",
      u"docs\\en\\readme.txt|FK|#|K with another letter is a file line",
      u"..\\*.*|K|",
  };
  std::vector<std::wstring> events;
  TLineObserver observer;
  // index is zero-based, and count covers all six lines, the skipped ones included.
  observer.LineStarted = [&](int index, int count) {
    events.push_back(L"line " + std::to_wstring(index) + L"/" + std::to_wstring(count));
  };
  observer.FileStarting = [&](const std::wstring& path) { events.push_back(L"file " + path); };
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), lines, observer);

  EXPECT_EQ(events, (std::vector<std::wstring>{L"line 0/6", L"file ZarvoF.exe", L"line 3/6", L"line 4/6",
                                               L"file docs\\en\\readme.txt"}));
  // A refused mask does not stop the install: the run is Installed and lists that one failure.
  EXPECT_TRUE(result.Installed);
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "new program");
  EXPECT_EQ(Read(folder.Path() / L"docs" / L"en" / L"readme.txt"), "read me");
  EXPECT_FALSE(fs::exists(folder.Path() / L"cache" / L"old.tmp"));
  ASSERT_EQ(result.Failures.size(), 1u);
  EXPECT_EQ(result.Failures[0].Kind, TKind::Deletion);
  EXPECT_EQ(result.Failures[0].Name, L"..\\*.*");
}

TEST(Lines, ThatCannotAllBeStagedChangeNothingAndEveryReasonIsListed) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"cache" / L"old.tmp", "old");
  Write(folder.Path() / L"ZarvoF.exe", "old program");
  const payload::ManifestLines lines = {u"ZarvoF.exe|F|#|", u"cache\\*.tmp|K|", u"missing.txt|F|#|",
                                        u"..\\..\\evil.txt|F|#|", u"docs\\en\\readme.txt|F|#|"};
  // Every line is checked before anything changes. Both the missing entry and the path outside are
  // listed, in line order.
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), lines);
  EXPECT_FALSE(result.Installed);
  ASSERT_EQ(result.Failures.size(), 2u);
  EXPECT_EQ(result.Failures[0].Name, L"missing.txt");
  EXPECT_EQ(result.Failures[0].Reason, TFailureReason::MissingEntry);
  EXPECT_EQ(result.Failures[1].Name, L"..\\..\\evil.txt");
  EXPECT_EQ(result.Failures[1].Reason, TFailureReason::OutsideFolder);
  // The mask was not applied, and the old program stays, because the run installed nothing.
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"ZarvoF.exe", L"cache", L"cache\\old.tmp"}));
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "old program");
}

// ---- an entry too large for the memory left

TEST(OneFileOutOfMemory, IsReportedAsSuchAndLeavesTheTargetAsItWas) {
  TemporaryFolder folder;
  // 512 MB claimed from enough packed bytes that the size is plausible; only the memory is short.
  const Bytes packed(600'000, 0x55);
  // 512 << 20 is 536,870,912 bytes claimed for the entry.
  TestPayload payload(ArchiveBuilder().Raw("huge.bin", 512 << 20, May17, static_cast<std::int32_t>(packed.size()), packed).Build());
  Write(folder.Path() / L"huge.bin", "old content");
  FreeSpaceFileSystem roomy;
  // 1 << 40 bytes free, so the space check passes and only memory can run short.
  roomy.Free = 1ull << 40;

  // 64 << 10 is 65,536, so any single allocation above it throws during this one run. The limit is
  // cleared right after, so the asserts below can allocate again.
  AllocationLimit = 64 << 10;
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"huge.bin", roomy);
  AllocationLimit = 0;

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Reason, TFailureReason::OutOfMemory);
  // The old file keeps its content, and nothing else is left in the folder.
  EXPECT_EQ(Read(folder.Path() / L"huge.bin"), "old content");
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"huge.bin"});
  // With the memory there, the same bytes are what they are: damaged.
  const std::optional<TInstallFailure> again = InstallFile(payload.Payload, folder.Dir(), u"huge.bin", roomy);
  ASSERT_TRUE(again.has_value());
  // With enough memory the 0x55 bytes are found not to inflate.
  EXPECT_EQ(again->Reason, TFailureReason::DamagedEntry);
}

// ---- whole or nothing

// The new version of a small product; its last entry damaged when asked.
TestPayload NewVersion(bool damagedLast = false) {
  Bytes archive = ArchiveBuilder()
                      .Entry("list", "")
                      .Entry("ZarvoF.exe", "new program", May17)
                      .Entry("bin\\a.dll", "new a", May17)
                      .Build();
  // The two forms differ only in c.dll. Damaged, it fails its checksum after its bytes have been
  // written out.
  const Bytes last = damagedLast ? Damaged("bin\\c.dll", "new c")
                                 : ArchiveBuilder().Entry("bin\\c.dll", "new c", May17).Build();
  archive.insert(archive.end(), last.begin(), last.end());
  return TestPayload(std::move(archive));
}

// Three files and a mask for obsolete files in bin, in this order, so c.dll is met last.
const payload::ManifestLines NewLines = {u"ZarvoF.exe|F|#|", u"bin\\a.dll|F|#|", u"bin\\*.old|K|", u"bin\\c.dll|F|#|"};

// Each old file's size differs from the new one's: the selection would take one of the same size
// and a later date for up to date.
void WriteOldVersion(const fs::path& install) {
  // "the old program" is 15 bytes, which AccessRecorder treats as a file with its own access.
  Write(install / L"ZarvoF.exe", "the old program");
  Write(install / L"bin" / L"a.dll", "old a.dll");
  Write(install / L"bin" / L"b.old", "obsolete b");
  Write(install / L"bin" / L"c.dll", "old c");
  // data\journal.db belongs to no line and must come through every run untouched.
  Write(install / L"data" / L"journal.db", "the user's data");
  ::SetFileAttributesW((install / L"bin" / L"a.dll").c_str(), FILE_ATTRIBUTE_READONLY);
}

// Names, content and attributes of everything in the folder.
std::map<std::wstring, std::pair<std::string, DWORD>> Snapshot(const fs::path& folder) {
  std::map<std::wstring, std::pair<std::string, DWORD>> state;
  for (const std::wstring& name : Listing(folder)) {
    const fs::path path = folder / name;
    // Attributes are kept next to the content. A restored file that lost read-only therefore
    // differs from its snapshot, and folders are recorded with empty content.
    state[name] = {fs::is_directory(path) ? std::string() : Read(path), ::GetFileAttributesW(path.c_str())};
  }
  return state;
}

struct WholeCase {
  const char* Case;
  bool DamagedLast;
  std::function<void(const fs::path& install)> Prepare;
  std::wstring Held;             // a file another program holds during the run
  DWORD HeldSharing = 0;         // and what its handle shares
  TFailureReason Reason;
  std::wstring Name;
};

class WholeOrNothing : public ::testing::TestWithParam<WholeCase> {};

platform::UniqueFile Hold(const fs::path& path, DWORD sharing) {
  // Opened for reading and writing with the given sharing. The EXPECT reports a failed open with
  // the error code.
  platform::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr, OPEN_EXISTING,
                                          0, nullptr));
  EXPECT_TRUE(file) << ::GetLastError();
  return file;
}

TEST_P(WholeOrNothing, AFailureAnywhereLeavesTheOldProductExactlyAsItWas) {
  const WholeCase& c = GetParam();
  TemporaryFolder folder;
  WriteOldVersion(folder.Path());
  TestPayload payload = NewVersion(c.DamagedLast);
  if (c.Prepare) c.Prepare(folder.Path());
  const auto before = Snapshot(folder.Path());
  // No holder when Held is empty. Otherwise the named file stays held until the run returns.
  platform::UniqueFile held = c.Held.empty() ? platform::UniqueFile() : Hold(folder.Path() / c.Held, c.HeldSharing);

  HoldersFileSystem files;
  // HoldersFileSystem supplies the programs that an InUse failure names.
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), NewLines, {}, files);
  // Released before the snapshot, so the snapshot can read the file.
  held.reset();

  EXPECT_FALSE(result.Installed);
  ASSERT_EQ(result.Failures.size(), 1u);
  EXPECT_EQ(result.Failures[0].Reason, c.Reason);
  EXPECT_EQ(result.Failures[0].Name, c.Name);
  // Only an InUse failure carries the holding programs.
  if (c.Reason == TFailureReason::InUse) {
    EXPECT_EQ(result.Failures[0].Holders, (std::vector<std::wstring>{L"Zarvo Lite", L"Notepad"}));
  }
  // Names, contents and attributes all equal what they were before the run.
  EXPECT_EQ(Snapshot(folder.Path()), before);
}

// Every sharing flag. Even a holder that allows read, write and delete keeps the run from taking
// its file.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// The damaged entry and the folder in c.dll's place fail at the last line. The held b.old fails at
// the mask. In each case the earlier lines must be undone.
INSTANTIATE_TEST_SUITE_P(
    Cases, WholeOrNothing,
    ::testing::Values(
        WholeCase{"damaged last entry", true, nullptr, L"", 0, TFailureReason::DamagedEntry, L"bin\\c.dll"},
        WholeCase{"last file held without sharing", false, nullptr, L"bin\\c.dll", 0, TFailureReason::InUse,
                  L"bin\\c.dll"},
        WholeCase{"last file held sharing read, write and delete", false, nullptr, L"bin\\c.dll", ShareAll,
                  TFailureReason::InUse, L"bin\\c.dll"},
        WholeCase{"obsolete file held", false, nullptr, L"bin\\b.old", FILE_SHARE_READ | FILE_SHARE_DELETE,
                  TFailureReason::InUse, L"bin\\b.old"},
        WholeCase{"a folder has the last file's name", false,
                  [](const fs::path& d) {
                    fs::remove(d / L"bin" / L"c.dll");
                    Write(d / L"bin" / L"c.dll" / L"inside", "a folder where the file goes");
                  },
                  L"", 0, TFailureReason::AccessDenied, L"bin\\c.dll"}),
    zarvo::testing::CaseName());

TEST(WholeOrNothing, ADamagedEntryDamagesNothingWhereTheReplacedFileWasReadOnly) {
  // The old a.dll is read-only: moved into the backup and back, it keeps that and its bytes.
  TemporaryFolder folder;
  WriteOldVersion(folder.Path());
  TestPayload payload = NewVersion(true);
  const auto before = Snapshot(folder.Path());
  // The read-only a.dll goes into the backup and back. The snapshot compares both its bytes and
  // its read-only attribute.
  EXPECT_FALSE(ProcessLines(payload.Payload, folder.Dir(), NewLines).Installed);
  EXPECT_EQ(Snapshot(folder.Path()), before);
}

TEST(WholeOrNothing, TheNewVersionLandsWholeAndTheBackupsGo) {
  TemporaryFolder folder;
  WriteOldVersion(folder.Path());
  TestPayload payload = NewVersion();
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), NewLines);
  // b.old went by the mask and c.dll was replaced. No backup or staging entry remains in the
  // listing.
  EXPECT_TRUE(result.Installed);
  EXPECT_TRUE(result.Failures.empty());
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"ZarvoF.exe", L"bin", L"bin\\a.dll", L"bin\\c.dll",
                                                                L"data", L"data\\journal.db"}));
  EXPECT_EQ(Read(folder.Path() / L"bin" / L"a.dll"), "new a");
  // A replaced file ends without the read-only attribute the old one had.
  EXPECT_EQ(::GetFileAttributesW((folder.Path() / L"bin" / L"a.dll").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
}

TEST(WholeOrNothing, AHolderSharingEverythingKeepsWritingIntoItsOwnFile) {
  // A program's journal, open with delete sharing: renaming it aside would send the program's
  // later writes into a backup that then goes.
  TemporaryFolder folder;
  WriteOldVersion(folder.Path());
  TestPayload payload(ArchiveBuilder().Entry("list", "").Entry("data\\journal.db", "a new empty journal", May17).Build());
  platform::UniqueFile held = Hold(folder.Path() / L"data" / L"journal.db",
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  // The held journal cannot be taken, so nothing is installed.
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), {u"data\\journal.db|F|#|"});
  ASSERT_FALSE(result.Installed);
  DWORD written = 0;
  ::SetFilePointer(held.get(), 0, nullptr, FILE_END);
  // 18 is the length of " + the entry after". The write lands at the end of the real journal, not
  // in a backup.
  ASSERT_TRUE(::WriteFile(held.get(), " + the entry after", 18, &written, nullptr));
  held.reset();
  EXPECT_EQ(Read(folder.Path() / L"data" / L"journal.db"), "the user's data + the entry after");
  // Nothing of the setup's own is left behind in any folder.
  EXPECT_EQ(OwnLeftovers(folder.Path()), std::vector<std::wstring>{});
}

TEST(WholeOrNothing, TooLittleSpaceWritesNothingAndSaysHowMuchIsNeededAndFree) {
  TemporaryFolder folder;
  WriteOldVersion(folder.Path());
  TestPayload payload = Sample();
  const auto before = Snapshot(folder.Path());
  FreeSpaceFileSystem files;
  // 10,000 bytes free is far less than the files need.
  files.Free = 10'000;
  const TInstallResult result =
      ProcessLines(payload.Payload, folder.Dir(), {u"ZarvoF.exe|F|#|", u"large.bin|F|#|", u"bin\\*.old|K|"}, {}, files);
  EXPECT_FALSE(result.Installed);
  ASSERT_EQ(result.Failures.size(), 1u);
  EXPECT_EQ(result.Failures[0].Reason, TFailureReason::NoDiskSpace);
  // The failure names the install folder and gives both the bytes needed and the bytes free.
  EXPECT_EQ(result.Failures[0].Name, folder.Dir());
  EXPECT_EQ(result.Failures[0].Free, 10'000u);
  // Each file to its last cluster, and two more for its share of the journal.
  const std::uint64_t large = (LargeContent().size() + 4095) / 4096 * 4096;
  // "new program" is 11 bytes and takes one 4,096-byte cluster, and the large file is rounded up
  // to whole clusters. The two 8,192s are two clusters of journal for each of the two files.
  EXPECT_EQ(result.Failures[0].Needed, 4096u + 8192u + large + 8192u);
  // Free space is asked for once, for the install folder.
  EXPECT_EQ(files.Asked, std::vector<std::wstring>{folder.Dir()});
  EXPECT_EQ(Snapshot(folder.Path()), before);
  // With just enough, it lands.
  files.Free = result.Failures[0].Needed;
  // With exactly Needed bytes free, the same two files install; the mask line is left out here.
  EXPECT_TRUE(ProcessLines(payload.Payload, folder.Dir(), {u"ZarvoF.exe|F|#|", u"large.bin|F|#|"}, {}, files).Installed);
}

// ---- a file a running program holds: its loaded module

// The test module copied to `path` and loaded from there, as a program loads its DLL.
class LoadedModule {
public:
  explicit LoadedModule(const fs::path& path) {
    fs::create_directories(path.parent_path());
    // Copies the built test module over any file already at path. It then loads the copy, so the
    // file is held as a running program holds its DLL.
    fs::copy_file(zarvo::testing::WindowsPath(ZARVO_TEST_MODULE), path, fs::copy_options::overwrite_existing);
    FModule = ::LoadLibraryW(path.c_str());
    // A failed load is reported with the error code. FModule stays null, and Free then does
    // nothing.
    EXPECT_NE(FModule, nullptr) << ::GetLastError();
  }
  ~LoadedModule() { Free(); }
  // Not copyable, so FreeLibrary runs once for each load.
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  void Free() {
    // exchange clears FModule before freeing, so a second Free, or the destructor after Free, does
    // nothing.
    if (FModule) ::FreeLibrary(std::exchange(FModule, nullptr));
  }

private:
  HMODULE FModule = nullptr;
};

// A module entry and one more file, so a run has something to install beside the held module.
TestPayload ModulePayload() {
  return TestPayload(ArchiveBuilder()
                         .Entry("list", "")
                         .Entry("bin\\module.dll", "the new module", May17)
                         .Entry("readme.txt", "read me", May17)
                         .Build());
}

// The staging areas at the root of `folder`: folders of the setup's temporary form.
std::vector<fs::path> StagingAreas(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const TLeftoverName name = ReadLeftoverName(entry.path().filename().wstring());
    // Counts only folders at the root of the install folder whose name reads as the setup's
    // temporary form, with no original name. Moved-aside files are not counted.
    if (entry.is_directory() && name.Own && name.Original.empty()) found.push_back(entry.path());
  }
  return found;
}

TEST(RunningProgram, ItsLoadedModuleIsReplacedAndTheOldImageWaitsHiddenInTheStagingAreaForALaterRun) {
  TemporaryFolder folder;
  TestPayload payload = ModulePayload();
  const fs::path target = folder.Path() / L"bin" / L"module.dll";
  LoadedModule module(target);
  // As measured: the loaded module cannot be replaced, only renamed.
  ASSERT_FALSE(::MoveFileExW((folder.Path() / L"nothing").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));

  // Both lines install even though the module is loaded.
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), {u"bin\\module.dll|F|#|", u"readme.txt|F|#|"});

  EXPECT_TRUE(result.Installed);
  EXPECT_TRUE(result.Failures.empty());
  EXPECT_EQ(Read(target), "the new module");
  EXPECT_EQ(Read(folder.Path() / L"readme.txt"), "read me");
  const std::vector<fs::path> areas = StagingAreas(folder.Path());
  ASSERT_EQ(areas.size(), 1u);
  // The area is hidden, and it keeps the old image of the module.
  EXPECT_NE(::GetFileAttributesW(areas[0].c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  // The product's folders hold nothing else.
  for (const std::wstring& name : Listing(folder.Path()))
    if (!name.starts_with(areas[0].filename().wstring())) {
      // Paths inside the area are skipped; nothing else in the product may read as the setup's
      // own.
      EXPECT_FALSE(ReadLeftoverName(fs::path(name).filename().wstring()).Own) << fs::path(name).string();
    }

  // Held, it stays; once the program lets go, the next run's clean-up takes it.
  EXPECT_FALSE(RecoverInstallFolder(folder.Dir(), TFileSystem()).has_value());
  // While the module is loaded, recovery reports no failure and the area stays.
  EXPECT_EQ(StagingAreas(folder.Path()).size(), 1u);
  module.Free();
  // After FreeLibrary, the next recovery removes the area and the old image, leaving only the
  // product.
  EXPECT_FALSE(RecoverInstallFolder(folder.Dir(), TFileSystem()).has_value());
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"bin", L"bin\\module.dll", L"readme.txt"}));
}

// ---- the setup's own leftovers


struct LeftoverNameCase {
  const char* Case;
  std::wstring Name;
  bool Own;
  std::wstring Original;
};

class LeftoverNames : public ::testing::TestWithParam<LeftoverNameCase> {};

TEST_P(LeftoverNames, OnlyTheSetupsOwnFormsAreTaken) {
  // Own says whether the name is one of the setup's. Original is the name a moved-aside file had;
  // it is empty for a temporary name.
  const TLeftoverName read = ReadLeftoverName(GetParam().Name);
  EXPECT_EQ(read.Own, GetParam().Own);
  EXPECT_EQ(read.Original, GetParam().Original);
}

// The temporary form is the setup's tilde prefix, digits, a dash, digits and ".tmp", in any letter
// case. A moved-aside name puts a dash and the original name, dashes allowed, before ".tmp". Any
// other character, a missing part, an empty original or another extension makes the name not the
// setup's.
INSTANTIATE_TEST_SUITE_P(
    Cases, LeftoverNames,
    ::testing::Values(LeftoverNameCase{"temporary", L"~zarvo1234-7.tmp", true, L""},
                      LeftoverNameCase{"other case", L"~ZARVO1234-7.TMP", true, L""},
                      LeftoverNameCase{"moved aside", L"~zarvo1234-8-ZarvoF.exe.tmp", true, L"ZarvoF.exe"},
                      LeftoverNameCase{"moved aside with dashes", L"~zarvo1-2-a-b.tmp.tmp", true, L"a-b.tmp"},
                      LeftoverNameCase{"the lock file", L"zarvo.tmp", false, L""},
                      LeftoverNameCase{"no tilde", L"zarvo1234-7.tmp", false, L""},
                      LeftoverNameCase{"no counter", L"~zarvo1234.tmp", false, L""},
                      LeftoverNameCase{"no process", L"~zarvo-7.tmp", false, L""},
                      LeftoverNameCase{"letters for digits", L"~zarvo12a4-7.tmp", false, L""},
                      LeftoverNameCase{"longer extension", L"~zarvo1234-7.tmpx", false, L""},
                      LeftoverNameCase{"another extension after", L"~zarvo1234-7.tmp.txt", false, L""},
                      LeftoverNameCase{"empty original", L"~zarvo1234-7-.tmp", false, L""},
                      LeftoverNameCase{"a user's file", L"~zarvo notes.tmp", false, L""},
                      LeftoverNameCase{"blank inside", L"~zarvo1234 -7.tmp", false, L""}),
    zarvo::testing::CaseName());

TEST(LeftoverNames, TheNamesTheRunMakesAreItsOwnAndNeverRepeat) {
  const std::wstring target = L"C:\\Zarvo\\bin\\ZarvoF.exe";
  std::set<std::wstring> seen;
  for (int i = 0; i < 3; ++i) {
    // Three rounds of both names, and every name must differ from all the earlier ones.
    const std::wstring temporary = TemporaryNameBeside(target);
    const std::wstring aside = AsideNameFor(target);
    // The process's own number keeps two setups' names apart.
    const std::wstring stem = L"C:\\Zarvo\\bin\\~zarvo" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    EXPECT_TRUE(temporary.starts_with(stem)) << fs::path(temporary).string();
    // Only the prefix is required here; the aside name's numbers are not asserted.
    EXPECT_TRUE(aside.starts_with(L"C:\\Zarvo\\bin\\~zarvo")) << fs::path(aside).string();
    EXPECT_EQ(ReadLeftoverName(fs::path(temporary).filename().wstring()).Own, true);
    const TLeftoverName read = ReadLeftoverName(fs::path(aside).filename().wstring());
    EXPECT_TRUE(read.Own);
    EXPECT_EQ(read.Original, L"ZarvoF.exe");
    // insert's second member is false for a repeat, so any repeated name fails.
    EXPECT_TRUE(seen.insert(temporary).second);
    EXPECT_TRUE(seen.insert(aside).second);
  }
  // A name so long that it would not fit with the prefix: moved aside without it.
  const std::wstring longName(240, L'n');
  const std::wstring aside = AsideNameFor(L"C:\\Zarvo\\" + longName);
  // The test only bounds the file name at 255 characters and requires it to read as the setup's
  // own, with no original.
  EXPECT_LE(fs::path(aside).filename().wstring().size(), 255u);
  const TLeftoverName read = ReadLeftoverName(fs::path(aside).filename().wstring());
  EXPECT_TRUE(read.Own);
  EXPECT_EQ(read.Original, L"");
}

// ---- the journal and what the next run makes of it

struct StepCase {
  const char* Case;
  TJournalStep Step;
};

class JournalRecord : public ::testing::TestWithParam<StepCase> {};

TEST_P(JournalRecord, ReadsBackAsItWasWritten) {
  const TJournalStep& step = GetParam().Step;
  bool valid = false;
  // A journal is its header line followed by records. One record parses back as the same step, and
  // valid stays true.
  EXPECT_EQ(ParseJournal("zarvo journal 1\n" + FormatStep(step), valid), TJournalSteps{step});
  EXPECT_TRUE(valid);
  // Cut anywhere inside, the record was never whole: its step was not taken.
  const std::string record = FormatStep(step);
  // cut runs from 0 to one short of the record's length, so every proper prefix is tried, the
  // empty one included.
  for (std::size_t cut = 0; cut < record.size(); ++cut) {
    EXPECT_EQ(ParseJournal("zarvo journal 1\n" + record.substr(0, cut), valid), TJournalSteps{});
    EXPECT_TRUE(valid);
  }
}

// Paths may be Cyrillic, To may be empty, and a commit carries no paths at all.
INSTANTIATE_TEST_SUITE_P(
    Cases, JournalRecord,
    ::testing::Values(StepCase{"backup", {TJournalStep::TKind::Backup, L"bin\\a.dll", L"~zarvo1-2.tmp\\0\\3"}},
                      StepCase{"place in Cyrillic", {TJournalStep::TKind::Place, L"~zarvo1-2.tmp\\0\\0", L"Справка\\файл.txt"}},
                      StepCase{"folder", {TJournalStep::TKind::Folder, L"docs\\en", L""}},
                      StepCase{"deletion", {TJournalStep::TKind::Deletion, L"old dir", L"~zarvo1-2.tmp\\1\\255"}},
                      StepCase{"committed", {TJournalStep::TKind::Committed, L"", L""}}),
    zarvo::testing::CaseName());

TEST(JournalText, ThatIsNoJournalIsForeign) {
  // A later version's header, unrelated text, an unknown kind letter and a record in another form
  // all count as foreign: no steps, and valid false.
  for (const std::string text : {"zarvo journal 2\n", "a user's notes\n", "zarvo journal 1\nX|a|b\n",
                                 "zarvo journal 1\nB a b\n"}) {
    bool valid = true;
    EXPECT_EQ(ParseJournal(text, valid), TJournalSteps{}) << text;
    EXPECT_FALSE(valid) << text;
  }
  bool valid = false;
  // A run killed while it wrote its header took no step.
  ParseJournal("zarvo jour", valid);
  // A header cut short is valid and holds no steps.
  EXPECT_TRUE(valid);
}

// A run of the new version over the old one, stopped after `taken` of its steps as a kill would
// stop it: the steps before are taken, and the next one may be named in the journal (whole or cut
// short) without being taken.
class KilledRun {
public:
  // Lays out what a run of the new version had staged before it was killed. That is the old
  // product and a hidden area with three new files under 0, plus the image of a new folder under
  // new.
  explicit KilledRun(const fs::path& install) : FInstall(install), FDir(install.wstring() + L"\\") {
    WriteOldVersion(install);
    fs::create_directories(install / L"~zarvo77-1.tmp" / L"0");
    ::SetFileAttributesW((install / L"~zarvo77-1.tmp").c_str(), FILE_ATTRIBUTE_HIDDEN);
    Write(install / L"~zarvo77-1.tmp" / L"0" / L"0", "new program");
    Write(install / L"~zarvo77-1.tmp" / L"0" / L"1", "new a");
    Write(install / L"~zarvo77-1.tmp" / L"0" / L"2", "new n");
    // A new folder's image, with its file.
    Write(install / L"~zarvo77-1.tmp" / L"new" / L"extra" / L"x.txt", "new x");
    FJournal = "zarvo journal 1\n";
  }

  // Backups, places, a deletion, two folders, the move of a new folder's image, and the commit, in
  // the order a run takes them.
  static constexpr int StepCount = 10;

  // Takes steps [0, taken); then names step `taken` in the journal: not at all, whole, or cut.
  void Stop(int taken, int named) {
    for (int i = 0; i < taken; ++i) {
      // Each step's record goes into the journal text before the step is taken, so every step
      // taken has its record.
      FJournal += FormatStep(Step(i));
      Take(i);
    }
    // named 1 adds the next step's record whole, and 2 adds only its first half. Nothing is added
    // once all ten steps are taken.
    if (taken < StepCount && named > 0) {
      const std::string record = FormatStep(Step(taken));
      FJournal += named == 1 ? record : record.substr(0, record.size() / 2);
    }
    // The journal is written once, whole, into the area after the steps.
    std::ofstream(FInstall / L"~zarvo77-1.tmp" / L"journal", std::ios::binary) << FJournal;
  }

private:
  static TJournalStep Step(int i) {
    using K = TJournalStep::TKind;
    // A backup moves an old file into the area, under 3, 4 or 5 of folder 0. A place moves a
    // staged file or folder image into the product. The deletion moves b.old aside as a backup
    // would.
    static const TJournalStep steps[StepCount] = {
        {K::Backup, L"ZarvoF.exe", L"~zarvo77-1.tmp\\0\\3"},
        {K::Place, L"~zarvo77-1.tmp\\0\\0", L"ZarvoF.exe"},
        {K::Backup, L"bin\\a.dll", L"~zarvo77-1.tmp\\0\\4"},
        {K::Place, L"~zarvo77-1.tmp\\0\\1", L"bin\\a.dll"},
        {K::Deletion, L"bin\\b.old", L"~zarvo77-1.tmp\\0\\5"},
        {K::Folder, L"sub", L""},
        {K::Folder, L"sub\\deeper", L""},
        {K::Place, L"~zarvo77-1.tmp\\0\\2", L"sub\\deeper\\n.txt"},
        {K::Place, L"~zarvo77-1.tmp\\new\\extra", L"extra"},
        {K::Committed, L"", L""},
    };
    return steps[i];
  }
  void Take(int i) {
    const TJournalStep step = Step(i);
    // Folder steps make From, and the commit does nothing. Every other step moves From to To
    // without replacing anything, and each must succeed.
    if (step.Kind == TJournalStep::TKind::Folder) {
      ASSERT_TRUE(::CreateDirectoryW((FDir + step.From).c_str(), nullptr));
    } else if (step.Kind != TJournalStep::TKind::Committed) {
      ASSERT_TRUE(::MoveFileExW((FDir + step.From).c_str(), (FDir + step.To).c_str(), 0)) << ::GetLastError();
    }
  }

  fs::path FInstall;
  std::wstring FDir;
  std::string FJournal;
};

std::map<std::wstring, std::pair<std::string, DWORD>> NewVersionState(const fs::path& install) {
  TemporaryFolder scratch;
  Write(scratch.Path() / L"ZarvoF.exe", "new program");
  Write(scratch.Path() / L"bin" / L"a.dll", "new a");
  // c.dll is no step's, so it stays the old one, and b.old is gone by the deletion.
  Write(scratch.Path() / L"bin" / L"c.dll", "old c");
  Write(scratch.Path() / L"data" / L"journal.db", "the user's data");
  Write(scratch.Path() / L"sub" / L"deeper" / L"n.txt", "new n");
  Write(scratch.Path() / L"extra" / L"x.txt", "new x");
  // Written fresh in a scratch folder, every file has plain attributes. a.dll's read-only must
  // therefore be gone in a recovered new version too.
  auto state = Snapshot(scratch.Path());
  (void)install;
  return state;
}

TEST(KilledRuns, AreUndoneOrFinishedByTheNextRunSoThatExactlyOneVersionIsThere) {
  TemporaryFolder scratch;
  WriteOldVersion(scratch.Path());
  const auto oldState = Snapshot(scratch.Path());
  const auto newState = NewVersionState(scratch.Path());
  // Every stop from 0 to 10 steps taken, with the next step named not at all, whole or cut: 33
  // runs.
  for (int taken = 0; taken <= KilledRun::StepCount; ++taken) {
    for (int named = 0; named <= 2; ++named) {
      SCOPED_TRACE("steps taken " + std::to_string(taken) + ", the next named " + std::to_string(named));
      TemporaryFolder folder;
      KilledRun run(folder.Path());
      run.Stop(taken, named);
      // A failed step in Stop ends the test here, rather than judging a setup that was only half
      // made.
      ASSERT_FALSE(HasFatalFailure());
      EXPECT_FALSE(RecoverInstallFolder(folder.Dir(), TFileSystem()).has_value());
      // Its last record, whole, is the commit itself.
      const bool committed = taken == KilledRun::StepCount || (taken == KilledRun::StepCount - 1 && named == 1);
      // Either state compares whole, so no staging area or backup may remain.
      EXPECT_EQ(Snapshot(folder.Path()), committed ? newState : oldState);
    }
  }
}

TEST(KilledRuns, AFileOpenedSinceKeepsTheUndoWaitingAndTheNextRunChangesNothing) {
  TemporaryFolder folder;
  KilledRun killed(folder.Path());
  killed.Stop(4, 0);  // the new program and the new a.dll are in place
  // a.dll is held with read sharing only, so the undo, which must move it back, cannot.
  platform::UniqueFile held = Hold(folder.Path() / L"bin" / L"a.dll", FILE_SHARE_READ);
  const auto before = Snapshot(folder.Path());
  TestPayload payload = NewVersion();
  // Lines of every edition; an edition of no links.
  const payload::ManifestLines lines = {u"ZarvoF.exe||#|", u"bin\\a.dll||#|", u"bin\\*.old|K|", u"bin\\c.dll||#|"};
  payload.Payload.FileList = lines;
  TInstallRun run(payload.Payload, folder.Dir());
  // Edition 'X' appears in no line's flags.
  const TInstallResult result = run.Run({.Edition = u'X'});
  EXPECT_FALSE(result.Installed);
  ASSERT_EQ(result.Failures.size(), 1u);
  // The failure names the held file, and nothing in the folder changed, the killed run's area
  // included.
  EXPECT_EQ(result.Failures[0].Name, L"bin\\a.dll");
  EXPECT_EQ(Snapshot(folder.Path()), before);
  held.reset();
  // Once it is let go, the next run undoes the killed one, then installs.
  payload.Payload.FileList = lines;
  // Once the file is released, the same run object recovers and installs, and no staging area
  // stays.
  EXPECT_TRUE(run.Run({.Edition = u'X'}).Installed);
  EXPECT_EQ(Read(folder.Path() / L"bin" / L"a.dll"), "new a");
  EXPECT_EQ(StagingAreas(folder.Path()), std::vector<fs::path>{});
}

TEST(KilledRuns, ARunStillGoingAndFoldersThatAreNotTheSetupsAreLeftAlone) {
  TemporaryFolder folder;
  WriteOldVersion(folder.Path());
  // A running setup's area: its journal held as the run holds it.
  Write(folder.Path() / L"~zarvo80-1.tmp" / L"0" / L"0", "being staged");
  Write(folder.Path() / L"~zarvo80-1.tmp" / L"journal", "zarvo journal 1\n");
  // Held with sharing 0, as a running setup holds its journal, so recovery can tell the area is in
  // use.
  platform::UniqueFile live = Hold(folder.Path() / L"~zarvo80-1.tmp" / L"journal", 0);
  // A user's folders and files named like the setup's.
  Write(folder.Path() / L"~zarvo81-1.tmp" / L"notes.txt", "the user's");
  Write(folder.Path() / L"~zarvo82-1.tmp" / L"journal", "the user's journal");
  // This is a file, not a folder, so it is no area.
  Write(folder.Path() / L"~zarvo12-3.tmp", "the user's file");
  // Names like the setup's in deeper folders, and in bin, are not touched.
  Write(folder.Path() / L"My Projects" / L"2019" / L"~zarvo4711-2-budget.xlsx.tmp", "the user's budget");
  Write(folder.Path() / L"bin" / L"~zarvo4711-3.tmp", "the user's");
  // A killed run's area without a journal yet: nothing was staged in it.
  fs::create_directories(folder.Path() / L"~zarvo83-1.tmp");
  const auto before = Snapshot(folder.Path());

  EXPECT_FALSE(RecoverInstallFolder(folder.Dir(), TFileSystem()).has_value());

  auto expected = before;
  expected.erase(L"~zarvo83-1.tmp");
  // Only the empty area without a journal is removed. Every other entry, the live area included,
  // is as it was.
  EXPECT_EQ(Snapshot(folder.Path()), expected);
  live.reset();
}

TEST(KilledRuns, AnOldImageThatADeletionMovedAsideNeverComesBack) {
  TemporaryFolder folder;
  LoadedModule module(folder.Path() / L"bin" / L"module.dll");
  TestPayload payload = ModulePayload();
  // The mask takes the loaded module. While loaded it cannot be deleted, so its image waits in the
  // staging area.
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), {u"bin\\*.dll|K|", u"readme.txt|F|#|"});
  EXPECT_TRUE(result.Installed);
  // The module's name is free at once, though the old image is still held.
  EXPECT_FALSE(fs::exists(folder.Path() / L"bin" / L"module.dll"));
  EXPECT_EQ(StagingAreas(folder.Path()).size(), 1u);
  module.Free();
  EXPECT_FALSE(RecoverInstallFolder(folder.Dir(), TFileSystem()).has_value());
  // After the module is freed, recovery removes the area, and the old image is not put back.
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"bin", L"readme.txt"}));
}

// ---- masks and links

class MasksAndLinks : public ::testing::Test {
protected:
  // install\cache\a.tmp, install\top.tmp, and install\linked leading to elsewhere\ with its own
  // a.tmp, b.tmp and an empty folder.
  void SetUp() override {
    Write(Install() / L"cache" / L"a.tmp", "a");
    Write(Install() / L"top.tmp", "t");
    Write(Elsewhere() / L"a.tmp", "outside a");
    Write(Elsewhere() / L"b.tmp", "outside b");
    fs::create_directories(Elsewhere() / L"empty");
    // install\linked leads to elsewhere. Made reports whether the link could be created.
    link_.emplace(Install() / L"linked", Elsewhere());
    ASSERT_TRUE(link_->Made());
  }
  // The link is removed in TearDown, before outer_ and its folders go.
  void TearDown() override { link_.reset(); }

  fs::path Install() const { return outer_.Path() / L"install"; }
  fs::path Elsewhere() const { return outer_.Path() / L"elsewhere"; }
  // With a trailing backslash, as the run's install folder is given.
  std::wstring InstallDir() const { return Install().wstring() + L"\\"; }
  std::vector<std::wstring> ElsewhereNow() const { return Listing(Elsewhere()); }

  TemporaryFolder outer_;
  std::optional<zarvo::testing::TFolderLink> link_;
};

struct LinkMaskCase {
  const char* Case;
  std::u16string Mask;
  std::vector<std::wstring> GoneInside;
  bool Refused;  // listed as a folder that is a link
};

class MaskOverAFolderLink : public MasksAndLinks, public ::testing::WithParamInterface<LinkMaskCase> {};

TEST_P(MaskOverAFolderLink, NeverReachesWhatItLeadsTo) {
  const LinkMaskCase& c = GetParam();
  const std::vector<std::wstring> outsideBefore = ElsewhereNow();
  ASSERT_EQ(outsideBefore, (std::vector<std::wstring>{L"a.tmp", L"b.tmp", L"empty"}));
  const std::optional<TInstallFailure> failure = DeleteByMask(InstallDir(), c.Mask);

  // elsewhere keeps every entry and its content, whatever the mask.
  EXPECT_EQ(ElsewhereNow(), outsideBefore);
  EXPECT_EQ(Read(Elsewhere() / L"a.tmp"), "outside a");
  // The link itself stays too: it is the user's arrangement.
  EXPECT_NE(::GetFileAttributesW((Install() / L"linked").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  // Only the two files inside the install folder may go, and only those the case lists.
  for (const std::wstring gone : {L"cache\\a.tmp", L"top.tmp"}) {
    const bool expectedGone = std::find(c.GoneInside.begin(), c.GoneInside.end(), gone) != c.GoneInside.end();
    EXPECT_EQ(fs::exists(Install() / gone), !expectedGone) << fs::path(gone).string();
  }
  ASSERT_EQ(failure.has_value(), c.Refused);
  if (c.Refused) {
    EXPECT_EQ(failure->Kind, TKind::Deletion);
    EXPECT_EQ(failure->Reason, TFailureReason::LinkedFolder);
    EXPECT_EQ(failure->Name, std::wstring(c.Mask.begin(), c.Mask.end()));
  }
}

// A mask whose folder part goes through the link is refused as LinkedFolder and deletes nothing.
// The link named alone, and "*", leave the link standing; "*" takes top.tmp. A real folder beside
// the link is handled as usual.
INSTANTIATE_TEST_SUITE_P(
    Cases, MaskOverAFolderLink,
    ::testing::Values(LinkMaskCase{"in the linked folder", u"linked\\*.tmp", {}, true},
                      LinkMaskCase{"everything in it", u"linked\\*", {}, true},
                      LinkMaskCase{"deeper through it", u"linked\\empty\\*", {}, true},
                      LinkMaskCase{"the link by name", u"linked", {}, false},
                      LinkMaskCase{"top level all", u"*", {L"top.tmp"}, false},
                      LinkMaskCase{"a real folder beside it", u"cache\\*.tmp", {L"cache\\a.tmp"}, false}),
    zarvo::testing::CaseName());

TEST_F(MasksAndLinks, TheLineWalkListsAMaskBehindALinkAndDeletesTheRest) {
  TestPayload payload = Sample();
  const TInstallFailures failures =
      ProcessLines(payload.Payload, InstallDir(), {u"linked\\*.tmp|K|", u"cache\\*.tmp|K|", u"*.tmp|K|"}).Failures;
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Name, L"linked\\*.tmp");
  EXPECT_EQ(failures[0].Reason, TFailureReason::LinkedFolder);
  EXPECT_FALSE(fs::exists(Install() / L"cache" / L"a.tmp"));
  EXPECT_FALSE(fs::exists(Install() / L"top.tmp"));
  EXPECT_EQ(ElsewhereNow(), (std::vector<std::wstring>{L"a.tmp", L"b.tmp", L"empty"}));
}

// ---- the staging area

// The system's calls, counting how often each path's attributes are asked for.
class CountingFileSystem : public TFileSystem {
public:
  // mutable because Attributes is const. It counts the asks per path.
  mutable std::map<std::wstring, int> Asked;
  DWORD Attributes(const std::wstring& path) const override {
    ++Asked[path];
    return TFileSystem::Attributes(path);
  }
};

TEST(StagingArea, HoldsEveryFileUntilAllAreStagedAndGoesAtTheEnd) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"ZarvoF.exe", "old program");
  Write(folder.Path() / L"docs" / L"keep.txt", "kept");
  // The last line writes its file again, over the one there.
  const payload::ManifestLines lines = {u"ZarvoF.exe|F|#|", u"docs\\en\\readme.txt|F|#|", u"large.bin|F|#|",
                                        u"docs\\en\\readme.txt|F|#|"};
  // One listing of the staging areas for each file that starts.
  std::vector<std::vector<fs::path>> seen;
  TLineObserver observer;
  observer.FileStarting = [&](const std::wstring&) {
    seen.push_back(StagingAreas(folder.Path()));
    // Nothing of the product has changed while files are staged (the old program is held alone).
    EXPECT_EQ(fs::file_size(folder.Path() / L"ZarvoF.exe"), 11u);
    // The new folder is not made in the product while files are being staged.
    EXPECT_FALSE(fs::exists(folder.Path() / L"docs" / L"en"));
  };
  CountingFileSystem files;
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), lines, observer, files);

  EXPECT_TRUE(result.Installed);
  EXPECT_TRUE(result.Failures.empty());
  // Four file lines give four FileStarting calls, the repeated file included.
  ASSERT_EQ(seen.size(), 4u);
  ASSERT_EQ(seen[0].size(), 1u);
  // From the first file on there is one hidden area, and the same one is still there at the last
  // file.
  EXPECT_NE(::GetFileAttributesW(seen[0][0].c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(seen[3], seen[0]);
  // docs\keep.txt, which was already there, stays, and no area or leftover remains.
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"ZarvoF.exe", L"docs", L"docs\\en",
                                                                L"docs\\en\\readme.txt", L"docs\\keep.txt",
                                                                L"large.bin"}));
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "new program");
  EXPECT_EQ(Read(folder.Path() / L"docs" / L"en" / L"readme.txt"), "read me");
  EXPECT_EQ(Read(folder.Path() / L"large.bin"), LargeContent());
  // Whether a folder is a link is asked once a run, for each folder below the install folder.
  EXPECT_EQ(files.Asked[folder.Dir() + L"docs"], 1);
  EXPECT_EQ(files.Asked[folder.Dir() + L"docs\\en"], 1);
}

TEST(StagingArea, IsNeverTakenByAMaskAndTheRestOfTheMaskStillGoes) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"old.tmp", "obsolete");
  fs::create_directories(folder.Path() / L"empty");
  const TInstallResult result =
      ProcessLines(payload.Payload, folder.Dir(), {u"ZarvoF.exe|F|#|", u"*|K|", u"~zarvo*.tmp|K|", u"readme.txt|K|"});
  EXPECT_TRUE(result.Installed);
  // The mask of everything took the program it had just put there, as the manifest asked.
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{});
}

// Two files behind the link, one inside a folder that does not exist there yet, and one file at
// the top.
TestPayload LinkedPayload() {
  return TestPayload(ArchiveBuilder()
                         .Entry("list", "")
                         .Entry("linked\\readme.txt", "read me", May17)
                         .Entry("linked\\new\\large.bin", LargeContent(), May17)
                         .Entry("top.txt", "top", May17)
                         .Build());
}

const payload::ManifestLines LinkedLines = {u"linked\\readme.txt|F|#|", u"linked\\new\\large.bin|F|#|",
                                            u"top.txt|F|#|"};

TEST_F(MasksAndLinks, FilesGoThroughAFolderLinkOfTheUsersWrittenBesideTheirTargets) {
  Write(Elsewhere() / L"readme.txt", "old read me");
  TestPayload payload = LinkedPayload();
  // The old readme behind the link is replaced where it is, and new\large.bin is made there. No
  // leftovers of the setup remain in the install folder.
  const TInstallResult result = ProcessLines(payload.Payload, InstallDir(), LinkedLines);
  EXPECT_TRUE(result.Installed);
  EXPECT_TRUE(result.Failures.empty());
  EXPECT_EQ(Read(Elsewhere() / L"readme.txt"), "read me");
  EXPECT_EQ(Read(Elsewhere() / L"new" / L"large.bin"), LargeContent());
  EXPECT_EQ(Read(Install() / L"top.txt"), "top");
  EXPECT_EQ(ElsewhereNow(), (std::vector<std::wstring>{L"a.tmp", L"b.tmp", L"empty", L"new", L"new\\large.bin",
                                                       L"readme.txt"}));
  EXPECT_EQ(OwnLeftovers(Install()), std::vector<std::wstring>{});
}

TEST_F(MasksAndLinks, AFailureUndoesWhatWasWrittenBehindAFolderLinkToo) {
  Write(Elsewhere() / L"readme.txt", "old read me");
  Bytes archive = ArchiveBuilder()
                      .Entry("list", "")
                      .Entry("linked\\readme.txt", "read me", May17)
                      .Entry("linked\\new\\large.bin", LargeContent(), May17)
                      .Build();
  // top.txt is damaged, so the run fails after the linked files were staged. Everything behind the
  // link is as before, and no area stays.
  const Bytes damaged = Damaged("top.txt", "top");
  archive.insert(archive.end(), damaged.begin(), damaged.end());
  TestPayload payload(std::move(archive));
  const std::vector<std::wstring> before = ElsewhereNow();
  const TInstallResult result = ProcessLines(payload.Payload, InstallDir(), LinkedLines);
  EXPECT_FALSE(result.Installed);
  EXPECT_EQ(ElsewhereNow(), before);
  EXPECT_EQ(Read(Elsewhere() / L"readme.txt"), "old read me");
  EXPECT_FALSE(fs::exists(Install() / L"top.txt"));
  EXPECT_EQ(StagingAreas(Install()), std::vector<fs::path>{});
}

// The system's calls, except that no folder link is anyone's the run may trust.
class UntrustedLinks : public TFileSystem {
public:
  mutable std::vector<std::wstring> Asked;
  // Records each link asked about and trusts none of them.
  bool IsTrustedLink(const std::wstring& path) const override {
    Asked.push_back(path);
    return false;
  }
};

TEST_F(MasksAndLinks, AFolderLinkOfAnotherOwnerIsNeverWrittenThroughAndTheRunChangesNothing) {
  TestPayload payload = LinkedPayload();
  UntrustedLinks files;
  const std::vector<std::wstring> before = ElsewhereNow();
  const TInstallResult result = ProcessLines(payload.Payload, InstallDir(), LinkedLines, {}, files);
  EXPECT_FALSE(result.Installed);
  // Both linked files are listed as LinkedFolder. top.txt is not behind the link, but it is not
  // written either, because nothing is installed.
  ASSERT_EQ(result.Failures.size(), 2u);
  EXPECT_EQ(result.Failures[0].Name, L"linked\\readme.txt");
  EXPECT_EQ(result.Failures[0].Reason, TFailureReason::LinkedFolder);
  EXPECT_EQ(result.Failures[1].Name, L"linked\\new\\large.bin");
  // The owner of the one link is asked once.
  EXPECT_EQ(files.Asked, std::vector<std::wstring>{InstallDir() + L"linked"});
  EXPECT_EQ(ElsewhereNow(), before);
  EXPECT_FALSE(fs::exists(Install() / L"top.txt"));
}

// The system's calls, except that only the links in `Trusted` are the run's to write through.
class SomeTrustedLinks : public TFileSystem {
public:
  std::set<std::wstring> Trusted;
  // Trusts exactly the paths in Trusted.
  bool IsTrustedLink(const std::wstring& path) const override { return Trusted.count(path) != 0; }
};

TEST_F(MasksAndLinks, ALinkOfAnotherOwnerBehindTheUsersOwnLinkIsNeverWrittenThrough) {
  const fs::path further = outer_.Path() / L"further";
  fs::create_directories(further);
  // elsewhere\inner leads on to further, and only install\linked is trusted.
  zarvo::testing::TFolderLink inner(Elsewhere() / L"inner", further);
  ASSERT_TRUE(inner.Made());
  TestPayload payload(ArchiveBuilder()
                          .Entry("list", "")
                          .Entry("linked\\readme.txt", "read me", May17)
                          .Entry("linked\\inner\\x.txt", "x", May17)
                          .Build());
  SomeTrustedLinks files;
  files.Trusted = {InstallDir() + L"linked"};
  const TInstallResult result =
      ProcessLines(payload.Payload, InstallDir(), {u"linked\\readme.txt|F|#|", u"linked\\inner\\x.txt|F|#|"}, {}, files);
  EXPECT_FALSE(result.Installed);
  // Only the file behind the inner link fails. readme.txt, behind the trusted link, is not written
  // either, because the run installs nothing.
  ASSERT_EQ(result.Failures.size(), 1u);
  EXPECT_EQ(result.Failures[0].Name, L"linked\\inner\\x.txt");
  EXPECT_EQ(result.Failures[0].Reason, TFailureReason::LinkedFolder);
  EXPECT_TRUE(fs::is_empty(further));
  EXPECT_FALSE(fs::exists(Elsewhere() / L"readme.txt"));
}

// The system's calls, except that the paths in `Hidden` show no link: a folder on another volume
// that a rename cannot reach, as a mount point that is no link would be.
class LinkHidingFileSystem : public TFileSystem {
public:
  std::set<std::wstring> Hidden;
  DWORD Attributes(const std::wstring& path) const override {
    const DWORD attributes = TFileSystem::Attributes(path);
    // Clears the reparse-point bit for the listed paths only, so the run sees an ordinary folder
    // there.
    return Hidden.count(path) ? attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT) : attributes;
  }
};

TEST(StagingArea, AFolderOnAnotherVolumeThatShowsNoLinkMakesTheRunChangeNothing) {
  TemporaryFolder folder;
  // The host's memory file system, another volume than the prefix's.
  const fs::path volume = L"Z:\\dev\\shm\\zarvo-install-tests-" + std::to_wstring(::GetCurrentProcessId());
  fs::create_directories(volume);
  // Removes the folder on the other volume however the test ends, ignoring errors.
  struct Removed {
    fs::path Path;
    ~Removed() {
      std::error_code ignored;
      fs::remove_all(Path, ignored);
    }
  } removed{volume};
  Write(folder.Path() / L"probe", "p");
  // A rename across volumes fails with ERROR_NOT_SAME_DEVICE. The test stops here if this folder
  // turns out to be on the same volume.
  ASSERT_FALSE(::MoveFileExW((folder.Path() / L"probe").c_str(), (volume / L"probe").c_str(), 0));
  ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE)) << "the test needs another volume here";
  fs::remove(folder.Path() / L"probe");
  Write(volume / L"readme.txt", "old read me");
  {
    zarvo::testing::TFolderLink link(folder.Path() / L"linked", volume);
    ASSERT_TRUE(link.Made());
    LinkHidingFileSystem files;
    // The link is hidden from the run, which then tries to rename a staged file into it.
    files.Hidden = {folder.Dir() + L"linked"};
    TestPayload payload = LinkedPayload();

    const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), LinkedLines, {}, files);

    EXPECT_FALSE(result.Installed);
    ASSERT_FALSE(result.Failures.empty());
    // The first failure carries the system's error code.
    EXPECT_EQ(result.Failures[0].Code, static_cast<DWORD>(ERROR_NOT_SAME_DEVICE));
    EXPECT_EQ(Listing(volume), std::vector<std::wstring>{L"readme.txt"});
    EXPECT_EQ(Read(volume / L"readme.txt"), "old read me");
    // linked\readme.txt is the volume's old readme seen through the link; nothing was added.
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"linked", L"linked\\readme.txt"}));
  }
}

// ---- the access of the files put in place

// The system's calls, recording the access each file is given (Wine keeps no descriptor). A file of
// 15 bytes has an access of its own (protected); a file's folder gives it something new when
// `FolderGives` says so.
class AccessRecorder : public TFileSystem {
public:
  bool FolderGives = false;
  mutable std::vector<std::pair<std::wstring, bool>> Given;  // path, protected: in the order given
  // The size comes from the handle when one is given, otherwise from the path. A size of 15 bytes
  // marks the file as protected.
  TFileAccess ReadAccess(const std::wstring& path, HANDLE file) const override {
    LARGE_INTEGER size{};
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (file != INVALID_HANDLE_VALUE && file != nullptr)
      ::GetFileSizeEx(file, &size);
    else if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
      size.QuadPart = data.nFileSizeLow;
    TFileAccess access;
    access.Known = true;
    access.Protected = size.QuadPart == 15;
    return access;
  }
  DWORD ApplyAccess(const std::wstring& path, const TFileAccess& access) const override {
    // Records each path with whether its own access was given, in call order, and reports success.
    Given.emplace_back(path, access.Known && access.Protected);
    return 0;
  }
  std::vector<BYTE> WholeAccess(HANDLE) const override {
    ++Asked;
    // With FolderGives, each call answers a different byte, so every answer looks new to the run.
    // Otherwise it always answers 1.
    return {static_cast<BYTE>(FolderGives ? Asked : 1)};
  }
  // mutable because WholeAccess is const. It counts calls in one byte.
  mutable BYTE Asked = 0;
};

struct AccessCase {
  const char* Case;
  bool FolderGives;
  std::vector<std::wstring> Given;  // below the install folder, in order; "!" marks the old file's own
};

class FileAccessGiven : public ::testing::TestWithParam<AccessCase> {};

TEST_P(FileAccessGiven, AReplacedFileKeepsItsOwnAndANewOneTakesItsFolders) {
  const AccessCase& c = GetParam();
  TemporaryFolder folder;
  TestPayload payload(ArchiveBuilder()
                          .Entry("list", "")
                          .Entry("ZarvoF.exe", "new program", May17)
                          .Entry("readme.txt", "read me", May17)
                          .Entry("docs\\a.txt", "a", May17)
                          .Entry("docs\\b.txt", "b", May17)
                          .Entry("docs\\c.txt", "c", May17)
                          .Build());
  Write(folder.Path() / L"ZarvoF.exe", "the old program");  // its own access
  Write(folder.Path() / L"readme.txt", "old read me");      // what the staging area gives
  Write(folder.Path() / L"docs" / L"keep.txt", "kept");     // a folder that is there
  AccessRecorder files;
  files.FolderGives = c.FolderGives;
  // All five install; only the calls to ApplyAccess are judged.
  EXPECT_TRUE(ProcessLines(payload.Payload, folder.Dir(),
                           {u"ZarvoF.exe|F|#|", u"readme.txt|F|#|", u"docs\\a.txt|F|#|", u"docs\\b.txt|F|#|",
                            u"docs\\c.txt|F|#|"},
                           {}, files)
                  .Installed);
  std::vector<std::wstring> given;
  // Paths are made relative to the install folder, with "!" in front of those given their own
  // access.
  for (const auto& [path, own] : files.Given) given.push_back((own ? L"!" : L"") + path.substr(folder.Dir().size()));
  EXPECT_EQ(given, c.Given);
}

// The 15-byte old program gets its own access, and readme.txt gets what its folder gives. In docs,
// only a.txt is given access when the folder answers the same each time; all three are given
// access when each answer differs.
INSTANTIATE_TEST_SUITE_P(
    Cases, FileAccessGiven,
    ::testing::Values(
        // Once a folder: the first file shows whether its folder gives anything new.
        AccessCase{"the folders give what the staging area gave", false, {L"!ZarvoF.exe", L"readme.txt", L"docs\\a.txt"}},
        AccessCase{"the folders give something else",
                   true,
                   {L"!ZarvoF.exe", L"readme.txt", L"docs\\a.txt", L"docs\\b.txt", L"docs\\c.txt"}}),
    zarvo::testing::CaseName());

TEST(FileAccessGiven, FilesOfAFolderTheRunMakesKeepWhatThatFolderGaveThem) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  AccessRecorder files;
  files.FolderGives = true;
  // docs\en is made in the staging area with the access a folder the setup makes has, its file in
  // it; the folder is moved into place whole.
  EXPECT_TRUE(ProcessLines(payload.Payload, folder.Dir(), {u"docs\\en\\readme.txt|F|#|"}, {}, files).Installed);
  // No file has access applied, because docs\en came whole, with its file, from the staging area.
  EXPECT_EQ(files.Given, (std::vector<std::pair<std::wstring, bool>>{}));
  EXPECT_EQ(Read(folder.Path() / L"docs" / L"en" / L"readme.txt"), "read me");
}

// ---- a new folder's files, written straight into its image

TEST(NewFolder, TakesItsNameOnceWithEveryFileAndAMaskInsideItKeepsTheManifestsOrder) {
  TemporaryFolder folder;
  TestPayload payload(ArchiveBuilder()
                          .Entry("list", "")
                          .Entry("new\\deep\\a.txt", "a", May17)
                          .Entry("new\\deep\\b.txt", "b", May17)
                          .Entry("masked\\a.txt", "a", May17)
                          .Entry("masked\\b.txt", "b", May17)
                          .Build());
  TLineObserver observer;
  // The new folder must not exist in the product while any file is staged.
  observer.FileStarting = [&](const std::wstring&) { EXPECT_FALSE(fs::exists(folder.Path() / L"new")); };
  // The mask sits between masked\a.txt and masked\b.txt, and new\deep\a.txt comes twice.
  const TInstallResult result =
      ProcessLines(payload.Payload, folder.Dir(),
                   {u"new\\deep\\a.txt|F|#|", u"masked\\a.txt|F|#|", u"masked\\*.txt|K|", u"new\\deep\\b.txt|F|#|",
                    u"masked\\b.txt|F|#|", u"new\\deep\\a.txt|F|#|"},
                   observer);
  EXPECT_TRUE(result.Installed);
  EXPECT_TRUE(result.Failures.empty());
  // The mask took the first file of its folder, not the one after it.
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"masked", L"masked\\b.txt", L"new", L"new\\deep",
                                                                L"new\\deep\\a.txt", L"new\\deep\\b.txt"}));
  // The second file written into the new folder's image arrived too.
  EXPECT_EQ(Read(folder.Path() / L"new" / L"deep" / L"b.txt"), "b");
}

TEST(NewFolder, WhoseFilesPathsInTheImageWouldBeTooLongIsMadeFolderByFolder) {
  TemporaryFolder folder;
  // Just under the Win32 layer's limit in place; in the image, past it. (Wine takes longer paths,
  // so the test looks at where the file was staged, not at a failure Windows would give.)
  const std::size_t room = MAX_PATH - 1 - folder.Dir().size() - std::string_view("deep\\").size();
  const std::string name = std::string(room - 25, 'n') + ".txt";
  TestPayload payload(
      ArchiveBuilder().Entry("list", "").Entry("deep\\" + name, "long", May17).Entry("top.txt", "top", May17).Build());
  const std::u16string line = u"deep\\" + std::u16string(name.begin(), name.end()) + u"|F|#|";
  ASSERT_LT((folder.Path() / L"deep" / std::wstring(name.begin(), name.end())).wstring().size(), std::size_t{MAX_PATH});
  std::vector<std::wstring> staged;
  TLineObserver observer;
  // The listing is taken when top.txt starts, after the long file has been staged.
  observer.FileStarting = [&](const std::wstring& path) {
    if (path != L"top.txt") return;
    for (const fs::path& area : StagingAreas(folder.Path())) staged = Listing(area);
  };
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), {line, u"top.txt|F|#|"}, observer);
  EXPECT_TRUE(result.Installed);
  EXPECT_TRUE(result.Failures.empty());
  EXPECT_EQ(Read(folder.Path() / L"deep" / std::wstring(name.begin(), name.end())), "long");
  // Staged in the numbered folders, not in an image of deep\.
  EXPECT_EQ(staged, (std::vector<std::wstring>{L"0", L"0\\0", L"journal"}));
}

TEST(NewFolder, ThatTookItsNameGoesAgainWhenALaterStepFails) {
  TemporaryFolder folder;
  WriteOldVersion(folder.Path());
  // Found only in the commit, after the new folder took its name: a folder where the file goes.
  fs::remove(folder.Path() / L"bin" / L"c.dll");
  Write(folder.Path() / L"bin" / L"c.dll" / L"inside", "a folder where the file goes");
  TestPayload payload(
      ArchiveBuilder().Entry("list", "").Entry("added\\x\\new.txt", "new", May17).Entry("bin\\c.dll", "new c", May17).Build());
  const auto before = Snapshot(folder.Path());
  // added\x is a new folder that takes its name before the folder in c.dll's place fails the run.
  // The snapshot compare shows added is gone again.
  const TInstallResult result = ProcessLines(payload.Payload, folder.Dir(), {u"added\\x\\new.txt|F|#|", u"bin\\c.dll|F|#|"});
  EXPECT_FALSE(result.Installed);
  ASSERT_EQ(result.Failures.size(), 1u);
  EXPECT_EQ(result.Failures[0].Name, L"bin\\c.dll");
  EXPECT_EQ(Snapshot(folder.Path()), before);
}

// ---- a mask and a file line meeting the same file

TEST(SameFile, AMaskTakesAFileALaterLineReplacesAndTheLineWritesItAnew) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"ZarvoF.exe", "the old program");
  Write(folder.Path() / L"old.exe", "obsolete");
  // "*.exe" first takes the old program and old.exe. The two later lines then write the program
  // anew, twice.
  const TInstallResult result =
      ProcessLines(payload.Payload, folder.Dir(), {u"*.exe|K|", u"ZarvoF.exe|F|#|", u"ZarvoF.exe|F|#|"});
  EXPECT_TRUE(result.Installed);
  EXPECT_TRUE(result.Failures.empty());
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"ZarvoF.exe"});
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "new program");
}

TEST(SameFile, TwoLinesOfOneExistingFileReplaceItTwiceAndAMaskAfterThemTakesIt) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"ZarvoF.exe", "the old program");
  // Lines that differ only in case name one file, which is replaced twice.
  const TInstallResult twice = ProcessLines(payload.Payload, folder.Dir(), {u"ZarvoF.exe|F|#|", u"zarvof.EXE|F|#|"});
  EXPECT_TRUE(twice.Installed);
  EXPECT_TRUE(twice.Failures.empty());
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "new program");
  // The mask after the line takes the file that the line has just placed.
  const TInstallResult taken = ProcessLines(payload.Payload, folder.Dir(), {u"ZarvoF.exe|F|#|", u"*.exe|K|"});
  EXPECT_TRUE(taken.Installed);
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{});
}

// ---- the access list of a folder the setup makes

struct AccessEntry {
  std::wstring Sid;
  DWORD Mask;
  BYTE Flags;
  // Compares the SID text, the mask and the flags.
  bool operator==(const AccessEntry&) const = default;
};

// gtest prints an AccessEntry through this in failure messages.
void PrintTo(const AccessEntry& entry, std::ostream* out) {
  *out << fs::path(entry.Sid).string() << " mask 0x" << std::hex << entry.Mask << " flags 0x" << int(entry.Flags);
}

struct AskedFolder {
  std::wstring Path;
  bool Protected = false;
  std::vector<AccessEntry> Entries;
};

std::wstring SidText(PSID sid) {
  wchar_t* text = nullptr;
  // "?" when the SID cannot be converted. The system's string is copied into the result before
  // UniqueLocalMemory frees it.
  if (!::ConvertSidToStringSidW(sid, &text)) return L"?";
  const platform::UniqueLocalMemory owner(text);
  return text;
}

std::wstring ThisUser() {
  platform::UniqueKernelObject token;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()));
  // 256 bytes hold a TOKEN_USER together with the user's SID.
  std::vector<BYTE> buffer(256);
  DWORD size = 0;
  EXPECT_TRUE(::GetTokenInformation(token.get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size));
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// Reads the descriptor the setup hands to the folder's making, then makes the folder without it.
struct FolderRecorder : TFileSystem {
  mutable std::vector<AskedFolder> Asked;

  // Hands over the recorder where a TFileSystem is wanted.
  const TFileSystem& Maker() const { return *this; }

  bool MakeFolder(const std::wstring& path, SECURITY_ATTRIBUTES* security) const override {
    {
      AskedFolder asked{path, false, {}};
      // The run must hand a descriptor to every folder it makes.
      EXPECT_NE(security, nullptr);
      if (security) {
        EXPECT_EQ(security->nLength, sizeof(SECURITY_ATTRIBUTES));
        EXPECT_FALSE(security->bInheritHandle);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        EXPECT_TRUE(::GetSecurityDescriptorControl(security->lpSecurityDescriptor, &control, &revision));
        // SE_DACL_PROTECTED set means the folder inherits nothing from the folder above it.
        asked.Protected = (control & SE_DACL_PROTECTED) != 0;
        BOOL present = FALSE, defaulted = FALSE;
        PACL list = nullptr;
        EXPECT_TRUE(::GetSecurityDescriptorDacl(security->lpSecurityDescriptor, &present, &list, &defaulted));
        EXPECT_TRUE(present && list);
        // Each entry is expected to allow access. Its SID, mask and flags are kept in list order.
        for (DWORD i = 0; list && i < list->AceCount; ++i) {
          void* ace = nullptr;
          ::GetAce(list, i, &ace);
          const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
          EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
          asked.Entries.push_back({SidText(const_cast<DWORD*>(&allowed->SidStart)), allowed->Mask, allowed->Header.AceFlags});
        }
      }
      Asked.push_back(asked);
      // The folder is made without the descriptor, so the test does not depend on the system
      // keeping one.
      return TFileSystem::MakeFolder(path, nullptr);
    }
  }
};

TEST(NewFolders, GetAnAccessListOfTheirOwnThatOnlyTheUserAdministratorsAndSystemMayChange) {
  TemporaryFolder folder;
  const fs::path deep = folder.Path() / L"one" / L"two" / L"Zarvo";
  FolderRecorder recorder;
  // None of one\two\Zarvo exists, so three folders are made, outermost first.
  ASSERT_TRUE(PrepareInstallFolder(deep.wstring() + L"\\", recorder.Maker()));
  EXPECT_TRUE(fs::is_directory(deep));

  // Inherited by both the files and the folders made inside.
  const BYTE inherited = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
  const std::vector<AccessEntry> expected = {
      {ThisUser(), FILE_ALL_ACCESS, inherited},
      {L"S-1-5-32-544", FILE_ALL_ACCESS, inherited},  // the administrators
      {L"S-1-5-18", FILE_ALL_ACCESS, inherited},      // the system
      {L"S-1-1-0", FILE_GENERIC_READ | FILE_GENERIC_EXECUTE, inherited},  // everyone: read and run
  };
  ASSERT_EQ(recorder.Asked.size(), 3u);
  const std::vector<fs::path> made = {folder.Path() / L"one", folder.Path() / L"one" / L"two", deep};
  for (std::size_t i = 0; i < made.size(); ++i) {
    SCOPED_TRACE(made[i].string());
    EXPECT_EQ(recorder.Asked[i].Path, made[i].wstring());
    // Nothing comes from the folder above, such as a drive root's "users may change".
    EXPECT_TRUE(recorder.Asked[i].Protected);
    EXPECT_EQ(recorder.Asked[i].Entries, expected);
  }
  // Everyone may not write, add or delete anything.
  EXPECT_EQ(expected[3].Mask & (FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES | DELETE |
                                FILE_DELETE_CHILD | WRITE_DAC | WRITE_OWNER),
            0u);
}

TEST(NewFolders, ExistingFoldersAreNotTouchedAndOnlyTheMissingOnesAreMade) {
  TemporaryFolder folder;
  fs::create_directories(folder.Path() / L"Zarvo" / L"docs");
  FolderRecorder recorder;
  // Existing folders are given without and with a trailing backslash, and neither is made again.
  EXPECT_TRUE(PrepareInstallFolder((folder.Path() / L"Zarvo").wstring(), recorder.Maker()));
  EXPECT_TRUE(CreateFolders((folder.Path() / L"Zarvo" / L"docs").wstring(), recorder.Maker()));
  EXPECT_TRUE(recorder.Asked.empty());
  EXPECT_TRUE(CreateFolders((folder.Path() / L"Zarvo" / L"docs" / L"en").wstring(), recorder.Maker()));
  ASSERT_EQ(recorder.Asked.size(), 1u);
  EXPECT_EQ(recorder.Asked[0].Path, (folder.Path() / L"Zarvo" / L"docs" / L"en").wstring());
  // A folder that cannot be made is a failure, as before.
  Write(folder.Path() / L"file", "x");
  // A file standing where a folder is needed makes the nested folder impossible.
  EXPECT_FALSE(CreateFolders((folder.Path() / L"file" / L"sub").wstring(), recorder.Maker()));
}

TEST(NewFolders, TheSystemTakesTheAccessList) {
  // Wine accepts the descriptor but keeps none (see the notes); Windows keeps it.
  TemporaryFolder folder;
  const fs::path made = folder.Path() / L"made";
  ASSERT_TRUE(CreateFolders(made.wstring()));
  EXPECT_TRUE(fs::is_directory(made));
  // The descriptor for the installing user is built and is valid.
  std::optional<TFolderSecurity> security = TFolderSecurity::ForInstallingUser();
  ASSERT_TRUE(security.has_value());
  EXPECT_TRUE(::IsValidSecurityDescriptor(security->Attributes()->lpSecurityDescriptor));
}

// ---- links

struct LinkFacts {
  std::wstring Target, Folder, Icon;
};

LinkFacts ReadLink(const fs::path& link) {
  platform::ComPtr<IShellLinkW> shell;
  EXPECT_HRESULT_SUCCEEDED(::CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                              reinterpret_cast<void**>(shell.put())));
  platform::ComPtr<IPersistFile> file;
  EXPECT_HRESULT_SUCCEEDED(shell->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(file.put())));
  EXPECT_HRESULT_SUCCEEDED(file->Load(link.c_str(), STGM_READ));
  wchar_t target[MAX_PATH] = {}, folder[MAX_PATH] = {}, icon[MAX_PATH] = {};
  int index = -1;
  // SLGP_RAWPATH returns the stored target without expanding environment strings.
  shell->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  shell->GetWorkingDirectory(folder, MAX_PATH);
  shell->GetIconLocation(icon, MAX_PATH, &index);
  // The icon index is read but not returned.
  return {target, folder, icon};
}

class Links : public ::testing::Test {
protected:
  // COM is started once for the whole suite, for the shell link objects.
  static void SetUpTestSuite() { ::CoInitialize(nullptr); }
  static void TearDownTestSuite() { ::CoUninitialize(); }
};

TEST_F(Links, GoToBothFoldersOpenTheInstalledProgramAndShowItsIcon) {
  TemporaryFolder folder;
  // Points this test user's shell folders at folders under the test folder.
  zarvo::testing::TShellFoldersHere shell(folder.Path());
  const fs::path desktop = shell.Desktop();
  const fs::path programs = shell.Programs();
  const std::wstring installDir = (folder.Path() / L"Zarvo").wstring() + L"\\";
  // The program file must exist for a link to be made.
  Write(installDir + L"ZarvoF.exe", "MZ");
  // An older link of the same name is replaced.
  Write(desktop / L"Zarvo Lite.lnk", "stale");

  const TInstallFailures failures =
      CreateShortcut({.InstallDir = installDir, .FN = L"ZarvoF", .Cap = L"Zarvo Lite", .Desktop = true, .StartMenu = true});
  EXPECT_TRUE(failures.empty());
  for (const fs::path& link : {desktop / L"Zarvo Lite.lnk", programs / L"Zarvo Lite.lnk"}) {
    SCOPED_TRACE(link.string());
    ASSERT_TRUE(fs::exists(link));
    const LinkFacts facts = ReadLink(link);
    // Target, working folder and icon all refer to the installed program and its folder.
    EXPECT_EQ(facts.Target, installDir + L"ZarvoF.exe");
    EXPECT_EQ(facts.Folder, installDir);
    EXPECT_EQ(facts.Icon, installDir + L"ZarvoF.exe");
  }
  // The shell's own folders are elsewhere: the links followed "Shell Folders".
  for (const auto& [csidl, folder] :
       {std::pair{CSIDL_DESKTOPDIRECTORY, desktop}, std::pair{CSIDL_PROGRAMS, programs}}) {
    wchar_t own[MAX_PATH] = {};
    ASSERT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, own));
    EXPECT_NE(fs::path(own), folder);
  }
}

// A profile without the old key's value: the shell's own folder, as it answers for itself.
TEST_F(Links, AProfileWithoutTheValueGetsTheShellsOwnFolder) {
  TemporaryFolder folder;
  zarvo::testing::TShellFoldersHere shell(folder.Path());
  // Removes the programs value and keeps the desktop one.
  shell.Remove(L"Programs");
  wchar_t programs[MAX_PATH] = {}, desktop[MAX_PATH] = {};
  ASSERT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs));
  ASSERT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop));
  // Without the value, the shell's own answer is used.
  EXPECT_EQ(UserShellFolder(L"Programs"), std::wstring(programs));
  // The value still there wins over the shell's answer.
  EXPECT_EQ(UserShellFolder(L"Desktop"), shell.Desktop().wstring());
  EXPECT_NE(shell.Desktop().wstring(), std::wstring(desktop));
}

TEST_F(Links, EachFailsOnItsOwnAndIsListed) {
  TemporaryFolder folder;
  zarvo::testing::TShellFoldersHere shell(folder.Path());
  const fs::path programs = shell.Programs();
  shell.SetNumber(L"Desktop", 7);  // not text
  const std::wstring installDir = (folder.Path() / L"Zarvo").wstring() + L"\\";
  Write(installDir + L"ZarvoF.exe", "MZ");

  // The desktop link fails on its own, and the programs link is still made.
  TInstallFailures failures =
      CreateShortcut({.InstallDir = installDir, .FN = L"ZarvoF", .Cap = L"Zarvo Lite", .Desktop = true, .StartMenu = true});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Kind, TKind::Link);
  EXPECT_EQ(failures[0].Name, L"Zarvo Lite.lnk");
  EXPECT_EQ(failures[0].Reason, TFailureReason::NoShellFolder);
  // A number value gives ERROR_INVALID_DATATYPE as the failure's code.
  EXPECT_EQ(failures[0].Code, static_cast<DWORD>(ERROR_INVALID_DATATYPE));
  EXPECT_TRUE(fs::is_empty(shell.Desktop()));
  EXPECT_TRUE(fs::exists(programs / L"Zarvo Lite.lnk"));

  // No program installed: no link to nothing.
  fs::remove(installDir + L"ZarvoF.exe");
  fs::remove(programs / L"Zarvo Lite.lnk");
  // Only the programs box is ticked and the program is gone, so the result is NoProgram and no
  // link.
  failures = CreateShortcut({.InstallDir = installDir, .FN = L"ZarvoF", .Cap = L"Zarvo Lite", .Desktop = false, .StartMenu = true});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Reason, TFailureReason::NoProgram);
  EXPECT_FALSE(fs::exists(programs / L"Zarvo Lite.lnk"));

  // Neither box ticked: nothing at all.
  EXPECT_TRUE(CreateShortcut({.InstallDir = installDir, .FN = L"ZarvoF", .Cap = L"Zarvo Lite"}).empty());
}

}  // namespace
}  // namespace zarvo::install
