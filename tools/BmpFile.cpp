// Writing and reading uncompressed bottom-up BMP files, and ICO files of 32-bit images held as
// PNGs or as bitmaps.
#include "tools/BmpFile.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <string>
#include <utility>

#define ZLIB_CONST
#include <zlib.h>

namespace zarvo::pictures {
namespace {

// BMP file header and BITMAPINFOHEADER sizes, in bytes.
constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
// No picture of ours comes near this; it keeps the size arithmetic far from overflow.
constexpr int kMaxSide = 4096;

// BMP files here take only 4, 8 or 24 bits; the 32-bit icon bitmaps have their own reader and
// writer below.
bool ValidDepth(int bitsPerPixel) {
  return bitsPerPixel == 4 || bitsPerPixel == 8 || bitsPerPixel == 24;
}

// Rows are padded to whole 4-byte words. Width 5 at 24 bits is 120 bits, giving (120 + 31) / 32 *
// 4 = 16 bytes; width 10 at 1 bit gives 4 bytes.
std::size_t RowStride(int width, int bitsPerPixel) {
  const std::size_t bits = static_cast<std::size_t>(width) * static_cast<std::size_t>(bitsPerPixel);
  return (bits + 31) / 32 * 4;
}

void CheckShape(int width, int height, int bitsPerPixel, std::size_t paletteSize) {
  // The kMaxSide bound comes first, so later products of width, height and bits stay small.
  if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
    throw BmpError("bitmap size " + std::to_string(width) + " x " + std::to_string(height) +
                   " is out of range");
  }
  if (!ValidDepth(bitsPerPixel)) {
    throw BmpError("unsupported bits per pixel: " + std::to_string(bitsPerPixel));
  }
  if (bitsPerPixel == 24 && paletteSize != 0) {
    throw BmpError("a 24-bit bitmap has no palette");
  }
  // Paletted depths need 1 to 2^bits entries, so 1-16 at 4 bits and 1-256 at 8.
  if (bitsPerPixel != 24 && (paletteSize < 1 || paletteSize > (std::size_t{1} << bitsPerPixel))) {
    throw BmpError("palette of " + std::to_string(paletteSize) + " entries does not suit " +
                   std::to_string(bitsPerPixel) + " bits per pixel");
  }
}

// Writer grows a byte vector. Integers are little-endian, as BMP and ICO need, except
// U32BigEndian, which PNG needs.
class Writer {
 public:
  void U8(std::uint8_t value) { bytes_.push_back(value); }
  void U16(std::uint16_t value) {
    U8(static_cast<std::uint8_t>(value));
    U8(static_cast<std::uint8_t>(value >> 8));
  }
  void U32(std::uint32_t value) {
    U16(static_cast<std::uint16_t>(value));
    U16(static_cast<std::uint16_t>(value >> 16));
  }
  void U32BigEndian(std::uint32_t value) {
    // Most significant byte first: 13 is written as 00 00 00 0D.
    for (int shift = 24; shift >= 0; shift -= 8) U8(static_cast<std::uint8_t>(value >> shift));
  }
  void Append(std::span<const std::uint8_t> bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
  }
  std::size_t Size() const { return bytes_.size(); }
  // The span views the vector, so the next write may invalidate it. WriteChunk uses it only before
  // writing more.
  std::span<const std::uint8_t> Since(std::size_t position) const {
    return std::span(bytes_).subspan(position);
  }
  std::vector<std::uint8_t> Take() { return std::move(bytes_); }

 private:
  std::vector<std::uint8_t> bytes_;
};

// A span and a cursor; every read is checked against what is left, in subtract form.
class Reader {
 public:
  // Position never passes the end because every advance goes through Need, so Left() cannot wrap.
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::size_t Position() const { return position_; }
  std::size_t Left() const { return bytes_.size() - position_; }

  void Need(std::size_t count, const char* what) const {
    // Comparing against Left() rather than adding count to the position keeps a huge count from
    // overflowing.
    if (count > Left()) {
      throw BmpError(std::string("file ends inside the ") + what);
    }
  }
  std::uint8_t U8() {
    Need(1, "data");
    return bytes_[position_++];
  }
  std::uint16_t U16() {
    // The low byte is read in its own statement, which fixes the order of the two reads.
    const std::uint16_t low = U8();
    return static_cast<std::uint16_t>(low | (U8() << 8));
  }
  std::uint32_t U32() {
    const std::uint32_t low = U16();
    return low | (static_cast<std::uint32_t>(U16()) << 16);
  }
  std::uint32_t U32BigEndian() {
    Need(4, "data");
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value = value << 8 | bytes_[position_++];
    return value;
  }
  std::span<const std::uint8_t> Bytes(std::size_t count, const char* what) {
    // The returned span views the caller's input; nothing is copied.
    Need(count, what);
    const auto part = bytes_.subspan(position_, count);
    position_ += count;
    return part;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t position_ = 0;
};

// ICO directory header and per-image entry sizes in bytes, and the largest side an entry can
// describe.
constexpr std::size_t kIconDirectorySize = 6;
constexpr std::size_t kIconEntrySize = 16;
constexpr int kMaxIconSide = 256;

// Four bytes a pixel: a 16-pixel image takes 1024 bytes.
std::size_t IconColourBytes(int size) {
  return static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4;
}

std::size_t IconImageBytes(int size) {
  // Header, colour rows and 1-bit mask rows padded to 4 bytes. Side 16 gives 40 + 1024 + 4 * 16 =
  // 1128. Side 48 gives 40 + 9216 + 8 * 48 = 9640.
  return kInfoHeaderSize + IconColourBytes(size) +
         RowStride(size, 1) * static_cast<std::size_t>(size);
}

void WriteBitmapImage(Writer& out, const IconImage& image) {
  const std::size_t maskStride = RowStride(image.size, 1);
  out.U32(kInfoHeaderSize);
  out.U32(static_cast<std::uint32_t>(image.size));
  // An icon bitmap's height counts both halves, so it is twice the side.
  out.U32(static_cast<std::uint32_t>(2 * image.size));  // colour rows and mask rows
  out.U16(1);
  out.U16(32);
  out.U32(0);  // BI_RGB
  out.U32(static_cast<std::uint32_t>(IconImageBytes(image.size) - kInfoHeaderSize));
  for (int i = 0; i < 4; ++i) out.U32(0);  // resolution, palette
  // The colour rows are written bottom row first, in blue, green, red, alpha order.
  for (int row = image.size - 1; row >= 0; --row) {
    for (int column = 0; column < image.size; ++column) {
      const Rgba& colour = image.At(column, row);
      out.U8(colour.blue);
      out.U8(colour.green);
      out.U8(colour.red);
      out.U8(colour.alpha);
    }
  }
  // The mask matters only to systems that ignore alpha; it leaves out what alpha leaves out.
  for (int row = image.size - 1; row >= 0; --row) {
    std::vector<std::uint8_t> line(maskStride, 0);
    for (int column = 0; column < image.size; ++column) {
      // A set bit marks a transparent pixel, with the leftmost pixel in the high bit: column 9
      // sets 0x40 in byte 1.
      if (image.At(column, row).alpha == 0) {
        line[static_cast<std::size_t>(column) / 8] |=
            static_cast<std::uint8_t>(0x80 >> (column % 8));
      }
    }
    for (std::uint8_t byte : line) out.U8(byte);
  }
}

IconImage ReadBitmapImage(std::span<const std::uint8_t> bytes, int size) {
  // Only the exact shape WriteBitmapImage produces is accepted. Total length, header fields, zero
  // trailing fields, mask agreeing with alpha and clear padding bits are all checked.
  if (bytes.size() != IconImageBytes(size)) {
    throw BmpError("the bitmap takes " + std::to_string(bytes.size()) + " bytes, a " +
                   std::to_string(size) + "-pixel one takes " +
                   std::to_string(IconImageBytes(size)));
  }
  Reader in(bytes);
  const std::uint32_t headerSize = in.U32();
  const std::uint32_t width = in.U32();
  const std::uint32_t height = in.U32();
  const int planes = in.U16();
  const int bits = in.U16();
  const std::uint32_t compression = in.U32();
  const std::uint32_t imageSize = in.U32();
  if (headerSize != kInfoHeaderSize || width != static_cast<std::uint32_t>(size) ||
      height != static_cast<std::uint32_t>(2 * size) || planes != 1 || bits != 32 ||
      compression != 0 || imageSize != bytes.size() - kInfoHeaderSize) {
    throw BmpError("the bitmap's header does not match its entry");
  }
  for (int k = 0; k < 4; ++k) {
    if (in.U32() != 0) throw BmpError("the bitmap's header has resolution or palette fields");
  }
  // These reads cannot run short, since the total length was checked; they step through the colour
  // part and then the mask.
  const auto colour = in.Bytes(IconColourBytes(size), "bitmap rows");
  const std::size_t maskStride = RowStride(size, 1);
  const auto mask = in.Bytes(maskStride * static_cast<std::size_t>(size), "bitmap mask");

  IconImage image;
  image.size = size;
  image.pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (int row = 0; row < size; ++row) {
    // Rows are stored bottom-up: with side 16, image row 0 is file row 15.
    const std::size_t fileRow = static_cast<std::size_t>(size - 1 - row);
    const auto line = colour.subspan(fileRow * static_cast<std::size_t>(size) * 4,
                                     static_cast<std::size_t>(size) * 4);
    const auto maskLine = mask.subspan(fileRow * maskStride, maskStride);
    for (int column = 0; column < size; ++column) {
      const auto c = static_cast<std::size_t>(column);
      // The file holds blue, green, red, alpha; Rgba takes red, green, blue, alpha.
      const Rgba pixel{line[4 * c + 2], line[4 * c + 1], line[4 * c], line[4 * c + 3]};
      const bool masked = (maskLine[c / 8] & (0x80 >> (c % 8))) != 0;
      if (masked != (pixel.alpha == 0)) {
        throw BmpError("the mask and alpha disagree at (" + std::to_string(column) + ", " +
                       std::to_string(row) + ")");
      }
      image.At(column, row) = pixel;
    }
    // Bits past the last column must be clear. Side 20 has a 4-byte mask row, so bits 20 to 31 are
    // checked.
    for (std::size_t c = static_cast<std::size_t>(size); c < maskStride * 8; ++c) {
      if ((maskLine[c / 8] & (0x80 >> (c % 8))) != 0) {
        throw BmpError("mask padding bits are set in row " + std::to_string(row));
      }
    }
  }
  return image;
}

constexpr std::array<std::uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr std::size_t kPngPixelBytes = 4;  // red, green, blue, alpha
constexpr int kPngFilterTypes = 5;

bool StartsWithPngSignature(std::span<const std::uint8_t> bytes) {
  // The function needs at least the eight signature bytes, all matching.
  return bytes.size() >= kPngSignature.size() &&
         std::equal(kPngSignature.begin(), kPngSignature.end(), bytes.begin());
}

std::uint32_t ChunkCrc(std::span<const std::uint8_t> typeAndData) {
  // CRC-32 over the chunk type and data, started from the initial value zlib's crc32 returns for
  // no data.
  return static_cast<std::uint32_t>(
      crc32(crc32(0, nullptr, 0), typeAndData.data(), static_cast<uInt>(typeAndData.size())));
}

void WriteChunk(Writer& out, const char (&type)[5], std::span<const std::uint8_t> data) {
  // The length counts only the data. The CRC starts at the type, which is why start is taken after
  // the length.
  out.U32BigEndian(static_cast<std::uint32_t>(data.size()));
  const std::size_t start = out.Size();
  for (int i = 0; i < 4; ++i) out.U8(static_cast<std::uint8_t>(type[i]));
  out.Append(data);
  out.U32BigEndian(ChunkCrc(out.Since(start)));
}

// What a row filter adds back to a byte, from the byte a pixel to the left, the one above and
// the one above-left (0 beyond the image's edge).
int Predict(int filter, int left, int up, int upLeft) {
  // Filter 0 and any other value predict 0. Filter 3 averages rounding down. Filter 4 picks the
  // neighbour nearest left + up - upLeft, preferring left, then up, on ties. With left 10, up 20
  // and upLeft 15, the estimate is 15 and the distances 5, 5 and 0 pick upLeft. With upLeft 5
  // instead, the estimate is 25 and the distances 15, 5 and 20 pick up.
  switch (filter) {
    case 1:
      return left;
    case 2:
      return up;
    case 3:
      return (left + up) / 2;
    case 4: {
      const int estimate = left + up - upLeft;
      const int toLeft = std::abs(estimate - left);
      const int toUp = std::abs(estimate - up);
      const int toUpLeft = std::abs(estimate - upLeft);
      if (toLeft <= toUp && toLeft <= toUpLeft) return left;
      return toUp <= toUpLeft ? up : upLeft;
    }
    default:
      return 0;
  }
}

// The rows (each `stride` bytes) each filtered with `filter` after its filter type byte.
std::vector<std::uint8_t> FilterRows(const std::vector<std::uint8_t>& rows, std::size_t stride,
                                     int filter) {
  std::vector<std::uint8_t> filtered;
  // Each row gains one filter type byte.
  filtered.reserve(rows.size() + rows.size() / stride);
  for (std::size_t start = 0; start < rows.size(); start += stride) {
    filtered.push_back(static_cast<std::uint8_t>(filter));
    for (std::size_t i = 0; i < stride; ++i) {
      const std::size_t at = start + i;
      // Neighbours come from the raw rows, not the filtered output, as a decoder will rebuild
      // them.
      const int left = i >= kPngPixelBytes ? rows[at - kPngPixelBytes] : 0;
      const int up = start > 0 ? rows[at - stride] : 0;
      const int upLeft = start > 0 && i >= kPngPixelBytes ? rows[at - stride - kPngPixelBytes] : 0;
      // The byte subtraction wraps modulo 256: a raw 3 with a prediction of 10 is stored as 249.
      filtered.push_back(static_cast<std::uint8_t>(rows[at] - Predict(filter, left, up, upLeft)));
    }
  }
  return filtered;
}

std::vector<std::uint8_t> Deflate(const std::vector<std::uint8_t>& bytes) {
  // Same single-call pattern as compressBound and compress2 elsewhere, here at best compression.
  uLongf packedSize = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> packed(packedSize);
  const int result = compress2(packed.data(), &packedSize, bytes.data(),
                               static_cast<uLong>(bytes.size()), Z_BEST_COMPRESSION);
  if (result != Z_OK) throw BmpError(std::string("cannot compress the image: ") + zError(result));
  packed.resize(packedSize);
  return packed;
}

void WritePngImage(Writer& out, const IconImage& image) {
  const std::size_t stride = static_cast<std::size_t>(image.size) * kPngPixelBytes;
  std::vector<std::uint8_t> rows;
  rows.reserve(stride * static_cast<std::size_t>(image.size));
  for (const Rgba& pixel : image.pixels) {
    // Pixels are taken in row-major order, top row first, as red, green, blue, alpha.
    rows.insert(rows.end(), {pixel.red, pixel.green, pixel.blue, pixel.alpha});
  }
  // Flat colours deflate best unfiltered, gradients filtered: of the five filters, each applied
  // to every row, the one that deflates smallest is kept.
  std::vector<std::uint8_t> data;
  // Each filter costs a full compression. The strict < keeps the earlier filter on a tie.
  for (int filter = 0; filter < kPngFilterTypes; ++filter) {
    std::vector<std::uint8_t> packed = Deflate(FilterRows(rows, stride, filter));
    if (filter == 0 || packed.size() < data.size()) data = std::move(packed);
  }

  // IHDR comes first with its 13 bytes, then a single IDAT holding all the data, then an empty
  // IEND.
  out.Append(kPngSignature);
  Writer header;
  header.U32BigEndian(static_cast<std::uint32_t>(image.size));
  header.U32BigEndian(static_cast<std::uint32_t>(image.size));
  header.U8(8);  // bits a channel
  header.U8(6);  // colour with alpha
  header.U8(0);  // deflate
  header.U8(0);  // the five row filters
  header.U8(0);  // not interlaced
  WriteChunk(out, "IHDR", header.Since(0));
  WriteChunk(out, "IDAT", data);
  WriteChunk(out, "IEND", {});
}

// The PNG's rows, inflated: exactly `size` bytes, the stream ending with the data.
std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> packed, std::size_t size) {
  z_stream stream{};
  if (const int result = inflateInit(&stream); result != Z_OK) {
    throw BmpError(std::string("cannot inflate: ") + zError(result));
  }
  // One spare byte catches a stream that runs on past the rows.
  std::vector<std::uint8_t> rows(size + 1);
  stream.next_in = packed.data();
  stream.avail_in = static_cast<uInt>(packed.size());
  stream.next_out = rows.data();
  stream.avail_out = static_cast<uInt>(rows.size());
  const int result = inflate(&stream, Z_FINISH);
  // produced counts up to size + 1; reaching the spare byte means the stream holds more than the
  // rows.
  const std::size_t produced = rows.size() - stream.avail_out;
  const std::size_t unread = stream.avail_in;
  const std::string detail = stream.msg ? stream.msg : zError(result);
  inflateEnd(&stream);
  if (produced > size) {
    throw BmpError("the PNG's data holds more than its " + std::to_string(size) + " bytes of rows");
  }
  // Success needs the stream to end, the rows to fill exactly size bytes, and no packed input to
  // be left over.
  if (result == Z_STREAM_END) {
    if (produced != size) {
      throw BmpError("the PNG's data holds " + std::to_string(produced) + " bytes of rows, not " +
                     std::to_string(size));
    }
    if (unread != 0) {
      throw BmpError(std::to_string(unread) + " bytes follow the end of the PNG's data stream");
    }
    // Dropping the spare byte leaves exactly size bytes.
    rows.pop_back();
    return rows;
  }
  // With spare output room, a buffer error here means the input ran out before the stream ended.
  if (result == Z_BUF_ERROR) throw BmpError("the PNG's data stream is cut short");
  throw BmpError("the PNG's data stream is damaged: " + detail);
}

// A PNG of 8-bit RGBA, `size` pixels a side, not interlaced: IHDR first, the IDAT chunks one
// after another, IEND last, every chunk's CRC right. Other writers' ancillary chunks are skipped.
IconImage ReadPngImage(std::span<const std::uint8_t> bytes, int size) {
  Reader in(bytes);
  in.Bytes(kPngSignature.size(), "PNG signature");
  std::vector<std::uint8_t> packed;
  bool seenHeader = false;
  bool seenData = false;
  bool dataEnded = false;
  for (;;) {
    // Length and type are checked together, so a truncated header gets one message.
    in.Need(8, "PNG chunk header");
    const std::uint32_t length = in.U32BigEndian();
    const auto typeBytes = in.Bytes(4, "PNG chunk header");
    const std::string type(typeBytes.begin(), typeBytes.end());
    if (!std::all_of(type.begin(), type.end(),
                     [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); })) {
      throw BmpError("a PNG chunk has no name of four letters");
    }
    // The chunk's type and data, which its CRC covers.
    const std::size_t start = in.Position() - 4;
    // Bytes checks the length against what is left, so a huge length fails here rather than
    // overflowing.
    const auto data = in.Bytes(length, "PNG chunk data");
    const std::uint32_t crc = in.U32BigEndian();
    if (crc != ChunkCrc(bytes.subspan(start, 4 + data.size()))) {
      throw BmpError("the PNG chunk " + type + " fails its CRC");
    }
    if (!seenHeader) {
      if (type != "IHDR") throw BmpError("the PNG starts with " + type + ", not IHDR");
      // 13 bytes: width, height, then bit depth, colour type, compression, filter and interlace
      // bytes.
      if (length != 13) throw BmpError("the PNG's IHDR is not 13 bytes");
      Reader header(data);
      const std::uint32_t width = header.U32BigEndian();
      const std::uint32_t height = header.U32BigEndian();
      if (width != static_cast<std::uint32_t>(size) || height != static_cast<std::uint32_t>(size)) {
        throw BmpError("the PNG is " + std::to_string(width) + " x " + std::to_string(height) +
                       ", its entry says " + std::to_string(size) + " pixels a side");
      }
      const int depth = header.U8();
      const int colourType = header.U8();
      if (depth != 8 || colourType != 6) {
        throw BmpError("the PNG is not 8-bit RGBA (bit depth " + std::to_string(depth) +
                       ", colour type " + std::to_string(colourType) + ")");
      }
      // When the first byte is nonzero the second is not read, but the error is the same either
      // way.
      if (header.U8() != 0 || header.U8() != 0) {
        throw BmpError("the PNG names an unknown compression or filter method");
      }
      if (header.U8() != 0) throw BmpError("the PNG is interlaced");
      seenHeader = true;
    } else if (type == "IDAT") {
      // dataEnded is set once any other chunk follows an IDAT, so a later IDAT is rejected.
      if (dataEnded) throw BmpError("the PNG's IDAT chunks are not one after another");
      seenData = true;
      packed.insert(packed.end(), data.begin(), data.end());
    } else if (type == "IEND") {
      if (length != 0) throw BmpError("the PNG's IEND is not empty");
      break;
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      // A critical chunk: a palette or a second header changes what the data means.
      throw BmpError("the PNG holds a chunk " + type + ", which an icon's PNG has no use for");
    }
    if (seenData && type != "IDAT") dataEnded = true;
  }
  // Nothing may follow IEND.
  if (in.Left() != 0) throw BmpError(std::to_string(in.Left()) + " bytes follow the PNG's IEND");
  if (!seenData) throw BmpError("the PNG has no IDAT chunk");

  const std::size_t stride = static_cast<std::size_t>(size) * kPngPixelBytes;
  // Each row is a filter byte plus its pixels: a 16-pixel side inflates to (64 + 1) * 16 = 1040
  // bytes.
  std::vector<std::uint8_t> rows = Inflate(packed, (stride + 1) * static_cast<std::size_t>(size));
  IconImage image;
  image.size = size;
  image.pixels.resize(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
  for (std::size_t row = 0; row < static_cast<std::size_t>(size); ++row) {
    std::uint8_t* line = rows.data() + row * (stride + 1);
    const int filter = *line++;
    if (filter >= kPngFilterTypes) {
      throw BmpError("the PNG's row " + std::to_string(row) + " has filter type " +
                     std::to_string(filter));
    }
    // The row above, already unfiltered in place.
    const std::uint8_t* above = row == 0 ? nullptr : line - (stride + 1);
    // Rows are rebuilt left to right and top to bottom, so left and upLeft read bytes already
    // restored. The addition wraps modulo 256.
    for (std::size_t i = 0; i < stride; ++i) {
      const int left = i >= kPngPixelBytes ? line[i - kPngPixelBytes] : 0;
      const int up = above ? above[i] : 0;
      const int upLeft = above && i >= kPngPixelBytes ? above[i - kPngPixelBytes] : 0;
      line[i] = static_cast<std::uint8_t>(line[i] + Predict(filter, left, up, upLeft));
    }
    for (std::size_t column = 0; column < static_cast<std::size_t>(size); ++column) {
      const std::uint8_t* pixel = line + column * kPngPixelBytes;
      // PNG bytes are already red, green, blue, alpha, matching Rgba.
      image.pixels[row * static_cast<std::size_t>(size) + column] = {pixel[0], pixel[1], pixel[2],
                                                                     pixel[3]};
    }
  }
  return image;
}

IconImage ReadIconImage(std::span<const std::uint8_t> bytes, int size) {
  // The format is chosen from the first bytes: a PNG signature, or a bitmap header size of 40
  // stored little-endian.
  if (StartsWithPngSignature(bytes)) return ReadPngImage(bytes, size);
  if (bytes.size() >= 4 && bytes[0] == kInfoHeaderSize && bytes[1] == 0 && bytes[2] == 0 &&
      bytes[3] == 0) {
    return ReadBitmapImage(bytes, size);
  }
  throw BmpError("neither a PNG nor a bitmap");
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const Rgba& colour) {
  // int{} makes the 8-bit channels print as numbers rather than characters.
  return out << "(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue}
             << ", alpha " << int{colour.alpha} << ")";
}

const Rgba& IconImage::At(int column, int row) const {
  // Pixels are bounds-checked and stored row-major, top row first.
  if (column < 0 || column >= size || row < 0 || row >= size) {
    throw std::out_of_range("pixel (" + std::to_string(column) + ", " + std::to_string(row) +
                            ") is outside the icon image");
  }
  return pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(size) +
                static_cast<std::size_t>(column)];
}

Rgba& IconImage::At(int column, int row) {
  // The non-const overload reuses the checked const one. Dropping const is sound because *this is
  // not const here.
  return const_cast<Rgba&>(static_cast<const IconImage&>(*this).At(column, row));
}

std::ostream& operator<<(std::ostream& out, const Rgb& colour) {
  return out << "(" << int{colour.red} << ", " << int{colour.green} << ", " << int{colour.blue}
             << ")";
}

Bitmap::Bitmap(int width, int height, int bitsPerPixel, std::vector<Rgb> palette, Rgb fill)
    : width(width),
      height(height),
      bitsPerPixel(bitsPerPixel),
      palette(std::move(palette)),
      pixels(static_cast<std::size_t>(std::max(width, 0)) *
                 static_cast<std::size_t>(std::max(height, 0)),
             fill) {}

const Rgb& Bitmap::At(int column, int row) const {
  if (column < 0 || column >= width || row < 0 || row >= height) {
    throw std::out_of_range("pixel (" + std::to_string(column) + ", " + std::to_string(row) +
                            ") is outside the bitmap");
  }
  return pixels[static_cast<std::size_t>(row) * static_cast<std::size_t>(width) +
                static_cast<std::size_t>(column)];
}

Rgb& Bitmap::At(int column, int row) {
  return const_cast<Rgb&>(static_cast<const Bitmap&>(*this).At(column, row));
}

std::vector<std::uint8_t> EncodeBmp(const Bitmap& bitmap) {
  // Shape and pixel count are checked before anything is written.
  CheckShape(bitmap.width, bitmap.height, bitmap.bitsPerPixel, bitmap.palette.size());
  if (bitmap.pixels.size() !=
      static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height)) {
    throw BmpError("pixel count does not match the bitmap size");
  }
  const std::size_t stride = RowStride(bitmap.width, bitmap.bitsPerPixel);
  const std::size_t imageSize = stride * static_cast<std::size_t>(bitmap.height);
  // Pixel data follows the headers and the 4-byte palette entries. An 8-bit, 16-colour bitmap 10 x
  // 5 has offBits 14 + 40 + 64 = 118, a 12-byte stride, 60 image bytes and a 178-byte file.
  const std::size_t offBits = kFileHeaderSize + kInfoHeaderSize + 4 * bitmap.palette.size();

  Writer out;
  out.U8('B');
  out.U8('M');
  out.U32(static_cast<std::uint32_t>(offBits + imageSize));
  out.U32(0);  // two reserved words
  out.U32(static_cast<std::uint32_t>(offBits));

  out.U32(kInfoHeaderSize);
  out.U32(static_cast<std::uint32_t>(bitmap.width));
  out.U32(static_cast<std::uint32_t>(bitmap.height));  // positive: bottom-up
  out.U16(1);                                          // planes
  out.U16(static_cast<std::uint16_t>(bitmap.bitsPerPixel));
  out.U32(0);  // BI_RGB
  out.U32(static_cast<std::uint32_t>(imageSize));
  out.U32(0);  // no stated resolution
  out.U32(0);
  // Colours used is set to the palette size, so DecodeBmp reads back exactly this palette.
  out.U32(static_cast<std::uint32_t>(bitmap.palette.size()));
  out.U32(0);  // all colours important

  for (const Rgb& colour : bitmap.palette) {
    out.U8(colour.blue);
    out.U8(colour.green);
    out.U8(colour.red);
    out.U8(0);
  }

  // Rows go out bottom row first, matching the positive height.
  for (int row = bitmap.height - 1; row >= 0; --row) {
    std::size_t written = 0;
    if (bitmap.bitsPerPixel == 24) {
      for (int column = 0; column < bitmap.width; ++column) {
        const Rgb& colour = bitmap.At(column, row);
        out.U8(colour.blue);
        out.U8(colour.green);
        out.U8(colour.red);
        written += 3;
      }
    } else {
      std::vector<std::uint8_t> indices;
      for (int column = 0; column < bitmap.width; ++column) {
        const Rgb& colour = bitmap.At(column, row);
        // Each pixel is searched for in the palette; with duplicate entries the first match is
        // used, and a colour not in the palette throws.
        const auto found = std::find(bitmap.palette.begin(), bitmap.palette.end(), colour);
        if (found == bitmap.palette.end()) {
          throw BmpError("pixel (" + std::to_string(column) + ", " + std::to_string(row) +
                         ") has a colour that is not in the palette");
        }
        indices.push_back(static_cast<std::uint8_t>(found - bitmap.palette.begin()));
      }
      if (bitmap.bitsPerPixel == 8) {
        for (std::uint8_t index : indices) out.U8(index);
        written = indices.size();
      } else {
        // Two pixels a byte, the left one in the high nibble.
        for (std::size_t i = 0; i < indices.size(); i += 2) {
          // An odd width leaves the last byte's low nibble zero: indices 1, 2, 3 become 0x12 then
          // 0x30.
          const std::uint8_t right = i + 1 < indices.size() ? indices[i + 1] : 0;
          out.U8(static_cast<std::uint8_t>(indices[i] << 4 | right));
        }
        written = (indices.size() + 1) / 2;
      }
    }
    // Zeros fill each row to the stride: 24 bits at width 5 writes 15 bytes and 1 of padding.
    for (; written < stride; ++written) out.U8(0);
  }
  return out.Take();
}

Bitmap DecodeBmp(std::span<const std::uint8_t> bytes) {
  // Only files of EncodeBmp's form are read: uncompressed BITMAPINFOHEADER, bottom-up, stated size
  // equal to the real size, pixels right after the palette, nothing trailing.
  Reader in(bytes);
  in.Need(kFileHeaderSize, "file header");
  if (in.U8() != 'B' || in.U8() != 'M') {
    throw BmpError("not a BMP file: it does not start with \"BM\"");
  }
  const std::uint32_t fileSize = in.U32();
  if (fileSize != bytes.size()) {
    throw BmpError("file header gives " + std::to_string(fileSize) + " bytes, the file has " +
                   std::to_string(bytes.size()));
  }
  if (in.U32() != 0) {
    throw BmpError("reserved words of the file header are not zero");
  }
  const std::uint32_t offBits = in.U32();

  in.Need(kInfoHeaderSize, "info header");
  if (in.U32() != kInfoHeaderSize) {
    throw BmpError("info header is not a BITMAPINFOHEADER");
  }
  // Width and height are read as signed. A negative height (top-down) is refused here; a negative
  // width fails in CheckShape.
  const auto width = static_cast<std::int32_t>(in.U32());
  const auto height = static_cast<std::int32_t>(in.U32());
  if (height < 0) {
    throw BmpError("top-down bitmaps are not supported");
  }
  if (in.U16() != 1) {
    throw BmpError("plane count is not 1");
  }
  const int bitsPerPixel = in.U16();
  if (in.U32() != 0) {
    throw BmpError("compressed bitmaps are not supported");
  }
  const std::uint32_t imageSize = in.U32();
  in.U32();  // resolution
  in.U32();
  const std::uint32_t colorsUsed = in.U32();
  in.U32();  // important colours

  if (!ValidDepth(bitsPerPixel)) {
    throw BmpError("unsupported bits per pixel: " + std::to_string(bitsPerPixel));
  }
  std::size_t paletteSize = 0;
  if (bitsPerPixel != 24) {
    // A colours-used count of 0 means the full palette: 16 entries at 4 bits, 256 at 8.
    const std::size_t full = std::size_t{1} << bitsPerPixel;
    if (colorsUsed > full) {
      throw BmpError("palette of " + std::to_string(colorsUsed) + " entries does not suit " +
                     std::to_string(bitsPerPixel) + " bits per pixel");
    }
    paletteSize = colorsUsed == 0 ? full : colorsUsed;
  } else if (colorsUsed != 0) {
    throw BmpError("a 24-bit bitmap has no palette");
  }
  CheckShape(width, height, bitsPerPixel, paletteSize);

  Bitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.bitsPerPixel = bitsPerPixel;
  const auto paletteBytes = in.Bytes(4 * paletteSize, "palette");
  for (std::size_t i = 0; i < paletteSize; ++i) {
    bitmap.palette.push_back(
        {paletteBytes[4 * i + 2], paletteBytes[4 * i + 1], paletteBytes[4 * i]});
  }
  // The offset must equal the palette's end: 118 for an 8-bit file with 16 colours.
  if (offBits != in.Position()) {
    throw BmpError("pixel data offset " + std::to_string(offBits) +
                   " does not follow the palette at " + std::to_string(in.Position()));
  }

  const std::size_t stride = RowStride(width, bitsPerPixel);
  const std::size_t expectedImage = stride * static_cast<std::size_t>(height);
  // A zero image size is accepted; the expected size comes from stride times height either way.
  if (imageSize != 0 && imageSize != expectedImage) {
    throw BmpError("image size " + std::to_string(imageSize) + " does not match " +
                   std::to_string(expectedImage) + " bytes of rows");
  }
  const auto image = in.Bytes(expectedImage, "pixel rows");
  if (in.Left() != 0) {
    throw BmpError(std::to_string(in.Left()) + " bytes follow the pixel rows");
  }

  bitmap.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    const auto line = image.subspan(static_cast<std::size_t>(height - 1 - row) * stride, stride);
    for (int column = 0; column < width; ++column) {
      const auto c = static_cast<std::size_t>(column);
      if (bitsPerPixel == 24) {
        bitmap.At(column, row) = {line[3 * c + 2], line[3 * c + 1], line[3 * c]};
        continue;
      }
      const std::size_t index =
          bitsPerPixel == 8 ? line[c] : (c % 2 == 0 ? line[c / 2] >> 4 : line[c / 2] & 0x0F);
      // A palette shorter than 2^bits leaves indices that name no entry, and these are rejected.
      if (index >= paletteSize) {
        throw BmpError("pixel (" + std::to_string(column) + ", " + std::to_string(row) +
                       ") uses palette entry " + std::to_string(index) + " of " +
                       std::to_string(paletteSize));
      }
      bitmap.At(column, row) = bitmap.palette[index];
    }
  }
  return bitmap;
}

std::vector<std::uint8_t> EncodeIco(const std::vector<IconImage>& images, IconEncoding encoding) {
  // Every image is checked before any encoding, so a bad one causes no partial work.
  if (images.empty() || images.size() > 0xFFFF) throw BmpError("an icon holds 1 to 65535 images");
  for (const IconImage& image : images) {
    if (image.size < 1 || image.size > kMaxIconSide) {
      throw BmpError("icon image size " + std::to_string(image.size) + " is out of range");
    }
    if (image.pixels.size() !=
        static_cast<std::size_t>(image.size) * static_cast<std::size_t>(image.size)) {
      throw BmpError("pixel count does not match the icon image size");
    }
  }
  // Images are encoded first, so their sizes are known when the directory's offsets are written.
  std::vector<std::vector<std::uint8_t>> encoded;
  for (const IconImage& image : images) {
    Writer out;
    if (encoding == IconEncoding::kPng) {
      WritePngImage(out, image);
    } else {
      WriteBitmapImage(out, image);
    }
    encoded.push_back(out.Take());
  }
  Writer out;
  out.U16(0);  // reserved
  out.U16(1);  // an icon, not a cursor
  out.U16(static_cast<std::uint16_t>(images.size()));
  // The first image starts right after the directory: 6 + 2 * 16 = 38 for two images. Each later
  // one starts where the one before ends.
  std::size_t offset = kIconDirectorySize + kIconEntrySize * images.size();
  for (std::size_t i = 0; i < images.size(); ++i) {
    const int size = images[i].size;
    // Sides are stored in one byte, so 256 is written as 0.
    const auto side = static_cast<std::uint8_t>(size == kMaxIconSide ? 0 : size);
    out.U8(side);
    out.U8(side);
    out.U8(0);   // no palette
    out.U8(0);   // reserved
    out.U16(1);  // planes
    out.U16(32);
    out.U32(static_cast<std::uint32_t>(encoded[i].size()));
    out.U32(static_cast<std::uint32_t>(offset));
    offset += encoded[i].size();
  }
  for (const auto& image : encoded) out.Append(image);
  return out.Take();
}

std::vector<IconImage> DecodeIco(std::span<const std::uint8_t> bytes) {
  Reader in(bytes);
  in.Need(kIconDirectorySize, "icon directory");
  // Reserved 0 and type 1 are required, so cursor files are refused.
  if (in.U16() != 0 || in.U16() != 1) throw BmpError("not an icon file");
  const std::size_t count = in.U16();
  if (count == 0) throw BmpError("the icon holds no image");
  in.Need(kIconEntrySize * count, "icon directory entries");

  struct Entry {
    int size;
    std::span<const std::uint8_t> bytes;
  };
  std::vector<Entry> entries;
  std::size_t expectedOffset = kIconDirectorySize + kIconEntrySize * count;
  for (std::size_t i = 0; i < count; ++i) {
    const int width = in.U8();
    const int height = in.U8();
    const int colours = in.U8();
    const int reserved = in.U8();
    const int planes = in.U16();
    const int bits = in.U16();
    const std::uint32_t size = in.U32();
    const std::uint32_t offset = in.U32();
    // A stored 0 means 256. Height is compared raw with width, so both must be 0 for a 256-pixel
    // image.
    const int side = width == 0 ? kMaxIconSide : width;
    const std::string which = "icon entry " + std::to_string(i);
    if (width != height) throw BmpError(which + " is not square");
    if (colours != 0 || reserved != 0 || planes != 1 || bits != 32) {
      throw BmpError(which + " is not a 32-bit image");
    }
    // Images must lie back to back in directory order, with no gaps or overlap.
    if (offset != expectedOffset) {
      throw BmpError(which + " starts at " + std::to_string(offset) +
                     ", not right after the one before at " + std::to_string(expectedOffset));
    }
    // The subtraction cannot wrap: Need ensured the directory fits, and each entry advances
    // expectedOffset by at most what is left.
    if (size > bytes.size() - expectedOffset) {
      throw BmpError(which + " gives " + std::to_string(size) + " bytes, the file ends " +
                     std::to_string(bytes.size() - expectedOffset) + " bytes after its start");
    }
    entries.push_back({side, bytes.subspan(expectedOffset, size)});
    expectedOffset += size;
  }
  // The images must end exactly at the end of the file.
  if (expectedOffset != bytes.size()) {
    throw BmpError(std::to_string(bytes.size() - expectedOffset) +
                   " bytes follow the last icon image");
  }

  std::vector<IconImage> images;
  for (std::size_t i = 0; i < count; ++i) {
    // Images are decoded only after the whole directory checks out; each error is prefixed with
    // its image's index.
    try {
      images.push_back(ReadIconImage(entries[i].bytes, entries[i].size));
    } catch (const BmpError& error) {
      throw BmpError("icon image " + std::to_string(i) + ": " + error.what());
    }
  }
  return images;
}

IconImage DecodeIconImage(std::span<const std::uint8_t> bytes, int size) {
  // One image outside an ICO goes through the same reader, given its side; the side is checked
  // against 1-256 first.
  if (size < 1 || size > kMaxIconSide) {
    throw BmpError("icon image size " + std::to_string(size) + " is out of range");
  }
  return ReadIconImage(bytes, size);
}

}  // namespace zarvo::pictures
