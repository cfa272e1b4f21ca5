// Writing and reading the BMP files of the program's pictures and the ICO file of its icon, whose
// images are PNGs or bitmaps.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tools/BmpFile.h"

namespace zarvo::pictures {
namespace {

// Tests the BMP and ICO reader and writer from tools/BmpFile.h: EncodeBmp and DecodeBmp for 4-, 8-
// and 24-bit bitmaps, EncodeIco and DecodeIco for icons whose images are PNGs or 32-bit bitmaps,
// and DecodeIconImage for one PNG. Layout tests read header fields through little- and big-endian
// helpers and compare exact bytes against hand-worked values. Round-trip tests encode, decode and
// expect the same size, palette and pixels. Damage tests start from a file that must decode,
// change one field or chunk, and expect BmpError, for icons with a message naming the image and
// the fault. Icon fixtures are assembled by hand with IcoOf, Chunk, HeaderChunk and Deflated,
// using zlib for CRCs and deflate streams.
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};

// Reads a little-endian 32-bit field; offset + 3 must lie inside the vector, since operator[]
// checks nothing. The top byte is widened to uint32 before the shift because a uint8_t promotes to
// int, and 255 << 24 would overflow a signed int. Example: bytes 54, 0, 0, 0 give 54.
std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return bytes[offset] | bytes[offset + 1] << 8 | bytes[offset + 2] << 16 |
         static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

// Overwrites four bytes in place, least significant first; the vector never grows, so the field
// must already exist. The corruption cases use it to patch one header field.
void PutU32(std::vector<std::uint8_t>& bytes, std::size_t offset, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

// 3 x 2, 24 bits: top row red, green, blue; bottom row white, black, red.
Bitmap SmallDirect() {
  // Every pixel is then set explicitly, so the last argument leaves no trace in this picture.
  Bitmap bitmap(3, 2, 24, {}, kBlack);
  bitmap.At(0, 0) = kRed;
  bitmap.At(1, 0) = kGreen;
  bitmap.At(2, 0) = kBlue;
  bitmap.At(0, 1) = kWhite;
  bitmap.At(1, 1) = kBlack;
  bitmap.At(2, 1) = kRed;
  return bitmap;
}

TEST(BmpFileTest, DirectColourFileHasTheExactLayout) {
  const std::vector<std::uint8_t> bytes = EncodeBmp(SmallDirect());
  // 3 pixels of 3 bytes pad to 12 bytes a row.
  ASSERT_EQ(bytes.size(), 14u + 40u + 2u * 12u);
  EXPECT_EQ(bytes[0], 'B');
  EXPECT_EQ(bytes[1], 'M');
  // The file-size field must equal the whole file: 14 + 40 + 24 = 78.
  EXPECT_EQ(U32At(bytes, 2), bytes.size());
  EXPECT_EQ(U32At(bytes, 6), 0u);
  // Pixel data starts right after the 14-byte file header and the 40-byte info header, as there is
  // no palette.
  EXPECT_EQ(U32At(bytes, 10), 54u);
  EXPECT_EQ(U32At(bytes, 14), 40u);
  EXPECT_EQ(U32At(bytes, 18), 3u);
  EXPECT_EQ(U32At(bytes, 22), 2u);
  EXPECT_EQ(bytes[26] | bytes[27] << 8, 1);
  EXPECT_EQ(bytes[28] | bytes[29] << 8, 24);
  EXPECT_EQ(U32At(bytes, 30), 0u);
  // The image-size field counts the padded rows: 2 rows of 12 bytes.
  EXPECT_EQ(U32At(bytes, 34), 24u);
  // A 24-bit file records zero palette colours.
  EXPECT_EQ(U32At(bytes, 46), 0u);
  // The bottom row comes first, each pixel blue, green, red, then the padding.
  const std::vector<std::uint8_t> rows(bytes.begin() + 54, bytes.end());
  const std::vector<std::uint8_t> expected = {
      255, 255, 255, 0, 0,   0, 0,   0, 255, 0, 0, 0,  // white, black, red
      0,   0,   255, 0, 255, 0, 255, 0, 0,   0, 0, 0,  // red, green, blue
  };
  EXPECT_EQ(rows, expected);
}

TEST(BmpFileTest, FourBitFileHoldsThePaletteAndPacksTwoPixelsAByte) {
  // 5 x 1: indices 1 0 2 2 1 pack into 0x10 0x22 0x10 and pad to 4 bytes.
  Bitmap bitmap(5, 1, 4, {kBlack, kRed, kBlue}, kBlack);
  // Pixel (1, 0) is never set and keeps the kBlack it was filled with, which is palette index 0
  // and gives the 0 in 1 0 2 2 1.
  bitmap.At(0, 0) = kRed;
  bitmap.At(2, 0) = kBlue;
  bitmap.At(3, 0) = kBlue;
  bitmap.At(4, 0) = kRed;
  const std::vector<std::uint8_t> bytes = EncodeBmp(bitmap);
  // Size: 54 header bytes, 3 palette entries of 4 bytes, then one 4-byte row, giving 70.
  ASSERT_EQ(bytes.size(), 54u + 3u * 4u + 4u);
  // The data offset skips the 12 palette bytes: 54 + 12 = 66.
  EXPECT_EQ(U32At(bytes, 10), 66u);
  // The colours-used field holds the palette length, not 16, so only the entries given are stored.
  EXPECT_EQ(U32At(bytes, 46), 3u);
  const std::vector<std::uint8_t> palette(bytes.begin() + 54, bytes.begin() + 66);
  // Each entry is blue, green, red, then a zero byte: kBlack, kRed as 0 0 255 0, kBlue as 255 0 0
  // 0.
  EXPECT_EQ(palette, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 255, 0, 255, 0, 0, 0}));
  const std::vector<std::uint8_t> row(bytes.begin() + 66, bytes.end());
  // The left pixel takes the high nibble: 1,0 gives 0x10 and 2,2 gives 0x22; the fifth pixel's
  // index 1 sits beside an empty nibble to give 0x10, and one byte of padding makes 4.
  EXPECT_EQ(row, (std::vector<std::uint8_t>{0x10, 0x22, 0x10, 0x00}));
}

TEST(BmpFileTest, EveryDepthReadsBackAsWritten) {
  std::vector<Rgb> palette16;
  // Sixteen distinct reds in steps of 16, 0 to 240, so each index decodes to a different colour.
  for (int i = 0; i < 16; ++i) palette16.push_back({static_cast<std::uint8_t>(i * 16), 0, 0});
  std::vector<Rgb> palette256;
  for (int i = 0; i < 256; ++i) palette256.push_back({static_cast<std::uint8_t>(i), 7, 9});
  struct Case {
    int width;
    int height;
    int bits;
    std::vector<Rgb> palette;
  };
  // Row widths test each padding case: 7 pixels at 4 bits take 3.5 bytes and round up to 4; 5
  // bytes at 8 bits pad to 8; 18 x 3 = 54 bytes pad to 56; and 1 x 1 pads 3 bytes to 4.
  const Case cases[] = {
      {7, 3, 4, palette16}, {5, 4, 8, palette256}, {18, 15, 24, {}}, {1, 1, 24, {}}};
  for (const Case& c : cases) {
    // Indexed bitmaps are filled with the first palette entry, which is therefore a colour the
    // palette holds.
    Bitmap bitmap(c.width, c.height, c.bits, c.palette, c.bits == 24 ? kBlack : c.palette[0]);
    for (int row = 0; row < c.height; ++row) {
      for (int column = 0; column < c.width; ++column) {
        // n spreads values over the picture. At 24 bits its low byte becomes red, with row as
        // green and column as blue; otherwise n modulo the palette length picks an entry, so every
        // pixel stays inside the palette. For example row 2, column 3 gives n = 83, entry 3 of
        // palette16, red 48.
        const std::size_t n = static_cast<std::size_t>(row * 31 + column * 7);
        bitmap.At(column, row) =
            c.bits == 24 ? Rgb{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(row),
                               static_cast<std::uint8_t>(column)}
                         : c.palette[n % c.palette.size()];
      }
    }
    // The round trip must keep width, height, depth, palette and pixels. For 24-bit cases both
    // palettes are empty.
    const Bitmap read = DecodeBmp(EncodeBmp(bitmap));
    EXPECT_EQ(read.width, c.width);
    EXPECT_EQ(read.height, c.height);
    EXPECT_EQ(read.bitsPerPixel, c.bits);
    EXPECT_EQ(read.palette, c.palette);
    EXPECT_EQ(read.pixels, bitmap.pixels) << c.width << " x " << c.height << " x " << c.bits;
  }
}

TEST(BmpFileTest, WritingRejectsWhatNoFileCanHold) {
  Bitmap offPalette(2, 2, 4, {kBlack, kWhite}, kBlack);
  // kRed is not in the two-entry palette, so no index can represent this pixel.
  offPalette.At(1, 1) = kRed;
  EXPECT_THROW(EncodeBmp(offPalette), BmpError);
  // The cases that follow are a palette on a 24-bit bitmap, 17 entries where 4 bits can index only
  // 16, a 16-bit depth, and a zero width.
  EXPECT_THROW(EncodeBmp(Bitmap(2, 2, 24, {kBlack}, kBlack)), BmpError);
  EXPECT_THROW(EncodeBmp(Bitmap(2, 2, 4, std::vector<Rgb>(17, kBlack), kBlack)), BmpError);
  EXPECT_THROW(EncodeBmp(Bitmap(2, 2, 16, {}, kBlack)), BmpError);
  EXPECT_THROW(EncodeBmp(Bitmap(0, 2, 24, {}, kBlack)), BmpError);
}

// Names a damage and the edit that makes it. apply changes the encoded bytes in place, and name
// becomes the test-name suffix. Both the bitmap and icon corruption suites use it.
struct Corruption {
  const char* name;
  std::function<void(std::vector<std::uint8_t>&)> apply;
};

class BmpCorruptionTest : public ::testing::TestWithParam<Corruption> {};

TEST_P(BmpCorruptionTest, IsRejected) {
  // 4 x 2 at 4 bits with a 3-colour palette: small enough to corrupt by hand.
  Bitmap bitmap(4, 2, 4, {kBlack, kRed, kBlue}, kRed);
  std::vector<std::uint8_t> bytes = EncodeBmp(bitmap);
  // The undamaged file must decode first, so that the throw expected afterwards can only come from
  // the edit.
  ASSERT_NO_THROW(DecodeBmp(bytes));
  GetParam().apply(bytes);
  EXPECT_THROW(DecodeBmp(bytes), BmpError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BmpCorruptionTest,
    ::testing::Values(
        Corruption{"Empty", [](auto& b) { b.clear(); }},
        Corruption{"CutInsideTheInfoHeader",
                   [](auto& b) {
                     // Offset 30 is inside the 40-byte info header, which runs from 14 to 54. The
                     // file-size field is patched to 30 so that only the cut is wrong.
                     b.resize(30);
                     PutU32(b, 2, 30);
                   }},
        Corruption{"CutInsideTheRows",
                   [](auto& b) {
                     // The file is 74 bytes (54 + 12 palette + 2 rows of 4). Dropping one byte
                     // cuts the last row, and the size field follows it so that it stays
                     // consistent.
                     b.pop_back();
                     PutU32(b, 2, static_cast<std::uint32_t>(b.size()));
                   }},
        Corruption{"TrailingByte",
                   [](auto& b) {
                     // One byte beyond the rows, with the size field updated to 75 so that the
                     // field matches.
                     b.push_back(0);
                     PutU32(b, 2, static_cast<std::uint32_t>(b.size()));
                   }},
        Corruption{"FileSizeFieldWrong",
                   [](auto& b) { PutU32(b, 2, static_cast<std::uint32_t>(b.size() + 1)); }},
        Corruption{"NotBM", [](auto& b) { b[1] = 'A'; }},
        Corruption{"OffsetPastThePalette", [](auto& b) { PutU32(b, 10, U32At(b, 10) + 4); }},
        Corruption{"CoreHeader", [](auto& b) { PutU32(b, 14, 12); }},
        Corruption{"TopDown", [](auto& b) { PutU32(b, 22, static_cast<std::uint32_t>(-2)); }},
        Corruption{"ZeroWidth", [](auto& b) { PutU32(b, 18, 0); }},
        Corruption{"HugeWidth", [](auto& b) { PutU32(b, 18, 0x7FFFFFFF); }},
        Corruption{"TwoPlanes", [](auto& b) { b[26] = 2; }},
        Corruption{"SixteenBits", [](auto& b) { b[28] = 16; }},
        Corruption{"RunLengthCompressed", [](auto& b) { PutU32(b, 30, 2); }},
        Corruption{"ImageSizeWrong", [](auto& b) { PutU32(b, 34, 9); }},
        Corruption{"PaletteTooLarge", [](auto& b) { PutU32(b, 46, 17); }},
        // The first pixel names entry 5 of a 3-entry palette.
        Corruption{"PixelOutsideThePalette", [](auto& b) { b[U32At(b, 10)] = 0x51; }}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- icons

constexpr Rgba kOpaqueRed{255, 0, 0, 255};
// Rgba is red, green, blue, alpha; kHalfBlue has alpha 128, and kClear is zero in every channel.
constexpr Rgba kHalfBlue{0, 0, 255, 128};
constexpr Rgba kClear{0, 0, 0, 0};

std::uint16_t U16At(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

// Reads a big-endian 32-bit value, the byte order PNG uses for chunk lengths and CRCs. The top
// byte is widened before the 24-bit shift, as in U32At.
std::uint32_t BigEndianAt(const std::vector<std::uint8_t>& bytes, std::size_t offset) {
  return static_cast<std::uint32_t>(bytes[offset]) << 24 | bytes[offset + 1] << 16 |
         bytes[offset + 2] << 8 | bytes[offset + 3];
}

void Append(std::vector<std::uint8_t>& bytes, const std::vector<std::uint8_t>& more) {
  bytes.insert(bytes.end(), more.begin(), more.end());
}

// Writes most significant byte first, for PNG header fields and chunk lengths.
void AppendBigEndian(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8)
    bytes.push_back(static_cast<std::uint8_t>(value >> shift));
}

// Copies count bytes starting at offset. offset + count must not pass the end, because the
// iterators are not checked.
std::vector<std::uint8_t> Slice(const std::vector<std::uint8_t>& bytes, std::size_t offset,
                                std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(offset),
          bytes.begin() + static_cast<std::ptrdiff_t>(offset + count)};
}

std::uint32_t Crc(const std::vector<std::uint8_t>& bytes) {
  // zlib's CRC-32 starting from 0 over the bytes, the checksum PNG stores after each chunk's type
  // and data.
  return static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
}

// A square image whose pixel (c, r) is `pick(c, r)`.
IconImage Square(int size, const std::function<Rgba(int, int)>& pick) {
  // The pixel vector has size x size entries; At(column, row) addresses it, so pick is called once
  // per pixel.
  IconImage image{size, std::vector<Rgba>(static_cast<std::size_t>(size * size))};
  for (int row = 0; row < size; ++row) {
    for (int column = 0; column < size; ++column) image.At(column, row) = pick(column, row);
  }
  return image;
}

// An icon of the given images, each `size` pixels a side, as the test lays them out.
std::vector<std::uint8_t> IcoOf(
    const std::vector<std::pair<int, std::vector<std::uint8_t>>>& images) {
  // The 6-byte directory header is reserved 0, type 1 for an icon, then a 16-bit image count of
  // which only the low byte is set, so fewer than 256 images fit.
  std::vector<std::uint8_t> bytes = {0, 0, 1, 0, static_cast<std::uint8_t>(images.size()), 0};
  // Image data begins after the 16-byte entries; with two images that is 38.
  std::size_t offset = 6 + 16 * images.size();
  for (const auto& [size, image] : images) {
    // A side of 256 does not fit in the byte, so it is stored as 0.
    const auto side = static_cast<std::uint8_t>(size == 256 ? 0 : size);
    // Width, height, zero colour count, reserved, 1 plane as 16 bits, and 32 bits per pixel as 16
    // bits.
    Append(bytes, {side, side, 0, 0, 1, 0, 32, 0});
    // Then the image's byte count and its offset, each as 4 little-endian bytes.
    for (const std::size_t value : {image.size(), offset}) {
      for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
    // Offsets build up in order, so the images lie back to back with no gaps.
    offset += image.size();
  }
  for (const auto& [size, image] : images) Append(bytes, image);
  return bytes;
}

TEST(IcoFileTest, BitmapImagesHaveTheExactLayout) {
  // 2 pixels: top row red, clear; bottom row half blue, red. 33 pixels: a mask row of 5 bytes
  // pads to 8; only the last column is clear.
  const IconImage small = Square(2, [](int c, int r) {
    return r == 0 ? (c == 0 ? kOpaqueRed : kClear) : (c == 0 ? kHalfBlue : kOpaqueRed);
  });
  const IconImage large = Square(33, [](int c, int) { return c == 32 ? kClear : kOpaqueRed; });
  const std::vector<std::uint8_t> bytes = EncodeIco({small, large}, IconEncoding::kBitmap);
  // Small image: a 40-byte header, 2 x 2 pixels of 4 bytes, and 2 mask rows, each 2 bits padded to
  // 4 bytes.
  const std::size_t smallSize = 40 + 2 * 2 * 4 + 2 * 4;
  // Large image: 33 x 33 pixels of 4 bytes and 33 mask rows of 8 bytes.
  const std::size_t largeSize = 40 + 33 * 33 * 4 + 33 * 8;
  ASSERT_EQ(bytes.size(), 6 + 2 * 16 + smallSize + largeSize);
  // The directory's reserved word, type 1, and a count of 2.
  EXPECT_EQ(U16At(bytes, 0), 0);
  EXPECT_EQ(U16At(bytes, 2), 1);
  EXPECT_EQ(U16At(bytes, 4), 2);
  // The entries: width, height, colours, reserved, planes, bits, size, offset.
  const std::vector<std::uint8_t> entry0(bytes.begin() + 6, bytes.begin() + 14);
  EXPECT_EQ(entry0, (std::vector<std::uint8_t>{2, 2, 0, 0, 1, 0, 32, 0}));
  EXPECT_EQ(U32At(bytes, 14), smallSize);
  // The first image sits just past the directory: 6 + 2 x 16 = 38.
  EXPECT_EQ(U32At(bytes, 18), 38u);
  // The second entry's width byte, at 6 + 16.
  EXPECT_EQ(bytes[22], 33);
  EXPECT_EQ(U32At(bytes, 30), largeSize);
  EXPECT_EQ(U32At(bytes, 34), 38u + smallSize);

  // The small image: BITMAPINFOHEADER with the height doubled, rows bottom-up, then the mask.
  const std::size_t image = 38;
  EXPECT_EQ(U32At(bytes, image), 40u);
  EXPECT_EQ(U32At(bytes, image + 4), 2u);
  // The height field is twice the side, 4, because it counts the colour rows and the mask rows.
  EXPECT_EQ(U32At(bytes, image + 8), 4u);
  EXPECT_EQ(U16At(bytes, image + 12), 1);
  EXPECT_EQ(U16At(bytes, image + 14), 32);
  EXPECT_EQ(U32At(bytes, image + 16), 0u);
  // The image-size field covers everything after the header: 16 colour bytes plus 8 mask bytes.
  EXPECT_EQ(U32At(bytes, image + 20), smallSize - 40);
  const std::vector<std::uint8_t> rest(
      bytes.begin() + image + 40, bytes.begin() + static_cast<std::ptrdiff_t>(image + smallSize));
  // The top mask row marks the second pixel as clear. Bits run from the most significant, so
  // column 0 is 0x80 and column 1 is 0x40.
  const std::vector<std::uint8_t> expected = {
      255,  0, 0,   128, 0, 0, 255, 255,  // bottom row: half blue, red (blue, green, red, alpha)
      0,    0, 255, 255, 0, 0, 0,   0,    // top row: red, clear
      0x00, 0, 0,   0,                    // bottom mask row: nothing clear
      0x40, 0, 0,   0,                    // top mask row: the second pixel
  };
  EXPECT_EQ(rest, expected);
  // The large image's mask rows: bit 32 is the first bit of the fifth byte.
  const std::size_t mask = image + smallSize + 40 + 33 * 33 * 4;
  const std::vector<std::uint8_t> maskRow(bytes.begin() + static_cast<std::ptrdiff_t>(mask),
                                          bytes.begin() + static_cast<std::ptrdiff_t>(mask + 8));
  EXPECT_EQ(maskRow, (std::vector<std::uint8_t>{0, 0, 0, 0, 0x80, 0, 0, 0}));
}

// The directory as for bitmaps (256 written as 0); each image a PNG of three chunks, each with
// its CRC, the header saying 8-bit RGBA of the entry's size, the data inflating to its rows.
TEST(IcoFileTest, PngImagesHaveTheExactLayout) {
  // With no encoding argument EncodeIco writes PNG images, which the chunk walk below expects.
  const std::vector<std::uint8_t> bytes =
      EncodeIco({Square(2, [](int, int) { return kHalfBlue; }),
                 Square(256, [](int c, int r) { return c < r ? kClear : kOpaqueRed; })});
  // The directory must exist before the entries are read.
  ASSERT_GE(bytes.size(), 38u);
  EXPECT_EQ(U16At(bytes, 4), 2);
  const int sides[] = {2, 256};
  std::size_t expectedOffset = 38;
  for (std::size_t i = 0; i < 2; ++i) {
    const std::size_t entry = 6 + 16 * i;
    const std::uint8_t side = static_cast<std::uint8_t>(sides[i] == 256 ? 0 : sides[i]);
    EXPECT_EQ(Slice(bytes, entry, 8), (std::vector<std::uint8_t>{side, side, 0, 0, 1, 0, 32, 0}));
    const std::size_t size = U32At(bytes, entry + 8);
    const std::size_t offset = U32At(bytes, entry + 12);
    // Each offset must equal 38 plus the sizes of the earlier images, so the images are
    // contiguous; the check after the loop makes sure the last one ends the file.
    ASSERT_EQ(offset, expectedOffset) << "image " << i;
    // Written as size <= total - offset so that offset + size cannot overflow on a bad size field.
    ASSERT_LE(size, bytes.size() - offset) << "image " << i;
    expectedOffset += size;
    const std::vector<std::uint8_t> png = Slice(bytes, offset, size);

    // The smallest possible image: the 8-byte signature, a 25-byte IHDR (12 framing bytes + 13
    // data bytes), and the 12-byte framing of both IDAT and IEND.
    ASSERT_GE(png.size(), 8u + 25u + 12u + 12u);
    EXPECT_EQ(Slice(png, 0, 8),
              (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'}));
    std::vector<std::string> types;
    std::vector<std::uint8_t> data;
    // Each chunk is a 4-byte big-endian length, a 4-byte type, length data bytes and a 4-byte CRC,
    // so the next chunk starts 12 + length bytes further on.
    for (std::size_t at = 8; at < png.size();) {
      ASSERT_LE(12u, png.size() - at) << "image " << i;
      const std::uint32_t length = BigEndianAt(png, at);
      // The subtraction is safe because the check above ensured that at least 12 bytes remain.
      ASSERT_LE(length, png.size() - at - 12) << "image " << i;
      const std::vector<std::uint8_t> typeAndData = Slice(png, at + 4, 4 + length);
      const std::string type(typeAndData.begin(), typeAndData.begin() + 4);
      types.push_back(type);
      // The CRC covers type and data but not the length.
      EXPECT_EQ(BigEndianAt(png, at + 8 + length), Crc(typeAndData)) << type << " of image " << i;
      if (type == "IHDR") {
        std::vector<std::uint8_t> header;
        AppendBigEndian(header, static_cast<std::uint32_t>(sides[i]));
        AppendBigEndian(header, static_cast<std::uint32_t>(sides[i]));
        Append(header, {8, 6, 0, 0, 0});  // 8 bits, RGBA, deflate, filters, not interlaced
        EXPECT_EQ(Slice(typeAndData, 4, length), header) << "image " << i;
      }
      // The IDAT data is joined in order, since together it forms one zlib stream.
      if (type == "IDAT") Append(data, Slice(typeAndData, 4, length));
      if (type == "IEND") {
        EXPECT_EQ(length, 0u);
      }
      at += 12 + length;
    }
    EXPECT_EQ(types, (std::vector<std::string>{"IHDR", "IDAT", "IEND"})) << "image " << i;
    // Each row: a filter type byte and four bytes a pixel.
    const std::size_t rowBytes = static_cast<std::size_t>(sides[i]) * (1 + 4 * sides[i]);
    // One spare byte, so a stream that inflates past rowBytes either fails uncompress or shows
    // produced above rowBytes, instead of seeming exact.
    std::vector<std::uint8_t> rows(rowBytes + 1);
    uLongf produced = static_cast<uLongf>(rows.size());
    // uncompress expects a zlib stream with its header and Adler-32 trailer, the form IDAT data
    // takes.
    ASSERT_EQ(uncompress(rows.data(), &produced, data.data(), static_cast<uLong>(data.size())),
              Z_OK);
    EXPECT_EQ(produced, rowBytes) << "image " << i;
  }
  EXPECT_EQ(expectedOffset, bytes.size());
}

// Both encodings, images of 1 to 256 pixels: flat colours, a hard diagonal, a smooth gradient
// (which a filter suits) and noise (which none does).
class IcoRoundTripTest : public ::testing::TestWithParam<IconEncoding> {};

TEST_P(IcoRoundTripTest, ImagesReadBackAsWritten) {
  const std::vector<IconImage> images = {
      Square(1, [](int, int) { return kHalfBlue; }),
      Square(16, [](int c, int r) { return (c + r) % 3 == 0 ? kClear : kOpaqueRed; }),
      Square(48,
             [](int c, int r) {
               return Rgba{static_cast<std::uint8_t>(c * 5), static_cast<std::uint8_t>(r * 5), 7,
                           static_cast<std::uint8_t>(c == r ? 0 : 200)};
             }),
      Square(256, [](int c, int r) { return c < r ? kClear : kOpaqueRed; }),
      Square(256,
             [](int c, int r) {
               return Rgba{static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(r),
                           static_cast<std::uint8_t>(c + r), static_cast<std::uint8_t>(255 - r)};
             }),
      Square(64,
             [](int c, int r) {
               // Unsigned 32-bit multiplication wraps; the product's four bytes become the
               // channels.
               const std::uint32_t n = static_cast<std::uint32_t>(c * 64 + r) * 2654435761u;
               const auto alpha = static_cast<std::uint8_t>(n >> 24);
               // Products whose top byte is 0 become kClear, so in this image every clear pixel is
               // the all-zero colour.
               return alpha == 0
                          ? kClear
                          : Rgba{static_cast<std::uint8_t>(n), static_cast<std::uint8_t>(n >> 8),
                                 static_cast<std::uint8_t>(n >> 16), alpha};
             }),
  };
  // Every image is written with the encoding under test and read back in the same order.
  const std::vector<IconImage> read = DecodeIco(EncodeIco(images, GetParam()));
  ASSERT_EQ(read.size(), images.size());
  for (std::size_t i = 0; i < images.size(); ++i) {
    EXPECT_EQ(read[i].size, images[i].size);
    // The comparison uses ==, so a failure reports only the image index and not the pixel vectors.
    EXPECT_TRUE(read[i].pixels == images[i].pixels) << "image " << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Encodings, IcoRoundTripTest,
                         ::testing::Values(IconEncoding::kPng, IconEncoding::kBitmap),
                         [](const auto& info) {
                           // The test names end in Png or Bitmap.
                           return std::string(info.param == IconEncoding::kPng ? "Png" : "Bitmap");
                         });

// A gradient deflates far smaller filtered than not: the PNG of one is no larger than half of
// its rows deflated unfiltered.
TEST(IcoFileTest, APngOfAGradientIsFiltered) {
  const IconImage gradient = Square(128, [](int c, int r) {
    // 2 x 127 = 254, so red and green never wrap.
    return Rgba{static_cast<std::uint8_t>(2 * c), static_cast<std::uint8_t>(2 * r),
                static_cast<std::uint8_t>(c + r), 255};
  });
  // Builds the image's PNG rows by hand, each a filter byte of 0 (none) followed by RGBA pixels,
  // as a baseline that uses no prediction.
  std::vector<std::uint8_t> rows;
  for (int r = 0; r < gradient.size; ++r) {
    rows.push_back(0);
    for (int c = 0; c < gradient.size; ++c) {
      const Rgba& p = gradient.At(c, r);
      Append(rows, {p.red, p.green, p.blue, p.alpha});
    }
  }
  // compressBound gives a buffer that any compress2 result fits in.
  std::vector<std::uint8_t> unfiltered(compressBound(static_cast<uLong>(rows.size())));
  uLongf unfilteredSize = static_cast<uLongf>(unfiltered.size());
  // Best compression makes the unfiltered baseline as small as zlib can make it.
  ASSERT_EQ(compress2(unfiltered.data(), &unfilteredSize, rows.data(),
                      static_cast<uLong>(rows.size()), Z_BEST_COMPRESSION),
            Z_OK);
  const std::vector<std::uint8_t> bytes = EncodeIco({gradient});
  // Offset 14 is the size field of the single entry, which counts the whole PNG with signature and
  // chunks.
  EXPECT_LE(U32At(bytes, 14), unfilteredSize / 2);
}

// Icons as other writers make them: a bitmap image beside a PNG one.
TEST(IcoFileTest, AnIconOfBitmapAndPngImagesReads) {
  const IconImage small = Square(16, [](int c, int r) { return c == r ? kClear : kHalfBlue; });
  const IconImage large = Square(256, [](int c, int) { return c % 2 ? kClear : kOpaqueRed; });
  // A one-image icon's data starts at 6 + 16 = 22, so each slice from 22 is exactly that image.
  // IcoOf then places both images behind a new two-entry directory.
  const std::vector<std::uint8_t> bitmapIcon = EncodeIco({small}, IconEncoding::kBitmap);
  const std::vector<std::uint8_t> pngIcon = EncodeIco({large});
  const std::vector<IconImage> read =
      DecodeIco(IcoOf({{16, Slice(bitmapIcon, 22, bitmapIcon.size() - 22)},
                       {256, Slice(pngIcon, 22, pngIcon.size() - 22)}}));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_TRUE(read[0].pixels == small.pixels);
  EXPECT_TRUE(read[1].pixels == large.pixels);
}

std::vector<std::uint8_t> FromHex(std::string_view hex) {
  std::vector<std::uint8_t> bytes;
  // Reads two hex digits at a time; i + 1 < size drops a trailing odd digit. std::stoi throws on a
  // pair that is not hex.
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes.push_back(
        static_cast<std::uint8_t>(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16)));
  }
  return bytes;
}

// Pixel (c, r) of the 4 x 4 image: (40c + 13r, 200 - 30r + c, 37cr, 255 - 50c - 9r).
std::vector<Rgba> Formula() {
  // Rows run outer and columns inner, giving row-major order. The uint8_t casts wrap: at c = 3, r
  // = 3 blue is 37 x 9 = 333, which becomes 77, and alpha is 255 - 150 - 27 = 78.
  std::vector<Rgba> pixels;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      pixels.push_back(
          {static_cast<std::uint8_t>(40 * c + 13 * r), static_cast<std::uint8_t>(200 - 30 * r + c),
           static_cast<std::uint8_t>(37 * c * r), static_cast<std::uint8_t>(255 - 50 * c - 9 * r)});
    }
  }
  return pixels;
}

// One PNG fixture: the test-name suffix, the side passed to the decoder, the expected pixels in
// row-major order, and the file as hex.
struct WrittenElsewhere {
  const char* name;
  int size;
  std::vector<Rgba> pixels;
  const char* hex;
};

// Makes gtest print a parameter by its name instead of its bytes.
void PrintTo(const WrittenElsewhere& png, std::ostream* out) { *out << png.name; }

class PngFromLibpngTest : public ::testing::TestWithParam<WrittenElsewhere> {};

// PNGs that libpng 1.6 wrote: of the 4 x 4 image one a filter type on every row, and one that
// chose a filter per row and split its data over three IDAT chunks after a gAMA and a tEXt chunk;
// and a 2 x 2 image whose last pixel meets both of the Paeth predictor's ties (left against
// above-left in green and alpha, above against above-left in red).
TEST_P(PngFromLibpngTest, ReadsAsTheImageItWasGiven) {
  const WrittenElsewhere& png = GetParam();
  // DecodeIconImage reads the PNG bytes alone, checked against the side it is given.
  const IconImage image = DecodeIconImage(FromHex(png.hex), png.size);
  ASSERT_EQ(image.size, png.size);
  EXPECT_EQ(image.pixels, png.pixels);
}

INSTANTIATE_TEST_SUITE_P(
    Filters, PngFromLibpngTest,
    ::testing::Values(
        WrittenElsewhere{"None", 4, Formula(),
                         "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e000000"
                         "4f4944415408d7014400bbff0000c800ff28c900cd50ca009b78cb0069000daa00f635ab"
                         "25c45dac4a9285ad6f60001a8c00ed428d4abb6a8e9489928fde5700276e00e44f6f6fb2"
                         "7770de809f714d4ecb151d5d83746e340000000049454e44ae426082"},
        WrittenElsewhere{
            "Sub", 4, Formula(),
            "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e000000"
            "334944415408d7636438c1f05f8391e11c0c33f2ae62f8a6c1a87a0e8619a57a18de6a30"
            "7a9d836146f53c86271a8cf9e76018009da214b30c2a7b730000000049454e44ae426082"},
        WrittenElsewhere{"Up", 4, Formula(),
                         "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e000000"
                         "2e4944415408d7636238c1f05fe324c3d980530cb32b4e336432f13e62f8cefb48f53bef"
                         "23afefbc8ff2bf131600000de22051b8b976860000000049454e44ae426082"},
        WrittenElsewhere{"Average", 4, Formula(),
                         "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e000000"
                         "414944415408d7636638c1f05f2395c1cf268dc134208d418699d78da15cfa93ea63e94f"
                         "168fa53f793d66163167288271a43fc53e6696d260c88371a43fe53f060013ce1a9bb909"
                         "5bcc0000000049454e44ae426082"},
        WrittenElsewhere{"Paeth", 4, Formula(),
                         "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e000000"
                         "284944415408d7636138c1f05f8391e11c0cb3f03e62f8cecba80ac748025edf7919bdd0"
                         "05f2bf0300bb3b15a2f30ee1f70000000049454e44ae426082"},
        WrittenElsewhere{"ChosenPerRowInThreeChunks", 4, Formula(),
                         "89504e470d0a1a0a0000000d4948445200000004000000040806000000a9f19e7e000000"
                         "0467414d410000b18f0bfc61050000000c74455874436f6d6d656e74007465737457612b"
                         "e9000000104944415408d7636438c1f05f8391e11c0cb3f03e677e4b0200000010494441"
                         "5462f8cecba80ac748025edf7919bdd0059421f12a0000000849444154f2bf0300ba6f15"
                         "9f65ee49750000000049454e44ae426082"},
        WrittenElsewhere{
            "PaethTies",
            2,
            {{20, 20, 20, 20}, {40, 30, 30, 10}, {10, 0, 30, 40}, {100, 100, 100, 100}},
            "89504e470d0a1a0a0000000d494844520000000200000002080600000072b60d24000000"
            "1a4944415408d7631111111111e1e2fac6f2ed0d97884d8a9b0d0022840499059c436400"
            "00000049454e44ae426082"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- damaged icons

std::vector<std::uint8_t> Chunk(std::string_view type, const std::vector<std::uint8_t>& data) {
  // Type and data are assembled first because the CRC covers exactly those bytes, while the length
  // field counts only the data.
  std::vector<std::uint8_t> typeAndData(type.begin(), type.end());
  Append(typeAndData, data);
  std::vector<std::uint8_t> chunk;
  AppendBigEndian(chunk, static_cast<std::uint32_t>(data.size()));
  Append(chunk, typeAndData);
  AppendBigEndian(chunk, Crc(typeAndData));
  return chunk;
}

// By default this is a square 8-bit RGBA header without interlacing; the two bytes after the
// colour type (compression and filter method) are always 0.
std::vector<std::uint8_t> HeaderChunk(std::uint32_t side, std::uint8_t depth = 8,
                                      std::uint8_t colourType = 6, std::uint8_t interlace = 0) {
  std::vector<std::uint8_t> data;
  AppendBigEndian(data, side);
  AppendBigEndian(data, side);
  Append(data, {depth, colourType, 0, 0, interlace});
  return Chunk("IHDR", data);
}

// Deflates at level 9 into a zlib stream. A failure throws, so a broken fixture fails the test
// instead of producing bytes that look damaged.
std::vector<std::uint8_t> Deflated(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::uint8_t> packed(compressBound(static_cast<uLong>(bytes.size())));
  uLongf size = static_cast<uLongf>(packed.size());
  if (compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()), 9) != Z_OK) {
    throw std::runtime_error("compress2 failed");
  }
  // compressBound over-allocates, so the vector is cut to the size actually produced.
  packed.resize(size);
  return packed;
}

// The 2-pixel image's rows, unfiltered: opaque red, each row after its filter type byte.
std::vector<std::uint8_t> RedRows(std::uint8_t filter = 0) {
  // Each row is a filter byte and two 4-byte pixels, 9 bytes, 18 in all. The filter argument sets
  // every row's filter byte.
  std::vector<std::uint8_t> rows;
  for (int r = 0; r < 2; ++r) Append(rows, {filter, 255, 0, 0, 255, 255, 0, 0, 255});
  return rows;
}

std::vector<std::uint8_t> Png(const std::vector<std::vector<std::uint8_t>>& chunks) {
  // Joins the signature and the chunks without any checks, so tests can leave out or reorder
  // chunks.
  std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  for (const auto& chunk : chunks) Append(png, chunk);
  return png;
}

std::vector<std::uint8_t> GoodPng() {
  // The smallest valid image: header, one data chunk, and an empty IEND.
  return Png({HeaderChunk(2), Chunk("IDAT", Deflated(RedRows())), Chunk("IEND", {})});
}

// A control case: the good PNG must decode to four opaque red pixels, so each damage below fails
// only because of its damage.
TEST(PngDamageTest, TheUndamagedPngReads) {
  const std::vector<IconImage> read = DecodeIco(IcoOf({{2, GoodPng()}}));
  ASSERT_EQ(read.size(), 1u);
  EXPECT_EQ(read[0].pixels, std::vector<Rgba>(4, kOpaqueRed));
}

// png builds the damaged bytes when the case runs, and fault is a fragment the error message must
// contain.
struct PngDamage {
  const char* name;
  std::function<std::vector<std::uint8_t>()> png;  // the one image of a 2-pixel entry
  const char* fault;                               // what the error says
};

void PrintTo(const PngDamage& damage, std::ostream* out) { *out << damage.name; }

class PngDamageTest : public ::testing::TestWithParam<PngDamage> {};

TEST_P(PngDamageTest, IsRefusedNamingTheFault) {
  // Any exception other than BmpError escapes and fails the test; decoding without any exception
  // is reported by ADD_FAILURE.
  try {
    DecodeIco(IcoOf({{2, GetParam().png()}}));
    ADD_FAILURE() << "read without an error";
  } catch (const BmpError& error) {
    const std::string message = error.what();
    // The message must name the image index as well as the fault.
    EXPECT_NE(message.find("icon image 0: "), std::string::npos) << message;
    EXPECT_NE(message.find(GetParam().fault), std::string::npos) << message;
  }
}

// The offsets into GoodPng: the signature, IHDR at 8 (its CRC at 29), IDAT at 33 (its data at
// 41).
INSTANTIATE_TEST_SUITE_P(
    Cases, PngDamageTest,
    ::testing::Values(
        PngDamage{"WrongSignature",
                  [] {
                    auto png = GoodPng();
                    // One changed byte of the signature makes the data neither a PNG nor a bitmap.
                    png[1] = 'Q';
                    return png;
                  },
                  "neither a PNG nor a bitmap"},
        PngDamage{"BadHeaderCrc",
                  [] {
                    auto png = GoodPng();
                    // The IHDR CRC occupies bytes 29 to 32, so this flips a bit in its last byte.
                    png[32] ^= 1;
                    return png;
                  },
                  "IHDR fails its CRC"},
        PngDamage{"BadDataCrc",
                  [] {
                    auto png = GoodPng();
                    // Byte 45 is inside the IDAT data, which starts at 41. The chunk CRC no longer
                    // matches and is caught before inflation.
                    png[45] ^= 0x10;
                    return png;
                  },
                  "IDAT fails its CRC"},
        PngDamage{"CutInsideTheData",
                  [] {
                    auto png = GoodPng();
                    // The file ends 4 bytes into the IDAT data.
                    png.resize(45);
                    return png;
                  },
                  "ends inside the PNG chunk data"},
        PngDamage{"NoEnd",
                  [] {
                    // Without IEND the reader runs out where the next chunk header would start.
                    return Png({HeaderChunk(2), Chunk("IDAT", Deflated(RedRows()))});
                  },
                  "ends inside the PNG chunk header"},
        PngDamage{"ALengthPastTheEnd",
                  [] {
                    auto png = GoodPng();
                    // Byte 8 is the top byte of IHDR's big-endian length, so the length becomes at
                    // least 0x7F000000.
                    png[8] = 0x7F;
                    return png;
                  },
                  "ends inside the PNG chunk data"},
        PngDamage{"BytesAfterTheEnd",
                  [] {
                    auto png = GoodPng();
                    png.push_back(0);
                    return png;
                  },
                  "1 bytes follow the PNG's IEND"},
        PngDamage{
            "DataBeforeTheHeader",
            [] {
              // The data chunk comes before the header, so the first chunk is not IHDR.
              return Png({Chunk("IDAT", Deflated(RedRows())), HeaderChunk(2), Chunk("IEND", {})});
            },
            "starts with IDAT, not IHDR"},
        PngDamage{"ThreePixelsInATwoPixelEntry",
                  [] {
                    std::vector<std::uint8_t> rows;
                    // Three rows of 1 + 3 x 4 = 13 bytes for a 3 x 3 header, inside an entry that
                    // says 2.
                    for (int r = 0; r < 3; ++r) Append(rows, std::vector<std::uint8_t>(13, 0));
                    return Png({HeaderChunk(3), Chunk("IDAT", Deflated(rows)), Chunk("IEND", {})});
                  },
                  "is 3 x 3, its entry says 2"},
        PngDamage{"ColourWithoutAlpha",
                  [] {
                    // Colour type 2 (RGB) gives rows of 1 + 2 x 3 = 7 bytes, and the error names
                    // both the depth and the type.
                    return Png({HeaderChunk(2, 8, 2),
                                Chunk("IDAT", Deflated({0, 1, 2, 3, 4, 5, 6, 0, 1, 2, 3, 4, 5, 6})),
                                Chunk("IEND", {})});
                  },
                  "not 8-bit RGBA (bit depth 8, colour type 2)"},
        PngDamage{"SixteenBitsAChannel",
                  [] {
                    // A depth of 16 over 8-bit rows is refused on the header alone, as the
                    // expected message shows.
                    return Png({HeaderChunk(2, 16), Chunk("IDAT", Deflated(RedRows())),
                                Chunk("IEND", {})});
                  },
                  "not 8-bit RGBA (bit depth 16, colour type 6)"},
        PngDamage{"Interlaced",
                  [] {
                    return Png({HeaderChunk(2, 8, 6, 1), Chunk("IDAT", Deflated(RedRows())),
                                Chunk("IEND", {})});
                  },
                  "interlaced"},
        PngDamage{"APalette",
                  [] {
                    // A palette chunk is refused even though the rows are otherwise valid.
                    return Png({HeaderChunk(2), Chunk("PLTE", {0, 0, 0}),
                                Chunk("IDAT", Deflated(RedRows())), Chunk("IEND", {})});
                  },
                  "chunk PLTE"},
        PngDamage{"DataSplitByAnotherChunk",
                  [] {
                    const auto packed = Deflated(RedRows());
                    const std::size_t half = packed.size() / 2;
                    // The stream is split in two, with a tEXt chunk between the halves.
                    return Png({HeaderChunk(2), Chunk("IDAT", Slice(packed, 0, half)),
                                Chunk("tEXt", {'a', 0, 'b'}),
                                Chunk("IDAT", Slice(packed, half, packed.size() - half)),
                                Chunk("IEND", {})});
                  },
                  "IDAT chunks are not one after another"},
        PngDamage{"NoData",
                  [] {
                    return Png({HeaderChunk(2), Chunk("IEND", {})});
                  },
                  "no IDAT chunk"},
        PngDamage{"ARowShort",
                  [] {
                    auto rows = RedRows();
                    // Losing the last byte leaves 17 of the 18 row bytes.
                    rows.pop_back();
                    return Png({HeaderChunk(2), Chunk("IDAT", Deflated(rows)), Chunk("IEND", {})});
                  },
                  "holds 17 bytes of rows, not 18"},
        PngDamage{"AByteTooMany",
                  [] {
                    auto rows = RedRows();
                    rows.push_back(0);
                    return Png({HeaderChunk(2), Chunk("IDAT", Deflated(rows)), Chunk("IEND", {})});
                  },
                  "more than its 18 bytes of rows"},
        PngDamage{"StreamCutShort",
                  [] {
                    auto packed = Deflated(RedRows());
                    // A zlib stream ends in a 4-byte Adler-32, so cutting 6 bytes also removes the
                    // end of the deflate data.
                    packed.resize(packed.size() - 6);
                    return Png({HeaderChunk(2), Chunk("IDAT", packed), Chunk("IEND", {})});
                  },
                  "data stream is cut short"},
        PngDamage{"WrongStreamChecksum",
                  [] {
                    auto packed = Deflated(RedRows());
                    // Flipping a bit in the last Adler-32 byte lets inflation finish but fails the
                    // check, and zlib reports incorrect data check.
                    packed.back() ^= 1;
                    return Png({HeaderChunk(2), Chunk("IDAT", packed), Chunk("IEND", {})});
                  },
                  "data stream is damaged: incorrect data check"},
        PngDamage{"BytesAfterTheStream",
                  [] {
                    auto packed = Deflated(RedRows());
                    packed.push_back(0);
                    return Png({HeaderChunk(2), Chunk("IDAT", packed), Chunk("IEND", {})});
                  },
                  "1 bytes follow the end of the PNG's data stream"},
        PngDamage{
            "UnknownFilterType",
            [] {
              // Filter types run from 0 to 4, so 5 is unknown.
              return Png({HeaderChunk(2), Chunk("IDAT", Deflated(RedRows(5))), Chunk("IEND", {})});
            },
            "row 0 has filter type 5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IcoFileTest, WritingRejectsWhatNoIconCanHold) {
  // The cases are no images, a side of 0, a side of 257 (over the 256 limit), and 3 pixels for a 2
  // x 2 image.
  EXPECT_THROW(EncodeIco({}), BmpError);
  EXPECT_THROW(EncodeIco({IconImage{0, {}}}), BmpError);
  EXPECT_THROW(EncodeIco({IconImage{257, std::vector<Rgba>(257 * 257)}}), BmpError);
  EXPECT_THROW(EncodeIco({IconImage{2, std::vector<Rgba>(3)}}), BmpError);
}

class IcoCorruptionTest : public ::testing::TestWithParam<Corruption> {};

TEST_P(IcoCorruptionTest, IsRejected) {
  // Bitmap images of 2 and 3 pixels, the first fully opaque, the second with a clear corner.
  std::vector<std::uint8_t> bytes =
      EncodeIco({Square(2, [](int, int) { return kOpaqueRed; }),
                 Square(3, [](int c, int r) { return c == 0 && r == 0 ? kClear : kOpaqueRed; })},
                IconEncoding::kBitmap);
  // The undamaged icon must decode first. It is 190 bytes: 38 directory bytes, 40 + 16 + 8 for the
  // first image and 40 + 36 + 12 for the second.
  ASSERT_NO_THROW(DecodeIco(bytes));
  GetParam().apply(bytes);
  EXPECT_THROW(DecodeIco(bytes), BmpError);
}

// Offsets: entries at 6 and 22, the first image at 38 (its mask at 38 + 40 + 16), the second at
// 38 + 64 = 102 (its colour rows at 142, the mask's top row, stored last, at 142 + 36 + 8).
INSTANTIATE_TEST_SUITE_P(
    Cases, IcoCorruptionTest,
    ::testing::Values(
        Corruption{"Empty", [](auto& b) { b.clear(); }},
        Corruption{"ACursor", [](auto& b) { b[2] = 2; }},
        Corruption{"NoImages", [](auto& b) { b[4] = 0; }},
        Corruption{"CutInsideTheEntries", [](auto& b) { b.resize(30); }},
        Corruption{"CutInsideTheLastImage", [](auto& b) { b.pop_back(); }},
        Corruption{"TrailingByte", [](auto& b) { b.push_back(0); }},
        Corruption{"NotSquare", [](auto& b) { b[7] = 3; }},
        Corruption{"EightBits", [](auto& b) { b[12] = 8; }},
        Corruption{"SizeFieldWrong", [](auto& b) { PutU32(b, 14, U32At(b, 14) + 4); }},
        Corruption{"SizeFieldPastTheEnd", [](auto& b) { PutU32(b, 30, 0xFFFFFFF0); }},
        Corruption{"OffsetWithAGap", [](auto& b) { PutU32(b, 34, U32At(b, 34) + 4); }},
        Corruption{"HeightNotDoubled", [](auto& b) { PutU32(b, 38 + 8, 2); }},
        Corruption{"Compressed", [](auto& b) { PutU32(b, 38 + 16, 3); }},
        Corruption{"NeitherHeader", [](auto& b) { PutU32(b, 38, 12); }},
        Corruption{"ClearPixelNotMasked", [](auto& b) { b[142 + 36 + 8] = 0; }},
        Corruption{"OpaquePixelMasked", [](auto& b) { b[38 + 40 + 16] = 0x80; }},
        Corruption{"MaskPaddingSet", [](auto& b) { b[38 + 40 + 16 + 1] = 0x01; }}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zarvo::pictures
