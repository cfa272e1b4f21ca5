// What only Windows does for the payload: the locale-aware lookup and the Win32 probe on real
// files.
#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <string>

#include "install/LocaleNameComparer.h"
#include "install/Payload.h"
#include "install/Win32FileProbe.h"
#include "payload/Archive.h"
#include "platform/Handles.h"
#include "platform/Text.h"
#include "tests/payload/ArchiveBuilder.h"
#include "tests/support/WinTestSupport.h"

namespace zarvo::install {
namespace {

using payload::DateTimeFields;
using payload::EncodeDateTime;
using payload::FileStampAndSize;
using payload::GetFileStampAndSize;
using payload::testing::ArchiveBuilder;
using payload::testing::Bytes;
using platform::FromWide;

// One pair of names and whether the locale comparison must call them equal.
struct NamePair {
  std::u16string left;
  std::u16string right;
  bool equal;
};

class LocaleNameComparerTest : public ::testing::TestWithParam<NamePair> {};

// Each pair is checked in both orders, so the comparison must give the same answer either way.
TEST_P(LocaleNameComparerTest, ComparesWholeNamesIgnoringCaseUnderTheUserLocale) {
  const NamePair& c = GetParam();
  const LocaleNameComparer comparer;
  EXPECT_EQ(comparer.Equal(c.left, c.right), c.equal);
  EXPECT_EQ(comparer.Equal(c.right, c.left), c.equal);
}

// Case differences in Cyrillic, accented Latin, Nordic letters and Greek compare equal; Ё against
// Е, Latin A against Cyrillic А and a different separator do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, LocaleNameComparerTest,
    ::testing::Values(NamePair{u"ПРИВЕТ.TXT", u"привет.txt", true},
                      NamePair{u"Ёлка\\Файл.ini", u"ёЛКА\\фАЙЛ.INI", true},
                      NamePair{u"ÉCOLE.TXT", u"école.txt", true},
                      NamePair{u"ÆRØ\\ÅÄÖ", u"æRø\\åäö", true},
                      NamePair{u"ΑΒΓ", u"αβγ", true},
                      NamePair{u"école", u"ecole", false},  // accents still count
                      NamePair{u"Ёлка", u"Елка", false},
                      NamePair{u"A", u"А", false},  // Latin and Cyrillic
                      NamePair{u"list", u"lis", false},
                      NamePair{u"list", u"list ", false},
                      NamePair{u"docs\\a.txt", u"docs/a.txt", false},
                      NamePair{u"", u"", true},
                      NamePair{u"a", u"", false}));

// Two entries differ only in case; the lookup must give the earlier one, items[1], and the
// extraction its content "first" rather than "second!".
TEST(LocaleLookupTest, FindsTheFirstEntryWhoseNameDiffersOnlyInCase) {
  const Bytes archive = ArchiveBuilder()
                            .Entry("list", "x")
                            .Entry("Папка\\Файл.txt", "first")
                            .Entry("ПАПКА\\ФАЙЛ.TXT", "second!")
                            .Entry("Café.txt", "c")
                            .Build();
  payload::ArchiveStream stream(archive);
  payload::ArchiveNames names;
  payload::ArchiveItemList items;
  payload::LoadArchiveIndex(stream, names, items);
  const LocaleNameComparer comparer;

  EXPECT_EQ(payload::FindArchiveItem(names, items, comparer, u"папка\\файл.txt").Item, items[1]);
  EXPECT_TRUE(payload::FindArchiveItem(names, items, comparer, u"CAFÉ.TXT").Found);
  // An accent counts and a missing extension is no match, so neither query finds an entry.
  EXPECT_FALSE(payload::FindArchiveItem(names, items, comparer, u"Cafe.txt").Found);
  EXPECT_FALSE(payload::FindArchiveItem(names, items, comparer, u"Папка\\Файл").Found);

  payload::MemoryOutputStream destination;
  // Extraction looks the name up with the given comparer and writes that record's bytes into
  // destination.
  payload::ExtractArchiveItem(stream, names, items, comparer, u"пАПКА\\фАЙЛ.tXT", destination);
  EXPECT_EQ(destination.Bytes(), payload::testing::ToBytes("first"));
}

// Names the user's locale treats in hard ways: other scripts, letters whose cases are not one to
// one, combining marks against precomposed letters, characters the comparison ignores, widths
// and kana, the empty name, an embedded NUL, and names whose sort keys are long.
std::vector<std::u16string> HardNames() {
  // Each group holds names a locale may or may not treat as equal, so the key test below meets
  // pairs on both sides of the comparison.
  std::vector<std::u16string> names = {
      u"Привет\\Мир.txt", u"ПРИВЕТ\\МИР.TXT", u"привет\\мир.txt", u"Ёлка", u"ЁЛКА", u"Елка", u"ёлка",
      u"ΟΔΟΣ", u"οδος", u"οδοσ", u"ΟΔΟς", u"ΣΑΣ", u"σας",
      u"straße", u"STRASSE", u"strasse", u"STRAẞE", u"Straße",
      u"file", u"FILE", u"fİle", u"fıle", u"FİLE", u"fIle", u"ﬁle",
      u"café", u"cafe\u0301", u"CAFÉ", u"CAFE\u0301", u"cafe", u"Ca\u0301fe",
      u"co\u00ADop", u"coop", u"co-op", u"co\u2010op", u"a\u200Bb", u"ab", u"a'b", u"a\u2019b",
      u"ＡＢＣ.txt", u"abc.txt", u"ＡＢＣ.TXT", u"ｱｲｳ", u"アイウ", u"あいう",
      u"Å", u"A\u030A", u"\u212B", u"æ", u"ae", u"Ω", u"\u2126",
      u"", u"\u00AD", u"list", u"LIST", u"list ", u"lis",
      u"docs\\a.txt", u"docs/a.txt", u"DOCS\\A.TXT",
      std::u16string(u"a\0b", 3), u"\U0001F600.txt", u"\U0001F600.TXT",
  };
  // Each of these expands to many sort weights: its key outgrows a first guess at its size.
  names.push_back(std::u16string(60, u'\uFDFA'));
  names.push_back(std::u16string(120, u'ß'));
  names.push_back(std::u16string(250, u'S'));
  return names;
}

// The name mapped as the locale maps it (upper case, lower case, full or half width).
std::u16string Mapped(const std::u16string& name, DWORD flags) {
  // An empty name is returned unchanged, without calling LCMapStringW.
  if (name.empty()) return name;
  // Four units per input unit plus eight leave room for mappings that lengthen the text; the
  // result is cut to the length LCMapStringW reports, and a failure, which reports 0, leaves it
  // empty.
  std::wstring out(name.size() * 4 + 8, L'\0');
  const int length = LCMapStringW(LOCALE_USER_DEFAULT, flags, reinterpret_cast<const wchar_t*>(name.data()),
                                  static_cast<int>(name.size()), out.data(), static_cast<int>(out.size()));
  out.resize(static_cast<std::size_t>(std::max(length, 0)));
  return FromWide(out);
}

struct LocaleCase {
  const char* Name;
  LCID Locale;
};

class LocaleNameKeyTest : public ::testing::TestWithParam<LocaleCase> {};

TEST_P(LocaleNameKeyTest, TwoNamesHaveTheSameKeyExactlyWhenTheComparisonFindsThemEqual) {
  // Each parameter builds the comparer for one locale, so keys and comparison follow that locale's
  // rules.
  const LocaleNameComparer comparer(GetParam().Locale);
  std::vector<std::u16string> names = HardNames();
  // Each hard name is added again in four mapped forms, so the list is five times the length of
  // HardNames().
  for (const std::u16string& name : HardNames())
    for (const DWORD flags : {LCMAP_UPPERCASE, LCMAP_LOWERCASE, LCMAP_FULLWIDTH, LCMAP_HALFWIDTH})
      names.push_back(Mapped(name, flags));
  std::vector<std::string> keys(names.size());
  for (std::size_t i = 0; i < names.size(); ++i)
    ASSERT_TRUE(comparer.MakeKey(names[i], keys[i])) << i;
  std::size_t equalPairs = 0;
  // For every ordered pair, key equality must match the comparison exactly: equal names share a
  // key and unequal names never do.
  for (std::size_t i = 0; i < names.size(); ++i)
    for (std::size_t j = 0; j < names.size(); ++j) {
      const bool equal = comparer.Equal(names[i], names[j]);
      // A name paired with itself is left out, so only distinct positions that compare equal are
      // counted.
      equalPairs += equal && i != j;
      EXPECT_EQ(keys[i] == keys[j], equal) << platform::ToUtf8(platform::ToWide(names[i])) << " / "
                                           << platform::ToUtf8(platform::ToWide(names[j]));
    }
  // Not a list of strangers: case and width variants meet.
  EXPECT_GT(equalPairs, names.size());
}

// The user's locale, and locales whose rules differ where names differ: Turkish dotted and
// dotless i, Russian, German sharp s, Greek sigma, Japanese kana and widths.
INSTANTIATE_TEST_SUITE_P(Locales, LocaleNameKeyTest,
                         ::testing::Values(LocaleCase{"user", LOCALE_USER_DEFAULT}, LocaleCase{"tr_TR", 0x041F},
                                           LocaleCase{"ru_RU", 0x0419}, LocaleCase{"de_DE", 0x0407},
                                           LocaleCase{"el_GR", 0x0408}, LocaleCase{"ja_JP", 0x0411}),
                         [](const auto& info) { return std::string(info.param.Name); });

// Builds an archive with one entry per hard name and reads its directory into a payload, which
// fills the entry names, the items and the index.
TEST(LocaleNameIndexTest, FindsWhatTheSearchFromTheFirstEntryFinds) {
  ArchiveBuilder builder;
  const std::vector<std::u16string> hard = HardNames();
  for (const std::u16string& name : hard) builder.Entry(platform::ToUtf8(platform::ToWide(name)), "x");
  const Bytes archive = builder.Build();
  TPayload payload;
  payload.ArchiveStream = payload::ArchiveStream(archive);
  ReadPayloadDirectory(payload);
  // No entry is dropped, and the index holds one name per entry.
  ASSERT_EQ(payload.ArchiveContent.size(), hard.size());
  ASSERT_EQ(payload.ArchiveIndex.Size(), hard.size());
  const LocaleNameComparer comparer;
  std::vector<std::u16string> queries = hard;
  for (const std::u16string& name : hard)
    for (const DWORD flags : {LCMAP_UPPERCASE, LCMAP_LOWERCASE, LCMAP_FULLWIDTH, LCMAP_HALFWIDTH})
      queries.push_back(Mapped(name, flags));
  // Near misses: a last component alone, prefixes, a trailing space and a lone zero-width space.
  queries.insert(queries.end(), {u"Мир.txt", u"οδο", u"stras", u"fi", u"caf", u"ΟΔΟΣ ", u"\u200B"});
  // For each query, the index lookup and the plain search by the comparer must agree on whether an
  // entry is found and on which one.
  for (const std::u16string& query : queries) {
    const payload::ArchiveItemLookup indexed =
        payload::FindArchiveItem(payload.ArchiveContent, payload.ArchiveItems, payload.ArchiveIndex, query);
    const payload::ArchiveItemLookup searched =
        payload::FindArchiveItem(payload.ArchiveContent, payload.ArchiveItems, comparer, query);
    EXPECT_EQ(indexed.Found, searched.Found) << platform::ToUtf8(platform::ToWide(query));
    EXPECT_EQ(indexed.Item, searched.Item) << platform::ToUtf8(platform::ToWide(query));
  }
}

using zarvo::testing::TemporaryFolder;

// With the trailing backslash, as InstallDir has it.
std::u16string DirOf(const TemporaryFolder& folder) { return FromWide(folder.Dir()); }
// Joins the temporary folder and a name into a wide path for the Win32 calls.
std::wstring PathIn(const TemporaryFolder& folder, std::wstring_view name) { return (folder.Path() / name).wstring(); }

// Writes size bytes (or, when sparse, just sets the end) and the last-write time.
void MakeFile(const std::wstring& path, LONGLONG size, const DateTimeFields& lastWrite,
              DWORD attributes = FILE_ATTRIBUTE_NORMAL, bool sparse = false) {
  // CREATE_NEW fails when the file exists, so each file is made once in a fresh folder; it starts
  // with normal attributes, and the requested ones are applied only after the content and time are
  // written.
  const platform::UniqueFile file(CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0,
                                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  ASSERT_TRUE(file);
  // Moving the file pointer to size and setting the end there gives the file that length without
  // writing its bytes.
  if (sparse) {
    LARGE_INTEGER end{};
    end.QuadPart = size;
    ASSERT_TRUE(SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN));
    ASSERT_TRUE(SetEndOfFile(file.get()));
  } else {
    const std::string content(static_cast<std::size_t>(size), 'z');
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()), &written,
                          nullptr));
    ASSERT_EQ(written, content.size());
  }
  // Only the last-write time is set; the creation and access times are passed as null and left as
  // they are.
  const FILETIME stamp = zarvo::testing::LocalToFileTime(lastWrite);
  ASSERT_TRUE(SetFileTime(file.get(), nullptr, nullptr, &stamp));
  if (attributes != FILE_ATTRIBUTE_NORMAL) {
    ASSERT_TRUE(SetFileAttributesW(path.c_str(), attributes));
  }
}

struct AttributeCase {
  const wchar_t* name;
  DWORD attributes;
  LONGLONG size;
};

class Win32FileProbeAttributeTest : public ::testing::TestWithParam<AttributeCase> {};

// The expected size is cast to 32 bits because the stamp-and-size record holds it in that width.
TEST_P(Win32FileProbeAttributeTest, ReportsFilesOfEveryAttribute) {
  const AttributeCase& c = GetParam();
  const TemporaryFolder folder;
  const DateTimeFields lastWrite{2021, 7, 15, 12, 34, 57, 125};
  MakeFile(PathIn(folder, c.name), c.size, lastWrite, c.attributes);
  const Win32FileProbe probe;
  const std::u16string path = DirOf(folder) + FromWide(c.name);
  EXPECT_TRUE(probe.FileExists(path));
  EXPECT_EQ(GetFileStampAndSize(probe, path),
            (FileStampAndSize{EncodeDateTime(lastWrite), static_cast<std::int32_t>(c.size)}));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Win32FileProbeAttributeTest,
    ::testing::Values(AttributeCase{L"plain.txt", FILE_ATTRIBUTE_NORMAL, 1234},
                      AttributeCase{L"readonly.txt", FILE_ATTRIBUTE_READONLY, 10},
                      AttributeCase{L"hidden.txt", FILE_ATTRIBUTE_HIDDEN, 11},
                      AttributeCase{L"system.txt", FILE_ATTRIBUTE_SYSTEM, 12},
                      AttributeCase{L"all.txt",
                                    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                        FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE,
                                    13},
                      AttributeCase{L"empty.txt", FILE_ATTRIBUTE_NORMAL, 0},
                      AttributeCase{L"Файл.txt", FILE_ATTRIBUTE_NORMAL, 7}));

// Folders, hidden or not, are no files for FileExists, yet FindFirst still returns them, with size
// 0 and a nonzero stamp.
TEST(Win32FileProbeTest, FoldersAreFoundButAreNoFiles) {
  const TemporaryFolder folder;
  ASSERT_TRUE(CreateDirectoryW(PathIn(folder, L"sub").c_str(), nullptr));
  ASSERT_TRUE(CreateDirectoryW(PathIn(folder, L"hidden").c_str(), nullptr));
  ASSERT_TRUE(SetFileAttributesW(PathIn(folder, L"hidden").c_str(), FILE_ATTRIBUTE_HIDDEN));
  const Win32FileProbe probe;
  for (const char16_t* name : {u"sub", u"hidden"}) {
    const std::u16string path = DirOf(folder) + name;
    EXPECT_FALSE(probe.FileExists(path));
    const auto found = probe.FindFirst(path);
    ASSERT_TRUE(found.has_value());
    EXPECT_EQ(found->Size, 0);
    EXPECT_GT(found->Stamp, 0);
  }
}

// A missing file, a file under a missing folder and the folder path itself, which ends in a
// backslash, all report no file and zeros.
TEST(Win32FileProbeTest, MissingPathsGiveZeros) {
  const TemporaryFolder folder;
  const Win32FileProbe probe;
  for (const std::u16string& path :
       {DirOf(folder) + u"missing.txt", DirOf(folder) + u"nowhere\\file.txt", DirOf(folder)}) {
    EXPECT_FALSE(probe.FileExists(path));
    EXPECT_EQ(GetFileStampAndSize(probe, path), (FileStampAndSize{0, 0}));
  }
}

// The length 2^32 + 5 leaves 5 in the low 32 bits.
TEST(Win32FileProbeTest, SizeIsTheLow32Bits) {
  const TemporaryFolder folder;
  MakeFile(PathIn(folder, L"big.bin"), (LONGLONG{1} << 32) + 5, {2020, 1, 1, 0, 0, 0, 0},
           FILE_ATTRIBUTE_NORMAL, true);
  EXPECT_EQ(GetFileStampAndSize(Win32FileProbe(), DirOf(folder) + u"big.bin").Size, 5);
}

// The file is created as Cache.TMP: a lower-case name and a wildcard both reach it, while a
// pattern with no match gives zeros.
TEST(Win32FileProbeTest, NamesAndWildcardsMatchAsADirectorySearchDoes) {
  const TemporaryFolder folder;
  MakeFile(PathIn(folder, L"Cache.TMP"), 21, {2020, 1, 1, 0, 0, 0, 0});
  const Win32FileProbe probe;
  EXPECT_TRUE(probe.FileExists(DirOf(folder) + u"cache.tmp"));
  EXPECT_EQ(GetFileStampAndSize(probe, DirOf(folder) + u"cache.tmp").Size, 21);
  EXPECT_EQ(GetFileStampAndSize(probe, DirOf(folder) + u"*.tmp").Size, 21);
  EXPECT_EQ(GetFileStampAndSize(probe, DirOf(folder) + u"*.none"), (FileStampAndSize{0, 0}));
}

// The moments fall in winter, in summer and at midnight on a year's last day; the 999 ms case
// checks that milliseconds survive the round trip, and decoding must give back every field.
TEST(Win32FileProbeTest, LastWriteTimeIsConvertedToLocalTime) {
  for (const DateTimeFields& local :
       {DateTimeFields{2021, 1, 15, 3, 4, 5, 6}, DateTimeFields{2021, 7, 15, 23, 59, 59, 999},
        DateTimeFields{1999, 12, 31, 0, 0, 0, 0}}) {
    // Compared in whole milliseconds, the unit the selection compares in.
    EXPECT_EQ(payload::DateTimeToMilliseconds(FileTimeToLocalDateTime(zarvo::testing::LocalToFileTime(local))),
              payload::DateTimeToMilliseconds(EncodeDateTime(local)))
        << local.Year << "-" << local.Month << "-" << local.Day;
    EXPECT_EQ(payload::DecodeDateTime(FileTimeToLocalDateTime(zarvo::testing::LocalToFileTime(local))), local);
  }
}

TEST(Win32SelectionTest, SecondSelectionOverAnInstalledFolderKeepsOnlyWhatChanged) {
  const TemporaryFolder folder;
  const payload::TDateTime entryDate = EncodeDateTime({2020, 1, 2, 3, 4, 6, 0});
  // Every name is reported as found, with the same entry whatever the name.
  const payload::ArchiveItemFinder archive = [&](std::u16string_view) {
    return payload::ArchiveItemLookup{true, {100, 50, 0, entryDate}};
  };
  // same.txt has the entry's size and a later time, so it is dropped; its list line SAME.TXT still
  // reaches it, since the probe matches names regardless of case.
  MakeFile(PathIn(folder, L"same.txt"), 100, {2024, 5, 6, 7, 8, 9, 10});
  MakeFile(PathIn(folder, L"resized.txt"), 99, {2024, 5, 6, 7, 8, 9, 10});
  // older.txt has the entry's size but a time one second earlier, so it stays; same-moment.txt, at
  // the entry's own time, is dropped.
  MakeFile(PathIn(folder, L"older.txt"), 100, {2020, 1, 2, 3, 4, 5, 0});
  // The entry's own moment, reached through the file time rather than the archive's date.
  MakeFile(PathIn(folder, L"same-moment.txt"), 100, {2020, 1, 2, 3, 4, 6, 0});
  MakeFile(PathIn(folder, L"user.ini"), 5, {2020, 1, 1, 0, 0, 0, 0});
  // gone.dll is not on disk and stays; user.ini, marked O, is dropped although its size and time
  // differ from the entry's; the K line stays.
  payload::ManifestLines fileList{u"SAME.TXT||#|",    u"gone.dll||#|",  u"resized.txt||#|",
                                  u"older.txt||#|",   u"same-moment.txt||#|",
                                  u"user.ini|O|#|", u"old\\*.tmp|K|"};
  payload::Comp(fileList, DirOf(folder), u'F', false, archive, Win32FileProbe());
  EXPECT_EQ(fileList, (payload::ManifestLines{u"gone.dll||#|", u"resized.txt||#|",
                                              u"older.txt||#|", u"old\\*.tmp|K|"}));
}

}  // namespace
}  // namespace zarvo::install
