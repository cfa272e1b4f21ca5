// The archive directory walk, the lookup by name and strict extraction.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "payload/Archive.h"
#include "text/Utf.h"
#include "tests/payload/ArchiveBuilder.h"

namespace zarvo::payload {
namespace {

using testing::ArchiveBuilder;
using testing::Bytes;
using testing::Compress;
using testing::ToBytes;

// Packs a calendar time into the 32-bit DOS date-time layout: years since 1980 from bit 25, month
// from bit 21, day from bit 16, hour from bit 11, minute from bit 5, and halved seconds in the low
// bits. Dos(1980, 1, 1, 0, 0, 0) is 1<<21 | 1<<16 = 2162688. Nothing is range-checked, which the
// month 0 case relies on.
constexpr std::uint32_t Dos(int year, int month, int day, int hour, int minute, int second) {
  return static_cast<std::uint32_t>(year - 1980) << 25 | static_cast<std::uint32_t>(month) << 21 |
         static_cast<std::uint32_t>(day) << 16 | static_cast<std::uint32_t>(hour) << 11 |
         static_cast<std::uint32_t>(minute) << 5 | static_cast<std::uint32_t>(second / 2);
}

struct Directory {
  // The stream is built over the member copy bytes, which is declared first and so constructed
  // first; reordering the members would hand the stream an unbuilt vector. The index is loaded at
  // once, so names and items are filled after construction.
  explicit Directory(const Bytes& archive) : bytes(archive), stream(bytes) {
    LoadArchiveIndex(stream, names, items);
  }
  // Lookup and extraction share the same comparer with the index, so the case folding applies to
  // both.
  ArchiveItemLookup Find(std::u16string_view name) const {
    return FindArchiveItem(names, items, comparer, name);
  }
  void Extract(std::u16string_view name, OutputStream& destination) {
    ExtractArchiveItem(stream, names, items, comparer, name, destination);
  }
  Bytes bytes;
  ArchiveStream stream;
  ArchiveNames names;
  ArchiveItemList items;
  CaseFoldingNameComparer comparer;
};

// Repeatable bytes for content checks: byte i is i*7 + i/251 kept to its low eight bits, so i = 1
// gives 7 and i = 251 gives 1758 mod 256 = 222. The i/251 term makes bytes 256 apart differ.
Bytes Pattern(std::size_t size) {
  Bytes bytes(size);
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
  return bytes;
}

TEST(ArchiveStreamTest, ReadsPastTheEndReturnFewerBytes) {
  const Bytes bytes = ToBytes("abcdef");
  ArchiveStream stream(bytes);
  Bytes buffer(4);
  // Seeking to 4 of 6 bytes leaves two to read. A four-byte read returns 2, and the position ends
  // at the size, not past it.
  stream.Seek(4);
  EXPECT_EQ(stream.Read(buffer), 2u);
  EXPECT_EQ(buffer[0], 'e');
  EXPECT_EQ(buffer[1], 'f');
  EXPECT_EQ(stream.Position(), 6);
  // Seeking beyond the end is allowed; reads there return nothing and ReadInPlace gives an empty
  // view. Only a negative position throws TError.
  stream.Seek(100);
  EXPECT_EQ(stream.Read(buffer), 0u);
  EXPECT_TRUE(stream.ReadInPlace(3).empty());
  EXPECT_THROW(stream.Seek(-1), zarvo::TError);
}

TEST(LoadArchiveIndexTest, ReadsEveryEntryToTheExactEndWithItsFieldValues) {
  // The list content is 14 bytes, the size given to its entry: "a\\b.txt" is 7 bytes, "||#|B" 5
  // and CRLF 2.
  const Bytes listData = Compress(ToBytes("a\\b.txt||#|B\r\n"));
  const Bytes fileData = Compress(Pattern(3000));
  const Bytes emptyData = Compress({});
  // 255 bytes is the longest name the one-byte length holds; the writer test below shows that 256
  // is refused.
  const std::string longName(255, 'n');
  const Bytes archive = ArchiveBuilder()
                            .Raw("list", 14, 0, static_cast<std::int32_t>(listData.size()), listData)
                            .Raw("a\\b.txt", 3000, Dos(2021, 2, 28, 23, 59, 58),
                                 static_cast<std::int32_t>(fileData.size()), fileData)
                            .Raw("", 0, Dos(1980, 1, 1, 0, 0, 0),
                                 static_cast<std::int32_t>(emptyData.size()), emptyData)
                            .Raw(longName, 0, 0, static_cast<std::int32_t>(emptyData.size()), emptyData)
                            .Build();
  const Directory directory(archive);

  ASSERT_EQ(directory.names.size(), 4u);
  ASSERT_EQ(directory.items.size(), 4u);
  EXPECT_EQ(directory.names[0], u"list");
  EXPECT_EQ(directory.names[1], u"a\\b.txt");
  EXPECT_EQ(directory.names[2], u"");
  EXPECT_EQ(directory.names[3], zarvo::text::Utf8ToUtf16(longName));

  // Each entry's data starts after one length byte, the name's bytes and twelve bytes of fields,
  // so the first is at 1 + 4 + 12 = 17. Each next one adds the previous packed data and its own
  // header, so the empty name adds only 13.
  const std::int64_t first = 1 + 4 + 12;
  const std::int64_t second = first + static_cast<std::int64_t>(listData.size()) + 1 + 7 + 12;
  const std::int64_t third = second + static_cast<std::int64_t>(fileData.size()) + 1 + 0 + 12;
  const std::int64_t fourth = third + static_cast<std::int64_t>(emptyData.size()) + 1 + 255 + 12;
  EXPECT_EQ(directory.items[0], (TFileItem{14, static_cast<std::int32_t>(listData.size()), first, 0}));
  EXPECT_EQ(directory.items[1],
            (TFileItem{3000, static_cast<std::int32_t>(fileData.size()), second,
                       EncodeDateTime({2021, 2, 28, 23, 59, 58, 0})}));
  EXPECT_EQ(directory.items[2],
            (TFileItem{0, static_cast<std::int32_t>(emptyData.size()), third,
                       EncodeDateTime({1980, 1, 1, 0, 0, 0, 0})}));
  EXPECT_EQ(directory.items[3].Position, fourth);
  // The last packed data ends exactly at the archive's end, with no byte left over.
  EXPECT_EQ(fourth + static_cast<std::int64_t>(emptyData.size()),
            static_cast<std::int64_t>(archive.size()));
  // FDate 0 is exactly 0, not merely close to it.
  EXPECT_EQ(directory.items[0].FDate, 0.0);
  // The walk has consumed the whole archive.
  EXPECT_EQ(directory.stream.Position(), directory.stream.Size());
}

// The name's length is one byte: the 255 bytes read back above fit, 256 do not, counted in UTF-8
// (128 Cyrillic letters are 256 bytes). A refused entry leaves the archive as it was.
TEST(ArchiveWriterTest, RefusesANameLongerThanItsLengthByteHolds) {
  std::string cyrillic;
  for (int i = 0; i < 128; ++i) cyrillic += "Я";
  // Both names are 256 bytes in UTF-8, so each is refused with the same message, though one has
  // only 128 characters.
  for (const std::string& name : {std::string(256, 'n'), cyrillic}) {
    Bytes archive = ArchiveBuilder().Entry("list", "x").Build();
    // Kept to check that a refused entry appends nothing, not even part of a header.
    const Bytes before = archive;
    try {
      tools::AppendEntry(archive, name, ToBytes("content"), 0);
      ADD_FAILURE() << "a name of " << name.size() << " bytes was written";
    } catch (const tools::ArchiveWriteError& error) {
      EXPECT_STREQ(error.what(), "entry name of 256 bytes is longer than 255 bytes");
    }
    EXPECT_EQ(archive, before);
  }
}

TEST(LoadArchiveIndexTest, EmptyArchiveHasNoEntriesAndClearsOldOnes) {
  const Bytes empty;
  ArchiveStream stream(empty);
  // Stale contents show that loading replaces the outputs rather than appending to them.
  ArchiveNames names{u"stale"};
  ArchiveItemList items{TFileItem{1, 2, 3, 4}};
  LoadArchiveIndex(stream, names, items);
  EXPECT_TRUE(names.empty());
  EXPECT_TRUE(items.empty());
}

TEST(LoadArchiveIndexTest, EntriesWithEqualPackAndSizeAndPackAboveSizeAreRead) {
  // Incompressible content packs larger than it is.
  const Bytes random = Pattern(64);
  // The loader must accept a PackSize above Size; the assert shows this 64-byte pattern really
  // packs larger.
  const Directory directory(ArchiveBuilder().Entry("r.bin", random).Build());
  ASSERT_EQ(directory.items.size(), 1u);
  EXPECT_GT(directory.items[0].PackSize, directory.items[0].Size);
}

struct MalformedCase {
  const char* label;
  Bytes tail;  // appended after one valid entry
  // Text the error message must contain, besides the offset.
  std::string message;
};

class MalformedArchiveTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedArchiveTest, StopsWithAnErrorNamingTheEntrysOffset) {
  const MalformedCase& c = GetParam();
  Bytes archive = ArchiveBuilder().Entry("good", "content").Build();
  // The valid entry's bytes end here, so this is where the bad entry starts and the offset the
  // error must report.
  const auto badOffset = static_cast<std::int64_t>(archive.size());
  archive.insert(archive.end(), c.tail.begin(), c.tail.end());

  ArchiveStream stream(archive);
  ArchiveNames names;
  ArchiveItemList items;
  try {
    LoadArchiveIndex(stream, names, items);
    // FAIL returns from the test body, so the checks after the try run only when an error was
    // thrown.
    FAIL() << "no error for " << c.label;
  } catch (const MalformedArchiveError& error) {
    EXPECT_EQ(error.Offset(), badOffset);
    const std::string what = error.what();
    EXPECT_NE(what.find("offset " + std::to_string(badOffset)), std::string::npos) << what;
    EXPECT_NE(what.find(c.message), std::string::npos) << what;
  }
  // The entries before the bad one stay read.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0], u"good");
  EXPECT_EQ(items.size(), 1u);
}

// Drops the last count bytes; used to cut a header or a zlib stream short.
Bytes WithoutLast(Bytes bytes, std::size_t count) {
  bytes.resize(bytes.size() - count);
  return bytes;
}

// A header with no packed data after it, so any pack size above zero points past what follows
// unless the case appends bytes.
Bytes Header(std::string_view name, std::int32_t size, std::uint32_t date, std::int32_t packSize) {
  return ArchiveBuilder().Raw(name, size, date, packSize, {}).Build();
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// "\x09" "abc" is split so that the escape stops after 09: a length of 9 with only 3 name bytes.
// "\x03junk" takes "jun" as a name and leaves one byte for twelve bytes of fields. A pack size of
// 4 with 3 bytes left overshoots by one, and INT32_MAX shows the largest value is caught too.
// Month 0 and 29 February 2001, not a leap year, are refused dates.
INSTANTIATE_TEST_SUITE_P(
    Cases, MalformedArchiveTest,
    ::testing::Values(
        MalformedCase{"one junk byte", {0x00}, "truncated"},
        MalformedCase{"trailing junk", ToBytes("\x03junk"), "truncated"},
        MalformedCase{"name runs past the end", ToBytes("\x09" "abc"), "truncated"},
        MalformedCase{"fields cut short", WithoutLast(Header("x", 1, 0, 0), 1), "truncated"},
        MalformedCase{"negative pack size", Header("x", 1, 0, -1), "negative pack size -1"},
        MalformedCase{"most negative pack size", Header("x", 1, 0, INT32_MIN), "negative pack size"},
        MalformedCase{"pack size one past the end", Concat(Header("x", 1, 0, 4), Bytes(3, 0)),
                      "runs past the end"},
        MalformedCase{"largest pack size", Concat(Header("x", 1, 0, INT32_MAX), Bytes(8, 0)),
                      "runs past the end"},
        MalformedCase{"month 0", Header("x", 0, Dos(2000, 0, 1, 0, 0, 0), 0), "invalid DOS date"},
        MalformedCase{"day 30 of February", Header("x", 0, Dos(2001, 2, 29, 0, 0, 0), 0),
                      "invalid DOS date"}),
    [](const ::testing::TestParamInfo<MalformedCase>& info) {
      // gtest names allow only letters, digits and underscores, so every other character becomes
      // an underscore: "month 0" gives "month_0".
      std::string name = info.param.label;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(LoadArchiveIndexTest, PackSizeThatEndsExactlyAtTheEndIsValid) {
  // A header whose pack size covers the rest exactly is an entry, not an overshoot.
  const Bytes archive = Concat(Header("x", 0, 0, 5), Bytes(5, 0));
  // A header of 1 + 1 + 12 bytes puts the data at 14, and exactly five bytes follow, matching the
  // pack size.
  const Directory directory(archive);
  ASSERT_EQ(directory.items.size(), 1u);
  EXPECT_EQ(directory.items[0].Position, 14);
  EXPECT_EQ(directory.items[0].PackSize, 5);
}

struct LookupCase {
  std::u16string name;
  bool found;
  std::int32_t size;  // the sizes tell the entries apart
};

class FindArchiveItemTest : public ::testing::TestWithParam<LookupCase> {};

TEST_P(FindArchiveItemTest, FindsTheFirstWholeNameIgnoringCase) {
  // Entries 2 and 3 differ only in case, and entry 4 has an empty name. Content lengths 1 to 6
  // tell the entries apart in the cases.
  const Directory directory(ArchiveBuilder()
                                .Entry("list", "1")
                                .Entry("Docs\\ReadMe.txt", "22")
                                .Entry("docs\\readme.TXT", "333")
                                .Entry("", "4444")
                                .Entry("Папка\\Файл.txt", "55555")
                                .Entry("bin\\tool.exe", "666666")
                                .Build());
  const LookupCase& c = GetParam();
  const ArchiveItemLookup lookup = directory.Find(c.name);
  EXPECT_EQ(lookup.Found, c.found);
  if (c.found) {
    EXPECT_EQ(lookup.Item.Size, c.size);
  } else {
    // A miss gives a default TFileItem, not a stale or partial one.
    EXPECT_EQ(lookup.Item, TFileItem{});
  }
}

// "docs\\README.txt" matches both entries 2 and 3 under case folding and must give the first, size
// 2; folding covers Cyrillic too. A name matches only whole: no prefix, no missing folder, no
// trailing space or backslash, and "/" is not taken for "\\".
INSTANTIATE_TEST_SUITE_P(
    Cases, FindArchiveItemTest,
    ::testing::Values(LookupCase{u"list", true, 1}, LookupCase{u"LIST", true, 1},
                      LookupCase{u"docs\\README.txt", true, 2},
                      LookupCase{u"DOCS\\README.TXT", true, 2}, LookupCase{u"", true, 4},
                      LookupCase{u"ПАПКА\\файл.TXT", true, 5},
                      LookupCase{u"Docs\\ReadMe", false, 0}, LookupCase{u"ReadMe.txt", false, 0},
                      LookupCase{u"lis", false, 0}, LookupCase{u"list ", false, 0},
                      LookupCase{u"docs/readme.txt", false, 0},
                      LookupCase{u"bin\\tool.exe\\", false, 0}));

TEST(ExtractArchiveItemTest, InflatesTheContentAndRewindsTheDestination) {
  const Bytes content = Pattern(100'000);
  // A second entry after "list" makes the lookup pick by name, and the name is asked for in
  // another case.
  Directory directory(ArchiveBuilder().Entry("list", "x").Entry("big.bin", content).Build());
  MemoryOutputStream destination;
  directory.Extract(u"BIG.bin", destination);
  EXPECT_EQ(destination.Bytes(), content);
  // After extraction the destination is rewound to 0, ready to be read from the content's start.
  EXPECT_EQ(destination.Position(), 0);
}

TEST(ExtractArchiveItemTest, HighlyCompressibleContentIsNotTakenForAnAbsurdSize) {
  const Bytes zeros(8 << 20, 0);
  Directory directory(ArchiveBuilder().Entry("zeros", zeros).Build());
  // 8 MiB of zeros packs to less than a thousandth of its size; the assert proves the ratio before
  // extraction is tried.
  ASSERT_GT(directory.items[0].Size / directory.items[0].PackSize, 1000);
  MemoryOutputStream destination;
  directory.Extract(u"zeros", destination);
  // Extraction must succeed despite that ratio, while INT32_MAX as the size of Hello's few bytes
  // is refused in the strict cases.
  EXPECT_EQ(destination.Bytes(), zeros);
}

struct PositionCase {
  const char* before;
  std::int64_t position;
  const char* content;
  std::string after;
};

class ExtractPositionTest : public ::testing::TestWithParam<PositionCase> {};

TEST_P(ExtractPositionTest, WritesAtThePositionAndEndsAtZero) {
  const PositionCase& c = GetParam();
  Directory directory(ArchiveBuilder().Entry("e", c.content).Build());
  MemoryOutputStream destination;
  destination.Write(ToBytes(c.before));
  // Extraction writes from the destination's current position, overwriting and extending what is
  // there.
  destination.SetPosition(c.position);
  directory.Extract(u"e", destination);
  EXPECT_EQ(destination.Bytes(), ToBytes(c.after));
  EXPECT_EQ(destination.Position(), 0);
}

// At 2, "abc" overwrites "234" and keeps the rest; at 8, "abcd" overwrites "89" and grows the data
// to 12 bytes. Writing at 6 into 4 bytes leaves a gap that reads as two zero bytes, so the
// expected value is built with an explicit length of 8, since the embedded nulls would end the
// literal early.
INSTANTIATE_TEST_SUITE_P(
    Cases, ExtractPositionTest,
    ::testing::Values(PositionCase{"", 0, "abc", "abc"},
                      PositionCase{"0123456789", 0, "abc", "abc3456789"},
                      PositionCase{"0123456789", 2, "abc", "01abc56789"},
                      PositionCase{"0123456789", 8, "abcd", "01234567abcd"},
                      PositionCase{"0123456789", 10, "abc", "0123456789abc"},
                      PositionCase{"0123", 6, "ab", std::string("0123\0\0ab", 8)},
                      // Size 0: nothing written, but the position still goes back to 0.
                      PositionCase{"0123456789", 4, "", "0123456789"}));

TEST(ExtractArchiveItemTest, MissingNameLeavesTheDestinationUntouched) {
  Directory directory(ArchiveBuilder().Entry("list", "x").Build());
  MemoryOutputStream destination;
  destination.Write(ToBytes("keep"));
  destination.SetPosition(3);
  // "lis" is a prefix of "list", not a match, so nothing is written and the position stays at 3
  // instead of going back to 0.
  directory.Extract(u"lis", destination);
  EXPECT_EQ(destination.Bytes(), ToBytes("keep"));
  EXPECT_EQ(destination.Position(), 3);
}

TEST(ExtractArchiveItemTest, BytesAfterTheStreamInsideThePackSizeAreIgnored) {
  Bytes packed = Compress(ToBytes("hello"));
  // A stray byte after the end of the zlib stream but inside the pack size.
  packed.push_back(0xAA);
  Directory directory(
      ArchiveBuilder().Raw("e", 5, 0, static_cast<std::int32_t>(packed.size()), packed).Build());
  MemoryOutputStream destination;
  directory.Extract(u"e", destination);
  // Inflation stops at the stream's end; the extra byte neither fails the entry nor reaches the
  // output.
  EXPECT_EQ(destination.Bytes(), ToBytes("hello"));
}

// Which error a broken entry must raise: InflateError for bad compressed data,
// MalformedArchiveError for a size the entry cannot have.
enum class Expect { Inflate, Malformed };

struct BrokenEntryCase {
  const char* label;
  std::int32_t size;
  Bytes data;
  Expect expect;
  std::string message;
};

BrokenEntryCase Broken(const char* label, std::int32_t size, Bytes data, Expect expect,
                       std::string message) {
  return {label, size, std::move(data), expect, std::move(message)};
}

// In a zlib stream the last four bytes are the Adler-32 check of the content, so flipping the low
// bit of the last byte breaks only that check.
Bytes WithLastByteFlipped(Bytes bytes) {
  bytes.back() ^= 0x01;
  return bytes;
}

// The case's error, of its kind and naming its fault; a malformed entry's error also says where
// the entry starts.
void ExpectRefused(const BrokenEntryCase& c, const std::function<void()>& extract, std::int64_t entryStart) {
  // Stays empty when nothing is thrown, so the message check fails along with ADD_FAILURE. Any
  // other exception type escapes and fails the test through gtest.
  std::string what;
  try {
    extract();
    ADD_FAILURE() << "no error for " << c.label;
  } catch (const InflateError& error) {
    EXPECT_EQ(c.expect, Expect::Inflate) << error.what();
    what = error.what();
  } catch (const MalformedArchiveError& error) {
    EXPECT_EQ(c.expect, Expect::Malformed) << error.what();
    // Only the malformed kind carries an offset, and it must equal the item's Position as the
    // loader recorded it.
    EXPECT_EQ(error.Offset(), entryStart);
    what = error.what();
  }
  EXPECT_NE(what.find(c.message), std::string::npos) << what;
}

class StrictExtractionTest : public ::testing::TestWithParam<BrokenEntryCase> {};

TEST_P(StrictExtractionTest, RaisesAndWritesNothing) {
  const BrokenEntryCase& c = GetParam();
  Directory directory(
      ArchiveBuilder().Raw("e", c.size, 0, static_cast<std::int32_t>(c.data.size()), c.data).Build());
  MemoryOutputStream destination;
  destination.Write(ToBytes("before"));
  // The destination holds content and a non-zero position so that both can be checked unchanged
  // after the refusal.
  destination.SetPosition(2);
  ExpectRefused(c, [&] { directory.Extract(u"e", destination); }, directory.items[0].Position);
  EXPECT_EQ(destination.Bytes(), ToBytes("before"));
  // A refused entry writes nothing and also skips the rewind that a successful extraction does.
  EXPECT_EQ(destination.Position(), 2);
}

// What a streamed inflation handed over, piece by piece.
class CollectingSink final : public ContentSink {
 public:
  void Write(std::span<const std::uint8_t> bytes) override {
    // Each call's length is kept so that every piece's size can be checked, and the bytes are
    // joined so that the whole content can be compared.
    Pieces.push_back(bytes.size());
    Content.insert(Content.end(), bytes.begin(), bytes.end());
  }
  Bytes Content;
  std::vector<std::size_t> Pieces;
};

TEST_P(StrictExtractionTest, RaisesTheSameErrorWhenStreamedAndHandsOverNoMoreThanTheSize) {
  const BrokenEntryCase& c = GetParam();
  Directory directory(
      ArchiveBuilder().Raw("e", c.size, 0, static_cast<std::int32_t>(c.data.size()), c.data).Build());
  CollectingSink sink;
  // The streamed path must refuse each broken entry with the same error type and message as
  // ExtractArchiveItem.
  ExpectRefused(c, [&] { InflateArchiveItemTo(directory.stream, directory.items[0], sink); },
                directory.items[0].Position);
  // Content may reach the sink before the fault is found, but never more than the declared size.
  // The negative size is clamped to 0 before the unsigned cast, which would otherwise turn -1 into
  // the largest size_t.
  EXPECT_LE(sink.Content.size(), static_cast<std::size_t>(std::max(c.size, 0)));
}

// "hello world" is 11 bytes, so the sizes 10, 11 and 12 below sit one under, at and one over its
// content.
const Bytes Hello = Compress(ToBytes("hello world"));

// Cutting 2 bytes removes part of the Adler-32 trailer; cutting 8 also reaches into the deflate
// data. Size 0 with no data at all is still a data error, because an empty input holds no zlib
// stream.
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictExtractionTest,
    ::testing::Values(
        Broken("stream_ends_before_size", 12, Hello, Expect::Inflate, "data error: the stream ends after 11 of 12"),
        Broken("stream_longer_than_size", 10, Hello, Expect::Inflate, "data error: the stream holds more than 10"),
        Broken("size_0_but_content", 0, Hello, Expect::Inflate, "data error: the stream holds more than 0"),
        Broken("bad_adler32", 11, WithLastByteFlipped(Hello), Expect::Inflate, "data error: incorrect data check"),
        Broken("trailer_cut_off", 11, WithoutLast(Hello, 2), Expect::Inflate,
               "data error: the compressed data ends before the stream does"),
        Broken("deflate_data_cut_off", 11, WithoutLast(Hello, 8), Expect::Inflate, "data error"),
        Broken("garbage", 11, ToBytes("not a zlib stream"), Expect::Inflate, "data error: incorrect header check"),
        Broken("no_data_at_all", 0, {}, Expect::Inflate, "data error"),
        Broken("negative_size", -1, Hello, Expect::Malformed, "negative size -1"),
        Broken("absurd_size", INT32_MAX, Hello, Expect::Malformed, "cannot come from")),
    [](const ::testing::TestParamInfo<BrokenEntryCase>& info) { return std::string(info.param.label); });

// Sizes around the piece: none, one byte, a piece less one, a piece, a piece and one, several.
class StreamedInflationTest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(StreamedInflationTest, HandsOverTheWholeContentInBoundedPieces) {
  const std::size_t size = GetParam();
  // Half a pattern that compresses, half bytes that do not.
  Bytes content = Pattern(size);
  // A fixed seed with the common linear congruential constants gives the same bytes on every run.
  // The top byte of the state is taken because the low bits of such a generator repeat quickly.
  std::uint32_t state = 12345;
  for (std::size_t i = size / 2; i < size; ++i) {
    state = state * 1103515245u + 12345u;
    content[i] = static_cast<std::uint8_t>(state >> 24);
  }
  const Bytes packed = Compress(content);
  Directory directory(ArchiveBuilder()
                          .Raw("e", static_cast<std::int32_t>(size), 0, static_cast<std::int32_t>(packed.size()), packed)
                          .Build());
  CollectingSink sink;
  InflateArchiveItemTo(directory.stream, directory.items[0], sink);
  EXPECT_EQ(sink.Content, content);
  for (const std::size_t piece : sink.Pieces) {
    EXPECT_GT(piece, 0u);
    EXPECT_LE(piece, StreamPieceBytes);
  }
  // The content needs at least ceil(size / StreamPieceBytes) pieces of at most StreamPieceBytes
  // each: 4 for 3 * StreamPieceBytes + 17, and none for size 0.
  EXPECT_GE(sink.Pieces.size(), (size + StreamPieceBytes - 1) / StreamPieceBytes);
}

// Sizes are none, one byte, both sides of one piece's boundary, and several pieces plus a
// remainder.
INSTANTIATE_TEST_SUITE_P(Sizes, StreamedInflationTest,
                         ::testing::Values(std::size_t{0}, std::size_t{1}, StreamPieceBytes - 1, StreamPieceBytes,
                                           StreamPieceBytes + 1, 3 * StreamPieceBytes + 17));

TEST(StreamedInflationTest, AnErrorOfTheSinkPassesThroughAndEndsTheInflation) {
  struct FailingSink final : ContentSink {
    void Write(std::span<const std::uint8_t>) override {
      ++Calls;
      // Throws on the very first piece handed over.
      throw std::runtime_error("disk full");
    }
    int Calls = 0;
  } sink;
  // Three pieces' worth of content, so further writes would follow if the inflation went on after
  // the throw.
  const Bytes content = Pattern(3 * StreamPieceBytes);
  const Bytes packed = Compress(content);
  Directory directory(ArchiveBuilder()
                          .Raw("e", static_cast<std::int32_t>(content.size()), 0,
                               static_cast<std::int32_t>(packed.size()), packed)
                          .Build());
  EXPECT_THROW(InflateArchiveItemTo(directory.stream, directory.items[0], sink), std::runtime_error);
  // A single call shows that the sink's exception ended the inflation rather than being caught
  // with the next piece written.
  EXPECT_EQ(sink.Calls, 1);
}

TEST(InflateArchiveItemTest, AnItemBeyondTheArchiveIsADataError) {
  const Bytes archive = ArchiveBuilder().Entry("e", "hello").Build();
  ArchiveStream stream(archive);
  // The item's Position is 10 bytes past the end, with Size 5 and PackSize 13. Reading there gives
  // no bytes, and that is raised as InflateError rather than a stream error.
  TFileItem item{5, 13, static_cast<std::int64_t>(archive.size()) + 10, 0};
  EXPECT_THROW(InflateArchiveItem(stream, item), InflateError);
}

}  // namespace
}  // namespace zarvo::payload
