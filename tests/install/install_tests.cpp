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
#include "install/StagingFolder.h"
#include "platform/Handles.h"
#include "tests/payload/ArchiveBuilder.h"
#include "tests/support/WinTestSupport.h"

// While above 0, a request for more bytes than this fails as memory running out would: the run can
// then be shown an entry too large for the memory left, whatever the machine has.
std::atomic<std::size_t> AllocationLimit{0};

void* operator new(std::size_t size) {
  const std::size_t limit = AllocationLimit.load();
  if (limit != 0 && size > limit) throw std::bad_alloc();
  if (void* block = ::HeapAlloc(::GetProcessHeap(), 0, size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept {
  if (block) ::HeapFree(::GetProcessHeap(), 0, block);
}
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
  std::sort(names.begin(), names.end());
  return names;
}

// 2024-05-17 10:20:30 as the DOS date-time the payload stores.
constexpr std::uint32_t May17 = (44u << 25) | (5u << 21) | (17u << 16) | (10u << 11) | (20u << 5) | 15u;

// A payload held in memory as the window holds the real one.
struct TestPayload {
  explicit TestPayload(Bytes archive) : Archive(std::move(archive)) {
    Payload.ArchiveStream = payload::ArchiveStream(Archive);
    ReadPayloadDirectory(Payload);
    Payload.Opened = true;
  }
  Bytes Archive;
  TPayload Payload;
};

Bytes Damaged(std::string_view name, std::string_view content) {
  Bytes data = payload::testing::Compress(payload::testing::ToBytes(content));
  data[data.size() - 2] ^= 0xFF;  // the Adler-32 check no longer matches
  return ArchiveBuilder().Raw(name, static_cast<std::int32_t>(content.size()), May17,
                              static_cast<std::int32_t>(data.size()), data).Build();
}

// Content of several inflation pieces, that compresses only in part.
const std::string& LargeContent() {
  static const std::string content = [] {
    std::string text(3 * payload::StreamPieceBytes + 1000, 'z');
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < text.size(); i += 3) text[i] = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    return text;
  }();
  return content;
}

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
  const fs::path target = folder.Path() / fs::path(std::wstring(c.Path.begin(), c.Path.end()));
  if (c.Prepare) c.Prepare(target);
  const DWORD attributesBefore = ::GetFileAttributesW(target.c_str());

  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), c.Path);

  if (c.Failure) {
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Reason, *c.Failure);
    EXPECT_EQ(failure->Kind, TKind::File);
    EXPECT_EQ(failure->Name, std::wstring(c.Path.begin(), c.Path.end()));
    EXPECT_EQ(::GetFileAttributesW(target.c_str()), attributesBefore);
  } else {
    EXPECT_FALSE(failure.has_value()) << static_cast<int>(failure->Reason);
    const DWORD attributes = ::GetFileAttributesW(target.c_str());
    EXPECT_EQ(attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u);
    // Last written just now.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    ASSERT_TRUE(::GetFileAttributesExW(target.c_str(), GetFileExInfoStandard, &data));
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME t) { return (static_cast<std::uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    EXPECT_LT(ticks(now) - ticks(data.ftLastWriteTime), 600'000'000ull);
  }
  if (::GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES && !fs::is_directory(target)) {
    EXPECT_EQ(Read(target), c.ContentAfter);
  }
  // No temporary file stays behind, wherever the run stopped.
  for (const std::wstring& name : Listing(folder.Path()))
    EXPECT_EQ(name.find(L"~zarvo"), std::wstring::npos) << fs::path(name).string();
}

void Existing(const fs::path& target, DWORD attributes) {
  Write(target, "old content");
  ::SetFileAttributesW(target.c_str(), attributes);
}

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
  platform::UniqueFile held(::CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"ZarvoF.exe");
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Reason, TFailureReason::InUse);
  held.reset();
  EXPECT_EQ(Read(target), "running program");
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"ZarvoF.exe"});
}

TEST(OneFileHeldOpen, ForReadingWithSharingIsStillLeftAsItWasRatherThanHalfReplaced) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  const fs::path target = folder.Path() / L"ZarvoF.exe";
  Write(target, "open in a viewer");
  platform::UniqueFile held(::CreateFileW(target.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                          OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"ZarvoF.exe");
  held.reset();
  // Either the whole new file or the whole old one, never a mixture or an empty file.
  const std::string content = Read(target);
  EXPECT_TRUE(content == "open in a viewer" || content == "new program") << content;
  EXPECT_EQ(failure.has_value(), content == "open in a viewer");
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
  platform::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  DWORD written = 0;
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
  ASSERT_EQ(RenameOpenFile(file.get(), target.wstring(), false), 0u);
  const DWORD more = 5;
  DWORD written = 0;
  EXPECT_TRUE(::WriteFile(file.get(), " more", more, &written, nullptr));
  file.reset();
  EXPECT_EQ(Read(target), "content more");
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
  EXPECT_EQ(fs::exists(folder.Path() / L"temp"), c.Code != 0);
}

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
  EXPECT_EQ(RenameOpenFile(file.get(), folder.Dir() + c.Target, false), c.Code);
  file.reset();
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"temp"});
  EXPECT_EQ(Read(folder.Path() / L"temp"), "content");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RenameOpenFileRefused,
    ::testing::Values(RenameRefusedCase{"no folder", L"missing\\a.txt", ERROR_PATH_NOT_FOUND},
                      RenameRefusedCase{"name the Win32 layer changes", L"a.", ERROR_NOT_SUPPORTED}),
    zarvo::testing::CaseName());

// A name the rename through the handle leaves alone ends as the rename by name makes it.
TEST(OneFileNamedForTheWin32Layer, EndsUnderTheNameWindowsGivesIt) {
  TemporaryFolder folder;
  TestPayload payload(ArchiveBuilder().Entry("list", "").Entry("notes.", "notes", May17).Build());
  EXPECT_FALSE(InstallFile(payload.Payload, folder.Dir(), u"notes.").has_value());
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"notes"});
  EXPECT_EQ(Read(folder.Path() / L"notes"), "notes");
}

// ---- file stamps

struct StampCase {
  payload::TDateTime Time;
  bool Converts;
  SYSTEMTIME Expected;
};

class FileStamp : public ::testing::TestWithParam<StampCase> {};

TEST_P(FileStamp, TheFieldsAreTakenAsTheyAreAndTimesBefore1601DoNotConvert) {
  FILETIME converted{};
  EXPECT_EQ(DateTimeToFileTime(GetParam().Time, converted), GetParam().Converts);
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
  Write(root / L"top.tmp", "t");
}

TEST_P(DeletionByMask, DeletesFilesAndEmptyFoldersItMatchesAndNothingOutside) {
  const MaskCase& c = GetParam();
  TemporaryFolder outer;
  const fs::path root = outer.Path() / L"install";
  PrepareCache(root);
  Write(outer.Path() / L"outside.tmp", "o");
  const std::optional<TInstallFailure> failure = DeleteByMask(root.wstring() + L"\\", c.Mask);
  EXPECT_EQ(Listing(root), c.Left);
  EXPECT_EQ(Read(outer.Path() / L"outside.tmp"), "o");
  EXPECT_TRUE(fs::exists(root));
  ASSERT_EQ(failure.has_value(), c.Refused);
  if (c.Refused) {
    EXPECT_EQ(failure->Kind, TKind::Deletion);
    EXPECT_EQ(failure->Reason, TFailureReason::OutsideFolder);
  }
}

const std::vector<std::wstring> Everything = {
    L"cache", L"cache\\a.tmp", L"cache\\b.tmp", L"cache\\full", L"cache\\full\\x.txt", L"cache\\keep.txt",
    L"cache\\locked.tmp", L"cache\\old", L"top.tmp"};

std::vector<std::wstring> Without(std::vector<std::wstring> names, const std::vector<std::wstring>& gone) {
  std::erase_if(names, [&](const std::wstring& n) { return std::find(gone.begin(), gone.end(), n) != gone.end(); });
  return names;
}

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

TEST(Lines, AreProcessedInOrderWithProgressForEachAndFailuresListed) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"cache" / L"old.tmp", "old");
  const payload::ManifestLines lines = {
      u"ZarvoF.exe|F|#|program",
      u"",
      u"|F|#|no path",
      u"cache\\*.tmp|K|",
      u"docs\\en\\readme.txt|FK|#|K with another letter is a file line",
      u"damaged.dll|F|#|",
      u"..\\..\\evil.txt|F|#|",
      u"..\\*.*|K|",
  };
  std::vector<std::wstring> events;
  TLineObserver observer;
  observer.LineStarted = [&](int index, int count) {
    events.push_back(L"line " + std::to_wstring(index) + L"/" + std::to_wstring(count));
  };
  observer.FileStarting = [&](const std::wstring& path) { events.push_back(L"file " + path); };
  const TInstallFailures failures = ProcessLines(payload.Payload, folder.Dir(), lines, observer);

  EXPECT_EQ(events, (std::vector<std::wstring>{L"line 0/8", L"file ZarvoF.exe", L"line 1/8", L"line 2/8", L"line 3/8",
                                               L"line 4/8", L"file docs\\en\\readme.txt", L"line 5/8",
                                               L"file damaged.dll", L"line 6/8", L"file ..\\..\\evil.txt",
                                               L"line 7/8"}));
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "new program");
  EXPECT_EQ(Read(folder.Path() / L"docs" / L"en" / L"readme.txt"), "read me");
  EXPECT_FALSE(fs::exists(folder.Path() / L"cache" / L"old.tmp"));
  ASSERT_EQ(failures.size(), 3u);
  EXPECT_EQ(failures[0].Name, L"damaged.dll");
  EXPECT_EQ(failures[0].Reason, TFailureReason::DamagedEntry);
  EXPECT_EQ(failures[1].Name, L"..\\..\\evil.txt");
  EXPECT_EQ(failures[1].Reason, TFailureReason::OutsideFolder);
  EXPECT_EQ(failures[2].Kind, TKind::Deletion);
  EXPECT_EQ(failures[2].Name, L"..\\*.*");
}

// ---- an entry too large for the memory left

TEST(OneFileOutOfMemory, IsReportedAsSuchAndLeavesTheTargetAsItWas) {
  TemporaryFolder folder;
  // 512 MB claimed from enough packed bytes that the size is plausible; only the memory is short.
  const Bytes packed(600'000, 0x55);
  TestPayload payload(ArchiveBuilder().Raw("huge.bin", 512 << 20, May17, static_cast<std::int32_t>(packed.size()), packed).Build());
  Write(folder.Path() / L"huge.bin", "old content");

  AllocationLimit = 64 << 10;
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"huge.bin");
  AllocationLimit = 0;

  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->Reason, TFailureReason::OutOfMemory);
  EXPECT_EQ(Read(folder.Path() / L"huge.bin"), "old content");
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"huge.bin"});
  // With the memory there, the same bytes are what they are: damaged.
  const std::optional<TInstallFailure> again = InstallFile(payload.Payload, folder.Dir(), u"huge.bin");
  ASSERT_TRUE(again.has_value());
  EXPECT_EQ(again->Reason, TFailureReason::DamagedEntry);
}

// ---- a file a running program holds: its loaded module

// The test module copied to `path` and loaded from there, as a program loads its DLL.
class LoadedModule {
public:
  explicit LoadedModule(const fs::path& path) {
    fs::create_directories(path.parent_path());
    fs::copy_file(zarvo::testing::WindowsPath(ZARVO_TEST_MODULE), path, fs::copy_options::overwrite_existing);
    FModule = ::LoadLibraryW(path.c_str());
    EXPECT_NE(FModule, nullptr) << ::GetLastError();
  }
  ~LoadedModule() { Free(); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  void Free() {
    if (FModule) ::FreeLibrary(std::exchange(FModule, nullptr));
  }

private:
  HMODULE FModule = nullptr;
};

TestPayload ModulePayload() {
  return TestPayload(ArchiveBuilder()
                         .Entry("list", "")
                         .Entry("bin\\module.dll", "the new module", May17)
                         .Entry("readme.txt", "read me", May17)
                         .Build());
}

// The names in `folder` that are the setup's own leftovers.
std::vector<std::wstring> OwnLeftovers(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const std::wstring& name : Listing(folder))
    if (ReadLeftoverName(fs::path(name).filename().wstring()).Own) names.push_back(name);
  return names;
}

TEST(RunningProgram, ItsLoadedModuleIsMovedAsideHiddenAndTheNewOneTakesItsName) {
  TemporaryFolder folder;
  TestPayload payload = ModulePayload();
  const fs::path target = folder.Path() / L"bin" / L"module.dll";
  LoadedModule module(target);
  const std::string old = Read(target);
  // As measured: the loaded module cannot be replaced, only renamed.
  ASSERT_FALSE(::MoveFileExW((folder.Path() / L"nothing").c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING));

  std::vector<std::wstring> movedAside;
  const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"bin\\module.dll", &movedAside);

  EXPECT_FALSE(failure.has_value()) << static_cast<int>(failure->Reason);
  EXPECT_EQ(Read(target), "the new module");
  ASSERT_EQ(movedAside.size(), 1u);
  const fs::path aside = movedAside[0];
  EXPECT_EQ(aside.parent_path(), target.parent_path());
  EXPECT_EQ(ReadLeftoverName(aside.filename().wstring()).Original, L"module.dll");
  EXPECT_EQ(Read(aside), old);
  EXPECT_NE(::GetFileAttributesW(aside.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"bin", L"bin\\module.dll",
                                                                (fs::path(L"bin") / aside.filename()).wstring()}));
  // Held, it stays; once the program lets go, the next run's clean-up takes it.
  RemoveLeftovers(folder.Dir());
  EXPECT_TRUE(fs::exists(aside));
  module.Free();
  RemoveLeftovers(folder.Dir());
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"bin", L"bin\\module.dll"}));
  EXPECT_EQ(Read(target), "the new module");
}

TEST(RunningProgram, AMovedAsideFileIsRemovedAtTheEndOfTheRunWhenNoLongerHeldAndKeptWhenItIs) {
  for (const bool endsDuringTheRun : {true, false}) {
    SCOPED_TRACE(endsDuringTheRun ? "the program ends during the run" : "the program goes on running");
    TemporaryFolder folder;
    TestPayload payload = ModulePayload();
    LoadedModule module(folder.Path() / L"bin" / L"module.dll");
    TLineObserver observer;
    // The second line starts after the module was moved aside.
    observer.LineStarted = [&](int index, int) {
      if (index == 1 && endsDuringTheRun) module.Free();
    };
    const TInstallFailures failures = ProcessLines(
        payload.Payload, folder.Dir(), {u"bin\\module.dll|F|#|", u"readme.txt|F|#|"}, observer);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Read(folder.Path() / L"bin" / L"module.dll"), "the new module");
    EXPECT_EQ(Read(folder.Path() / L"readme.txt"), "read me");
    EXPECT_EQ(OwnLeftovers(folder.Path()).size(), endsDuringTheRun ? 0u : 1u);
  }
}

TEST(RunningProgram, AFileThatCannotEvenBeRenamedIsInUseAndNothingIsMoved) {
  for (const DWORD sharing : {0ul, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE)}) {
    SCOPED_TRACE(sharing);
    TemporaryFolder folder;
    TestPayload payload = ModulePayload();
    const fs::path target = folder.Path() / L"bin" / L"module.dll";
    Write(target, "held by a viewer");
    platform::UniqueFile held(::CreateFileW(target.c_str(), GENERIC_READ, sharing, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    std::vector<std::wstring> movedAside;
    const std::optional<TInstallFailure> failure = InstallFile(payload.Payload, folder.Dir(), u"bin\\module.dll", &movedAside);
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(failure->Reason, TFailureReason::InUse);
    EXPECT_TRUE(movedAside.empty());
    held.reset();
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"bin", L"bin\\module.dll"}));
    EXPECT_EQ(Read(target), "held by a viewer");
  }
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
  const TLeftoverName read = ReadLeftoverName(GetParam().Name);
  EXPECT_EQ(read.Own, GetParam().Own);
  EXPECT_EQ(read.Original, GetParam().Original);
}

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
    const std::wstring temporary = TemporaryNameBeside(target);
    const std::wstring aside = AsideNameFor(target);
    // The process's own number keeps two setups' names apart.
    const std::wstring stem = L"C:\\Zarvo\\bin\\~zarvo" + std::to_wstring(::GetCurrentProcessId()) + L"-";
    EXPECT_TRUE(temporary.starts_with(stem)) << fs::path(temporary).string();
    EXPECT_TRUE(aside.starts_with(L"C:\\Zarvo\\bin\\~zarvo")) << fs::path(aside).string();
    EXPECT_EQ(ReadLeftoverName(fs::path(temporary).filename().wstring()).Own, true);
    const TLeftoverName read = ReadLeftoverName(fs::path(aside).filename().wstring());
    EXPECT_TRUE(read.Own);
    EXPECT_EQ(read.Original, L"ZarvoF.exe");
    EXPECT_TRUE(seen.insert(temporary).second);
    EXPECT_TRUE(seen.insert(aside).second);
  }
  // A name so long that it would not fit with the prefix: moved aside without it.
  const std::wstring longName(240, L'n');
  const std::wstring aside = AsideNameFor(L"C:\\Zarvo\\" + longName);
  EXPECT_LE(fs::path(aside).filename().wstring().size(), 255u);
  const TLeftoverName read = ReadLeftoverName(fs::path(aside).filename().wstring());
  EXPECT_TRUE(read.Own);
  EXPECT_EQ(read.Original, L"");
}

TEST(Leftovers, OnlyTheSetupsOwnUnheldFilesInsideTheFolderGoAndAMovedAsideFileWithAFreeNameGoesBack) {
  TemporaryFolder outer;
  const fs::path install = outer.Path() / L"install";
  const fs::path elsewhere = outer.Path() / L"elsewhere";
  Write(install / L"~zarvo11-1.tmp", "a killed run's new content");
  Write(install / L"docs" / L"deep" / L"~zarvo11-2.tmp", "deeper");
  Write(install / L"~zarvo11-3-ZarvoF.exe.tmp", "the old program, its name taken");
  Write(install / L"ZarvoF.exe", "the new program");
  Write(install / L"bin" / L"~zarvo11-4-lite.dll.tmp", "the old module, its name free");
  ::SetFileAttributesW((install / L"bin" / L"~zarvo11-4-lite.dll.tmp").c_str(), FILE_ATTRIBUTE_HIDDEN);
  Write(install / L"~zarvo12-1.tmp", "another setup writes this");
  Write(install / L"~zarvo12-2.tmp", "another setup is about to rename this");
  Write(install / L"~zarvo notes.tmp", "the user's");
  Write(install / L"~zarvo13-1.tmp.txt", "the user's");
  // A folder of the setup's form that holds a user's file: the file is not the setup's, so both stay.
  Write(install / L"~zarvo14-1.tmp" / L"notes.txt", "the user's");
  Write(elsewhere / L"~zarvo15-1.tmp", "outside, behind a folder link");
  Write(elsewhere / L"~zarvo16-1.tmp" / L"~zarvo16-2.tmp", "a staging folder behind a folder link");
  fs::create_directories(elsewhere / L"~zarvo17-1.tmp");
  zarvo::testing::TFolderLink link(install / L"linked", elsewhere);
  ASSERT_TRUE(link.Made());
  // As another running setup holds its files: one without sharing, one as this run's writer does.
  platform::UniqueFile writing(::CreateFileW((install / L"~zarvo12-1.tmp").c_str(), GENERIC_WRITE, 0, nullptr,
                                             OPEN_EXISTING, 0, nullptr));
  platform::UniqueFile renaming(::CreateFileW((install / L"~zarvo12-2.tmp").c_str(), GENERIC_WRITE, FILE_SHARE_DELETE,
                                              nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writing && renaming);

  RemoveLeftovers(install.wstring() + L"\\");
  writing.reset();
  renaming.reset();

  EXPECT_EQ(Listing(install), (std::vector<std::wstring>{L"ZarvoF.exe", L"bin", L"bin\\lite.dll", L"docs",
                                                          L"docs\\deep", L"linked", L"linked\\~zarvo15-1.tmp",
                                                          L"linked\\~zarvo16-1.tmp", L"linked\\~zarvo16-1.tmp\\~zarvo16-2.tmp",
                                                          L"linked\\~zarvo17-1.tmp",
                                                          L"~zarvo notes.tmp", L"~zarvo12-1.tmp", L"~zarvo12-2.tmp",
                                                          L"~zarvo13-1.tmp.txt", L"~zarvo14-1.tmp",
                                                          L"~zarvo14-1.tmp\\notes.txt"}));
  EXPECT_EQ(Read(install / L"bin" / L"lite.dll"), "the old module, its name free");
  EXPECT_EQ(::GetFileAttributesW((install / L"bin" / L"lite.dll").c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(Read(install / L"ZarvoF.exe"), "the new program");
  EXPECT_EQ(Read(elsewhere / L"~zarvo15-1.tmp"), "outside, behind a folder link");
}

// The system's calls, except that the entries named in `Links` are shown as links, as Windows
// shows a file link; what is done to them is recorded instead of done (under Wine the system's
// call would reach the file a host link points to).
class LinkShowingFileSystem : public TFileSystem {
public:
  std::set<std::wstring> Links;  // full paths
  mutable std::vector<std::wstring> Searched, RemovedLinks;

  std::vector<TEntry> Find(const std::wstring& pattern) const override {
    Searched.push_back(pattern);
    std::vector<TEntry> entries = TFileSystem::Find(pattern);
    const std::wstring folder = pattern.substr(0, pattern.find_last_of(L'\\') + 1);
    for (TEntry& entry : entries)
      if (Links.count(folder + entry.Name)) entry.Attributes |= FILE_ATTRIBUTE_REPARSE_POINT;
    return entries;
  }
  DWORD Attributes(const std::wstring& path) const override {
    const DWORD attributes = TFileSystem::Attributes(path);
    return Links.count(path) ? attributes | FILE_ATTRIBUTE_REPARSE_POINT : attributes;
  }
  bool RemoveFile(const std::wstring& path) const override {
    return RecordedAsLink(path) || TFileSystem::RemoveFile(path);
  }
  bool RemoveUnheld(const std::wstring& path) const override {
    return RecordedAsLink(path) || TFileSystem::RemoveUnheld(path);
  }
  bool RemoveFolder(const std::wstring& path) const override {
    return RecordedAsLink(path) || TFileSystem::RemoveFolder(path);
  }

private:
  bool RecordedAsLink(const std::wstring& path) const {
    if (!Links.count(path)) return false;
    RemovedLinks.push_back(path);
    return true;
  }
};

TEST(Leftovers, AFileLinkOfTheSetupsFormIsRemovedAsALinkAndAFolderLinkIsNotSearched) {
  TemporaryFolder folder;
  const std::wstring dir = folder.Dir();
  Write(folder.Path() / L"~zarvo21-1.tmp", "stands for a file link");
  fs::create_directories(folder.Path() / L"linked");
  Write(folder.Path() / L"linked" / L"~zarvo21-2.tmp", "stands for a file behind a folder link");
  LinkShowingFileSystem files;
  files.Links = {dir + L"~zarvo21-1.tmp", dir + L"linked"};

  RemoveLeftovers(dir, files);

  EXPECT_EQ(files.RemovedLinks, std::vector<std::wstring>{dir + L"~zarvo21-1.tmp"});
  EXPECT_EQ(files.Searched, std::vector<std::wstring>{dir + L"*"});
  EXPECT_TRUE(fs::exists(folder.Path() / L"linked" / L"~zarvo21-2.tmp"));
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
    link_.emplace(Install() / L"linked", Elsewhere());
    ASSERT_TRUE(link_->Made());
  }
  void TearDown() override { link_.reset(); }

  fs::path Install() const { return outer_.Path() / L"install"; }
  fs::path Elsewhere() const { return outer_.Path() / L"elsewhere"; }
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

  EXPECT_EQ(ElsewhereNow(), outsideBefore);
  EXPECT_EQ(Read(Elsewhere() / L"a.tmp"), "outside a");
  // The link itself stays too: it is the user's arrangement.
  EXPECT_NE(::GetFileAttributesW((Install() / L"linked").c_str()) & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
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

INSTANTIATE_TEST_SUITE_P(
    Cases, MaskOverAFolderLink,
    ::testing::Values(LinkMaskCase{"in the linked folder", u"linked\\*.tmp", {}, true},
                      LinkMaskCase{"everything in it", u"linked\\*", {}, true},
                      LinkMaskCase{"deeper through it", u"linked\\empty\\*", {}, true},
                      LinkMaskCase{"the link by name", u"linked", {}, false},
                      LinkMaskCase{"top level all", u"*", {L"top.tmp"}, false},
                      LinkMaskCase{"a real folder beside it", u"cache\\*.tmp", {L"cache\\a.tmp"}, false}),
    zarvo::testing::CaseName());

TEST_F(MasksAndLinks, AFileLinkIsRemovedAsALinkAndTheObsoleteFilesBesideItGo) {
  Write(Install() / L"bin" / L"old.dll", "stands for a link to a file elsewhere");
  Write(Install() / L"bin" / L"older.dll", "obsolete");
  Write(Install() / L"bin" / L"keep.txt", "kept");
  LinkShowingFileSystem files;
  files.Links = {InstallDir() + L"bin\\old.dll"};
  EXPECT_FALSE(DeleteByMask(InstallDir(), u"bin\\*.dll", files).has_value());
  EXPECT_EQ(files.RemovedLinks, std::vector<std::wstring>{InstallDir() + L"bin\\old.dll"});
  EXPECT_FALSE(fs::exists(Install() / L"bin" / L"older.dll"));
  EXPECT_EQ(Read(Install() / L"bin" / L"keep.txt"), "kept");
}

TEST_F(MasksAndLinks, TheLineWalkListsAMaskBehindALinkAndDeletesTheRest) {
  TestPayload payload = Sample();
  const TInstallFailures failures =
      ProcessLines(payload.Payload, InstallDir(), {u"linked\\*.tmp|K|", u"cache\\*.tmp|K|", u"*.tmp|K|"});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Name, L"linked\\*.tmp");
  EXPECT_EQ(failures[0].Reason, TFailureReason::LinkedFolder);
  EXPECT_FALSE(fs::exists(Install() / L"cache" / L"a.tmp"));
  EXPECT_FALSE(fs::exists(Install() / L"top.tmp"));
  EXPECT_EQ(ElsewhereNow(), (std::vector<std::wstring>{L"a.tmp", L"b.tmp", L"empty"}));
}

// ---- the staging folder

// The staging folders at the root of `folder`: folders of the setup's temporary form.
std::vector<fs::path> StagingFolders(const fs::path& folder) {
  std::vector<fs::path> found;
  for (const auto& entry : fs::directory_iterator(folder)) {
    const TLeftoverName name = ReadLeftoverName(entry.path().filename().wstring());
    if (entry.is_directory() && name.Own && name.Original.empty()) found.push_back(entry.path());
  }
  return found;
}

// The system's calls, counting how often each path's attributes are asked for.
class CountingFileSystem : public TFileSystem {
public:
  mutable std::map<std::wstring, int> Asked;
  DWORD Attributes(const std::wstring& path) const override {
    ++Asked[path];
    return TFileSystem::Attributes(path);
  }
};

TEST(StagingFolder, TheRunWritesThroughOneHiddenFolderAtTheRootAndRemovesItAtTheEnd) {
  TemporaryFolder folder;
  TestPayload payload = Sample();
  Write(folder.Path() / L"ZarvoF.exe", "old program");
  Write(folder.Path() / L"docs" / L"keep.txt", "kept");
  // The last line writes its file again, over the one there.
  const payload::ManifestLines lines = {u"ZarvoF.exe|F|#|", u"docs\\en\\readme.txt|F|#|", u"large.bin|F|#|",
                                        u"docs\\en\\readme.txt|F|#|"};
  // The install folder's staging folders as each file starts.
  std::vector<std::vector<fs::path>> seen;
  TLineObserver observer;
  observer.FileStarting = [&](const std::wstring&) {
    seen.push_back(StagingFolders(folder.Path()));
    for (const fs::path& staging : seen.back()) {
      EXPECT_NE(::GetFileAttributesW(staging.c_str()) & FILE_ATTRIBUTE_HIDDEN, 0u) << staging;
      // Each file has left it by the time the next starts.
      EXPECT_TRUE(fs::is_empty(staging)) << staging;
    }
  };
  CountingFileSystem files;
  const TInstallFailures failures = ProcessLines(payload.Payload, folder.Dir(), lines, observer, files);

  EXPECT_TRUE(failures.empty());
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_TRUE(seen[0].empty()) << "it comes with the first file";
  ASSERT_EQ(seen[1].size(), 1u);
  EXPECT_EQ(seen[2], seen[1]);
  EXPECT_EQ(seen[3], seen[1]);
  EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"ZarvoF.exe", L"docs", L"docs\\en",
                                                                L"docs\\en\\readme.txt", L"docs\\keep.txt",
                                                                L"large.bin"}));
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "new program");
  EXPECT_EQ(Read(folder.Path() / L"docs" / L"en" / L"readme.txt"), "read me");
  EXPECT_EQ(Read(folder.Path() / L"large.bin"), LargeContent());
  // Whether a folder is a link is asked once a run, for each folder below the install folder.
  EXPECT_EQ(files.Asked, (std::map<std::wstring, int>{{folder.Dir() + L"docs", 1}, {folder.Dir() + L"docs\\en", 1}}));
}

struct VanishCase {
  const char* Case;
  std::u16string Between;  // the line between the first file and the others
  // Done to the staging folder between the first file and the others.
  std::function<void(const std::wstring& installDir, const fs::path& staging)> Meanwhile;
  bool NameTaken;  // its name is then a file's, which stays
};

class StagingFolderGone : public ::testing::TestWithParam<VanishCase> {};

TEST_P(StagingFolderGone, MidRunIsMadeAgainAndNoFileFails) {
  const VanishCase& c = GetParam();
  TemporaryFolder folder;
  TestPayload payload = Sample();
  const payload::ManifestLines lines = {u"docs\\en\\readme.txt|F|#|", c.Between, u"ZarvoF.exe|F|#|",
                                        u"large.bin|F|#|"};
  // The staging folders as the second line starts, and as each file starts.
  std::vector<fs::path> before;
  std::vector<std::vector<fs::path>> seen;
  TLineObserver observer;
  observer.LineStarted = [&](int index, int) {
    if (index != 1) return;
    before = StagingFolders(folder.Path());
    if (c.Meanwhile && before.size() == 1) c.Meanwhile(folder.Dir(), before[0]);
  };
  observer.FileStarting = [&](const std::wstring&) { seen.push_back(StagingFolders(folder.Path())); };
  const TInstallFailures failures = ProcessLines(payload.Payload, folder.Dir(), lines, observer);

  EXPECT_TRUE(failures.empty());
  ASSERT_EQ(before.size(), 1u);
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_TRUE(seen[1].empty()) << "gone when the second file starts";
  EXPECT_EQ(seen[2].size(), 1u) << "made again for it";
  EXPECT_EQ(Read(folder.Path() / L"docs" / L"en" / L"readme.txt"), "read me");
  EXPECT_EQ(Read(folder.Path() / L"ZarvoF.exe"), "new program");
  EXPECT_EQ(Read(folder.Path() / L"large.bin"), LargeContent());
  std::vector<std::wstring> expected = {L"ZarvoF.exe", L"docs", L"docs\\en", L"docs\\en\\readme.txt", L"large.bin"};
  if (c.NameTaken) expected.push_back(before[0].filename().wstring());
  EXPECT_EQ(Listing(folder.Path()), expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StagingFolderGone,
    ::testing::Values(
        VanishCase{"a mask of everything at the root", u"*|K|", nullptr, false},
        VanishCase{"a mask of the setups own form", u"~zarvo*.tmp|K|", nullptr, false},
        VanishCase{"another setups clean up", u"",
                   [](const std::wstring& installDir, const fs::path&) { RemoveLeftovers(installDir); }, false},
        VanishCase{"removed and its name taken by a file", u"",
                   [](const std::wstring&, const fs::path& staging) {
                     ASSERT_TRUE(::RemoveDirectoryW(staging.c_str()));
                     Write(staging, "someone's file");
                   },
                   true}),
    zarvo::testing::CaseName());

// Where the temporary file of each target goes, with install\linked a link to elsewhere.
struct PlaceCase {
  const char* Case;
  std::wstring Target;       // below the install folder
  std::wstring OtherVolume;  // a target whose rename from the staging folder crossed volumes first
  bool Staged;               // else beside the target
};

class StagingFolderPlace : public MasksAndLinks, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(StagingFolderPlace, IsTheStagingFolderUnlessTheTargetsFolderMayBeOnAnotherVolume) {
  const PlaceCase& c = GetParam();
  std::wstring stagingPath;
  {
    TStagingFolder staging(InstallDir());
    if (!c.OtherVolume.empty()) staging.WriteBesideIn(InstallDir() + c.OtherVolume);
    const std::wstring target = InstallDir() + c.Target;
    const std::wstring temporary = staging.TemporaryFor(target);
    const std::wstring name = fs::path(temporary).filename().wstring();
    EXPECT_TRUE(ReadLeftoverName(name).Own) << fs::path(temporary).string();
    EXPECT_TRUE(ReadLeftoverName(name).Original.empty());
    EXPECT_EQ(staging.Holds(temporary), c.Staged);
    if (c.Staged) {
      stagingPath = staging.Path();
      EXPECT_EQ(temporary, stagingPath + name);
      EXPECT_EQ(fs::path(stagingPath).parent_path().parent_path(), Install());
      EXPECT_EQ(StagingFolders(Install()), std::vector<fs::path>{fs::path(stagingPath).parent_path()});
    } else {
      EXPECT_EQ(temporary, target.substr(0, target.find_last_of(L'\\') + 1) + name);
      // None is made for a run that has nothing to put in it.
      EXPECT_EQ(StagingFolders(Install()), std::vector<fs::path>{});
    }
  }
  EXPECT_EQ(StagingFolders(Install()), std::vector<fs::path>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StagingFolderPlace,
    ::testing::Values(PlaceCase{"at the root", L"ZarvoF.exe", L"", true},
                      PlaceCase{"in a folder", L"cache\\a.tmp", L"", true},
                      PlaceCase{"in folders not made yet", L"docs\\en\\readme.txt", L"", true},
                      PlaceCase{"in a linked folder", L"linked\\a.tmp", L"", false},
                      PlaceCase{"below a linked folder", L"linked\\empty\\new\\x.txt", L"", false},
                      PlaceCase{"in a folder found on another volume", L"cache\\b.tmp", L"cache\\a.tmp", false},
                      PlaceCase{"beside a folder found on another volume", L"docs\\x.txt", L"cache\\a.tmp", true}),
    zarvo::testing::CaseName());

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

TEST_F(MasksAndLinks, FilesGoThroughAFolderLinkWrittenBesideTheirTargets) {
  TestPayload payload = LinkedPayload();
  const TInstallFailures failures = ProcessLines(payload.Payload, InstallDir(), LinkedLines);
  EXPECT_TRUE(failures.empty());
  EXPECT_EQ(Read(Elsewhere() / L"readme.txt"), "read me");
  EXPECT_EQ(Read(Elsewhere() / L"new" / L"large.bin"), LargeContent());
  EXPECT_EQ(Read(Install() / L"top.txt"), "top");
  EXPECT_EQ(ElsewhereNow(), (std::vector<std::wstring>{L"a.tmp", L"b.tmp", L"empty", L"new", L"new\\large.bin",
                                                       L"readme.txt"}));
  EXPECT_EQ(OwnLeftovers(Install()), std::vector<std::wstring>{});
}

// The system's calls, except that the paths in `Hidden` show no link: a folder on another volume
// that a rename cannot reach, as a mount point that is no link would be.
class LinkHidingFileSystem : public TFileSystem {
public:
  std::set<std::wstring> Hidden;
  DWORD Attributes(const std::wstring& path) const override {
    const DWORD attributes = TFileSystem::Attributes(path);
    return Hidden.count(path) ? attributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_REPARSE_POINT) : attributes;
  }
};

TEST(StagingFolder, AFolderOnAnotherVolumeThatShowsNoLinkGetsItsFilesWrittenBesideThem) {
  TemporaryFolder folder;
  // The host's memory file system, another volume than the prefix's.
  const fs::path volume = L"Z:\\dev\\shm\\zarvo-install-tests-" + std::to_wstring(::GetCurrentProcessId());
  fs::create_directories(volume);
  struct Removed {
    fs::path Path;
    ~Removed() {
      std::error_code ignored;
      fs::remove_all(Path, ignored);
    }
  } removed{volume};
  Write(folder.Path() / L"probe", "p");
  ASSERT_FALSE(::MoveFileExW((folder.Path() / L"probe").c_str(), (volume / L"probe").c_str(), 0));
  ASSERT_EQ(::GetLastError(), static_cast<DWORD>(ERROR_NOT_SAME_DEVICE)) << "the test needs another volume here";
  fs::remove(folder.Path() / L"probe");
  {
    zarvo::testing::TFolderLink link(folder.Path() / L"linked", volume);
    ASSERT_TRUE(link.Made());
    LinkHidingFileSystem files;
    files.Hidden = {folder.Dir() + L"linked"};
    TestPayload payload = LinkedPayload();

    const TInstallFailures failures = ProcessLines(payload.Payload, folder.Dir(), LinkedLines, {}, files);

    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(Read(volume / L"readme.txt"), "read me");
    EXPECT_EQ(Read(volume / L"new" / L"large.bin"), LargeContent());
    EXPECT_EQ(Read(folder.Path() / L"top.txt"), "top");
    EXPECT_EQ(Listing(volume), (std::vector<std::wstring>{L"new", L"new\\large.bin", L"readme.txt"}));
    // Nothing of the setup's left on either volume.
    EXPECT_EQ(Listing(folder.Path()), (std::vector<std::wstring>{L"linked", L"linked\\new", L"linked\\new\\large.bin",
                                                                  L"linked\\readme.txt", L"top.txt"}));
  }
}

// What a killed run's staging folder leaves to the next run's clean-up.
struct StaleStagingCase {
  const char* Case;
  std::vector<std::wstring> Files;    // written, below the install folder
  std::vector<std::wstring> Folders;  // made empty
  std::optional<DWORD> HeldSharing;   // the first file is held open, sharing this, during the clean-up
  std::vector<std::wstring> Left;
};

class StaleStagingFolder : public ::testing::TestWithParam<StaleStagingCase> {};

TEST_P(StaleStagingFolder, IsEmptiedOfTheSetupsUnheldFilesAndRemovedWhenEmpty) {
  const StaleStagingCase& c = GetParam();
  TemporaryFolder folder;
  for (const std::wstring& file : c.Files) Write(folder.Path() / file, "a killed run's content");
  for (const std::wstring& made : c.Folders) fs::create_directories(folder.Path() / made);
  platform::UniqueFile held;
  if (c.HeldSharing) {
    held.reset(::CreateFileW((folder.Path() / c.Files.at(0)).c_str(), GENERIC_WRITE, *c.HeldSharing, nullptr,
                             OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
  }
  RemoveLeftovers(folder.Dir());
  held.reset();
  EXPECT_EQ(Listing(folder.Path()), c.Left);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StaleStagingFolder,
    ::testing::Values(
        StaleStagingCase{"with its temporary file", {L"~zarvo31-1.tmp\\~zarvo31-2.tmp"}, {}, std::nullopt, {}},
        StaleStagingCase{"with several", {L"~zarvo31-1.tmp\\~zarvo31-2.tmp", L"~zarvo31-1.tmp\\~ZARVO31-3.TMP"}, {},
                         std::nullopt, {}},
        StaleStagingCase{"empty", {}, {L"~zarvo31-1.tmp"}, std::nullopt, {}},
        StaleStagingCase{"deeper in the folder", {L"docs\\~zarvo31-1.tmp\\~zarvo31-2.tmp"}, {}, std::nullopt, {L"docs"}},
        StaleStagingCase{"a running setups, its file held as the run holds it",
                         {L"~zarvo31-1.tmp\\~zarvo31-2.tmp"}, {}, static_cast<DWORD>(FILE_SHARE_DELETE),
                         {L"~zarvo31-1.tmp", L"~zarvo31-1.tmp\\~zarvo31-2.tmp"}},
        StaleStagingCase{"a running setups, its file held without sharing", {L"~zarvo31-1.tmp\\~zarvo31-2.tmp"}, {},
                         0ul, {L"~zarvo31-1.tmp", L"~zarvo31-1.tmp\\~zarvo31-2.tmp"}},
        StaleStagingCase{"holding a file not the setups", {L"~zarvo31-1.tmp\\notes.txt", L"~zarvo31-1.tmp\\~zarvo31-2.tmp"},
                         {}, std::nullopt, {L"~zarvo31-1.tmp", L"~zarvo31-1.tmp\\notes.txt"}},
        StaleStagingCase{"folders of other names", {}, {L"~zarvo31-1-docs.tmp", L"zarvo31-1.tmp", L"~zarvo31.tmp"},
                         std::nullopt, {L"zarvo31-1.tmp", L"~zarvo31-1-docs.tmp", L"~zarvo31.tmp"}}),
    zarvo::testing::CaseName());

// ---- the access list of a folder the setup makes

struct AccessEntry {
  std::wstring Sid;
  DWORD Mask;
  BYTE Flags;
  bool operator==(const AccessEntry&) const = default;
};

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
  if (!::ConvertSidToStringSidW(sid, &text)) return L"?";
  const platform::UniqueLocalMemory owner(text);
  return text;
}

std::wstring ThisUser() {
  platform::UniqueKernelObject token;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put()));
  std::vector<BYTE> buffer(256);
  DWORD size = 0;
  EXPECT_TRUE(::GetTokenInformation(token.get(), TokenUser, buffer.data(), static_cast<DWORD>(buffer.size()), &size));
  return SidText(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid);
}

// Reads the descriptor the setup hands to CreateDirectoryW, then makes the folder without it.
struct FolderRecorder {
  std::vector<AskedFolder> Asked;

  TMakeFolder Maker() {
    return [this](const std::wstring& path, SECURITY_ATTRIBUTES* security) {
      AskedFolder asked{path, false, {}};
      EXPECT_NE(security, nullptr);
      if (security) {
        EXPECT_EQ(security->nLength, sizeof(SECURITY_ATTRIBUTES));
        EXPECT_FALSE(security->bInheritHandle);
        SECURITY_DESCRIPTOR_CONTROL control = 0;
        DWORD revision = 0;
        EXPECT_TRUE(::GetSecurityDescriptorControl(security->lpSecurityDescriptor, &control, &revision));
        asked.Protected = (control & SE_DACL_PROTECTED) != 0;
        BOOL present = FALSE, defaulted = FALSE;
        PACL list = nullptr;
        EXPECT_TRUE(::GetSecurityDescriptorDacl(security->lpSecurityDescriptor, &present, &list, &defaulted));
        EXPECT_TRUE(present && list);
        for (DWORD i = 0; list && i < list->AceCount; ++i) {
          void* ace = nullptr;
          ::GetAce(list, i, &ace);
          const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
          EXPECT_EQ(allowed->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
          asked.Entries.push_back({SidText(const_cast<DWORD*>(&allowed->SidStart)), allowed->Mask, allowed->Header.AceFlags});
        }
      }
      Asked.push_back(asked);
      return ::CreateDirectoryW(path.c_str(), nullptr) != FALSE;
    };
  }
};

TEST(NewFolders, GetAnAccessListOfTheirOwnThatOnlyTheUserAdministratorsAndSystemMayChange) {
  TemporaryFolder folder;
  const fs::path deep = folder.Path() / L"one" / L"two" / L"Zarvo";
  FolderRecorder recorder;
  ASSERT_TRUE(PrepareInstallFolder(deep.wstring() + L"\\", recorder.Maker()));
  EXPECT_TRUE(fs::is_directory(deep));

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
  EXPECT_TRUE(PrepareInstallFolder((folder.Path() / L"Zarvo").wstring(), recorder.Maker()));
  EXPECT_TRUE(CreateFolders((folder.Path() / L"Zarvo" / L"docs").wstring(), recorder.Maker()));
  EXPECT_TRUE(recorder.Asked.empty());
  EXPECT_TRUE(CreateFolders((folder.Path() / L"Zarvo" / L"docs" / L"en").wstring(), recorder.Maker()));
  ASSERT_EQ(recorder.Asked.size(), 1u);
  EXPECT_EQ(recorder.Asked[0].Path, (folder.Path() / L"Zarvo" / L"docs" / L"en").wstring());
  // A folder that cannot be made is a failure, as before.
  Write(folder.Path() / L"file", "x");
  EXPECT_FALSE(CreateFolders((folder.Path() / L"file" / L"sub").wstring(), recorder.Maker()));
}

TEST(NewFolders, TheSystemTakesTheAccessList) {
  // Wine accepts the descriptor but keeps none (see the notes); Windows keeps it.
  TemporaryFolder folder;
  const fs::path made = folder.Path() / L"made";
  ASSERT_TRUE(CreateFolders(made.wstring()));
  EXPECT_TRUE(fs::is_directory(made));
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
  shell->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
  shell->GetWorkingDirectory(folder, MAX_PATH);
  shell->GetIconLocation(icon, MAX_PATH, &index);
  return {target, folder, icon};
}

class Links : public ::testing::Test {
protected:
  static void SetUpTestSuite() { ::CoInitialize(nullptr); }
  static void TearDownTestSuite() { ::CoUninitialize(); }
};

TEST_F(Links, GoToBothFoldersOpenTheInstalledProgramAndShowItsIcon) {
  TemporaryFolder folder;
  zarvo::testing::TShellFoldersHere shell(folder.Path());
  const fs::path desktop = shell.Desktop();
  const fs::path programs = shell.Programs();
  const std::wstring installDir = (folder.Path() / L"Zarvo").wstring() + L"\\";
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
  shell.Remove(L"Programs");
  wchar_t programs[MAX_PATH] = {}, desktop[MAX_PATH] = {};
  ASSERT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_PROGRAMS, nullptr, SHGFP_TYPE_CURRENT, programs));
  ASSERT_HRESULT_SUCCEEDED(::SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, SHGFP_TYPE_CURRENT, desktop));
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

  TInstallFailures failures =
      CreateShortcut({.InstallDir = installDir, .FN = L"ZarvoF", .Cap = L"Zarvo Lite", .Desktop = true, .StartMenu = true});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Kind, TKind::Link);
  EXPECT_EQ(failures[0].Name, L"Zarvo Lite.lnk");
  EXPECT_EQ(failures[0].Reason, TFailureReason::NoShellFolder);
  EXPECT_EQ(failures[0].Code, static_cast<DWORD>(ERROR_INVALID_DATATYPE));
  EXPECT_TRUE(fs::is_empty(shell.Desktop()));
  EXPECT_TRUE(fs::exists(programs / L"Zarvo Lite.lnk"));

  // No program installed: no link to nothing.
  fs::remove(installDir + L"ZarvoF.exe");
  fs::remove(programs / L"Zarvo Lite.lnk");
  failures = CreateShortcut({.InstallDir = installDir, .FN = L"ZarvoF", .Cap = L"Zarvo Lite", .Desktop = false, .StartMenu = true});
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0].Reason, TFailureReason::NoProgram);
  EXPECT_FALSE(fs::exists(programs / L"Zarvo Lite.lnk"));

  // Neither box ticked: nothing at all.
  EXPECT_TRUE(CreateShortcut({.InstallDir = installDir, .FN = L"ZarvoF", .Cap = L"Zarvo Lite"}).empty());
}

}  // namespace
}  // namespace zarvo::install
