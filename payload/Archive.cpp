// Reading the payload archive in place: the directory walk, the lookup and strict inflation.
#include "payload/Archive.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <utility>

#include "text/Utf.h"

#define ZLIB_CONST
#include <zlib.h>

namespace zarvo::payload {
namespace {

// Name length byte, then size, file date and pack size after the name.
constexpr std::int64_t FixedHeaderBytes = 13;
// Deflate cannot do better than 258 bytes for two bits, so no stream of n bytes inflates to more.
constexpr std::int64_t MaxInflateRatio = 1032;

// Assembles the four bytes little-endian in an unsigned value, so that no shift reaches a sign
// bit, then reinterprets the bits: bytes FF FF FF FF give -1. The caller must pass at least four
// bytes.
std::int32_t ReadInt32(std::span<const std::uint8_t> bytes) {
  const std::uint32_t value = static_cast<std::uint32_t>(bytes[0]) |
                              static_cast<std::uint32_t>(bytes[1]) << 8 |
                              static_cast<std::uint32_t>(bytes[2]) << 16 |
                              static_cast<std::uint32_t>(bytes[3]) << 24;
  return static_cast<std::int32_t>(value);
}

// The same four bytes without the sign. The DOS date field needs this because its top bit belongs
// to the year.
std::uint32_t ReadUint32(std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(ReadInt32(bytes));
}

// Owns one z_stream from inflateInit to inflateEnd. Copying is deleted because two copies would
// end the same stream twice.
class InflateSession {
 public:
  InflateSession() {
    // The zero-initialized stream_ leaves zalloc, zfree and opaque null, so zlib uses its default
    // allocators. A failed init throws from the constructor, so the destructor never calls
    // inflateEnd on a stream that was never set up.
    if (const int result = inflateInit(&stream_); result != Z_OK) throw InflateError(zError(result));
  }
  ~InflateSession() { inflateEnd(&stream_); }
  InflateSession(const InflateSession&) = delete;
  InflateSession& operator=(const InflateSession&) = delete;
  z_stream* operator->() { return &stream_; }
  z_stream* get() { return &stream_; }
  const z_stream& Stream() const { return stream_; }
  // zlib's total_out is a uLong: 32 bits on Windows.
  std::uint64_t Produced() const { return stream_.total_out; }

 private:
  z_stream stream_{};
};

// Starts the text with zlib's own words for Z_DATA_ERROR, so that a wrong length or a missing end
// reads like any other data error.
[[noreturn]] void ThrowDataError(const std::string& detail) {
  throw InflateError(std::string(zError(Z_DATA_ERROR)) + ": " + detail);
}

// Appends zlib's stream message only when there is one and it differs from the generic text, so
// the message never reads "x: x".
[[noreturn]] void ThrowZlibError(int result, const z_stream& stream) {
  std::string text = zError(result);
  if (stream.msg != nullptr && text != stream.msg) text += std::string(": ") + stream.msg;
  throw InflateError(text);
}

}  // namespace

MalformedArchiveError::MalformedArchiveError(std::int64_t offset, const std::string& problem)
    : TError("malformed payload archive at offset " + std::to_string(offset) + ": " +
                         problem),
      offset_(offset) {}

void ArchiveStream::Seek(std::int64_t position) {
  if (position < 0) throw TError("negative archive stream position");
  position_ = position;
}

// At or past the end this returns an empty span and leaves the position where it is. Otherwise the
// count is clamped to what is left: with size 10, position 8 and count 5, it returns 2 bytes and
// the position becomes 10.
std::span<const std::uint8_t> ArchiveStream::ReadInPlace(std::size_t count) {
  if (position_ >= Size()) return {};
  const auto start = static_cast<std::size_t>(position_);
  const std::size_t length = std::min(count, bytes_.size() - start);
  position_ += static_cast<std::int64_t>(length);
  return bytes_.subspan(start, length);
}

std::size_t ArchiveStream::Read(std::span<std::uint8_t> buffer) {
  const std::span<const std::uint8_t> bytes = ReadInPlace(buffer.size());
  std::copy(bytes.begin(), bytes.end(), buffer.begin());
  return bytes.size();
}

void MemoryOutputStream::SetPosition(std::int64_t position) {
  if (position < 0) throw TError("negative output stream position");
  position_ = position;
}

// Writing past the end resizes the buffer, which zero-fills the gap. For example, with size 4 and
// position 10, a 3-byte write makes the size 13 and bytes 4 to 9 zero.
void MemoryOutputStream::Write(std::span<const std::uint8_t> bytes) {
  if (bytes.empty()) return;
  const auto start = static_cast<std::size_t>(position_);
  if (bytes_.size() < start + bytes.size()) bytes_.resize(start + bytes.size());
  std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(start));
  position_ += static_cast<std::int64_t>(bytes.size());
}

// Adopts the buffer only when nothing has been written and the position is 0. Otherwise it falls
// back to a copying Write, so that existing bytes are kept. Either way the position ends after the
// new bytes.
void MemoryOutputStream::WriteOwned(std::vector<std::uint8_t>&& bytes) {
  if (!bytes_.empty() || position_ != 0) return Write(bytes);
  bytes_ = std::move(bytes);
  position_ = static_cast<std::int64_t>(bytes_.size());
}

std::span<const std::uint8_t> MemoryOutputStream::Remaining() const {
  if (position_ >= Size()) return {};
  return std::span(bytes_).subspan(static_cast<std::size_t>(position_));
}

// Clears both lists first, so after a throw they hold exactly the entries before the faulty one.
// The loop stops only when the position equals the size exactly. The pack-size check keeps every
// Seek at or before the end.
void LoadArchiveIndex(ArchiveStream& stream, ArchiveNames& names, ArchiveItemList& items) {
  names.clear();
  items.clear();
  stream.Seek(0);
  const std::int64_t size = stream.Size();
  while (stream.Position() != size) {
    const std::int64_t entryOffset = stream.Position();
    const std::int64_t left = size - entryOffset;
    // The loop condition and the pack-size checks keep the position below the size here, so this
    // one-byte read always returns a byte.
    const std::int64_t nameLength = stream.ReadInPlace(1)[0];
    // The header is 1 length byte, the name and 12 field bytes. A name length of 5 therefore needs
    // 18 bytes from the entry's start.
    if (left < nameLength + FixedHeaderBytes) {
      throw MalformedArchiveError(
          entryOffset, "entry header truncated: it needs " +
                           std::to_string(nameLength + FixedHeaderBytes) + " bytes, " +
                           std::to_string(left) + " are left");
    }
    const std::span<const std::uint8_t> name =
        stream.ReadInPlace(static_cast<std::size_t>(nameLength));
    // The fields are laid out as size at offset 0, DOS date at 4 and pack size at 8.
    const std::span<const std::uint8_t> fields = stream.ReadInPlace(12);
    TFileItem item;
    item.Size = ReadInt32(fields.subspan(0, 4));
    item.PackSize = ReadInt32(fields.subspan(8, 4));
    item.Position = stream.Position();
    try {
      // The date is checked before the pack size. An entry with both faults reports its date.
      item.FDate = DosDateTimeToDateTime(ReadUint32(fields.subspan(4, 4)));
    } catch (const InvalidDateTimeError& error) {
      throw MalformedArchiveError(entryOffset, std::string("entry file date: ") + error.what());
    }
    if (item.PackSize < 0) {
      throw MalformedArchiveError(entryOffset,
                                  "negative pack size " + std::to_string(item.PackSize));
    }
    // PackSize is known to be non-negative at this point. Comparing it against the bytes left
    // cannot overflow, because both sides are 64-bit.
    if (item.PackSize > size - item.Position) {
      throw MalformedArchiveError(
          entryOffset, "pack size " + std::to_string(item.PackSize) + " runs past the end (" +
                           std::to_string(size - item.Position) + " bytes left)");
    }
    // The name and the item are pushed together and only after every check passes, so the two
    // lists stay the same length.
    names.push_back(zarvo::text::Utf8ToUtf16(name));
    items.push_back(item);
    // Skips the compressed data without reading it, so the walk touches only the headers.
    stream.Seek(item.Position + item.PackSize);
  }
}

ArchiveItemLookup FindArchiveItem(const ArchiveNames& names, const ArchiveItemList& items,
                                  const NameComparer& comparer, std::u16string_view name) {
  // A linear scan in which the first match wins among duplicates. Bounding by the shorter list
  // keeps mismatched lists from indexing out of range.
  const std::size_t count = std::min(names.size(), items.size());
  for (std::size_t k = 0; k < count; ++k) {
    if (comparer.Equal(names[k], name)) return {true, items[k]};
  }
  return {};
}

ArchiveItemLookup FindArchiveItem(const ArchiveNames& names, const ArchiveItemList& items,
                                  const NameIndex& index, std::u16string_view name) {
  const std::optional<std::size_t> found = index.Find(names, name);
  // The index's answer is checked against items as well, since it was computed over names only.
  if (!found || *found >= items.size()) return {};
  return {true, items[*found]};
}

namespace {

// The compressed bytes of an entry whose sizes can be true; the stream is left after them.
std::span<const std::uint8_t> PackedBytes(ArchiveStream& stream, const TFileItem& item) {
  // These checks do not rely on the item having come from LoadArchiveIndex, which never checks
  // Size.
  if (item.Size < 0)
    throw MalformedArchiveError(item.Position, "negative size " + std::to_string(item.Size));
  if (item.PackSize < 0) {
    throw MalformedArchiveError(item.Position,
                                "negative pack size " + std::to_string(item.PackSize));
  }
  // The pack size is widened to 64 bits before multiplying. For example, a PackSize of 10 allows a
  // Size of at most 10,320.
  if (item.Size > static_cast<std::int64_t>(item.PackSize) * MaxInflateRatio) {
    throw MalformedArchiveError(item.Position, "size " + std::to_string(item.Size) +
                                                   " cannot come from " +
                                                   std::to_string(item.PackSize) +
                                                   " compressed bytes");
  }
  stream.Seek(item.Position);
  // If PackSize runs past the end, this returns fewer bytes, and inflation then reports compressed
  // data that ends too early.
  return stream.ReadInPlace(static_cast<std::size_t>(item.PackSize));
}

// Asks for one byte past the entry's size: only the stream's trailer may still come.
int InflateTrailer(InflateSession& inflater, std::int32_t size) {
  // If inflate writes into this spare byte, the stream held more than size bytes. If the stream
  // instead ends, Z_STREAM_END comes back with the byte still free.
  std::uint8_t spare = 0;
  inflater->next_out = &spare;
  inflater->avail_out = 1;
  const int result = inflate(inflater.get(), Z_FINISH);
  if (inflater->avail_out == 0)
    ThrowDataError("the stream holds more than " + std::to_string(size) + " bytes");
  return result;
}

// After the last call: the stream has ended with exactly size bytes, or the error says why not.
void CheckStreamEnd(int result, const InflateSession& inflater, std::int32_t size) {
  if (result == Z_STREAM_END) {
    // total_out counts every byte inflated, including any byte in the trailer's spare.
    if (inflater.Produced() != static_cast<std::uint64_t>(size)) {
      ThrowDataError("the stream ends after " + std::to_string(inflater.Produced()) + " of " +
                     std::to_string(size) + " bytes");
    }
    return;
  }
  // Z_OK or Z_BUF_ERROR without an end means the input ran out first. Any other code, such as a
  // failed Adler-32 check, goes out with zlib's message.
  if (result == Z_BUF_ERROR || result == Z_OK)
    ThrowDataError("the compressed data ends before the stream does");
  ThrowZlibError(result, inflater.Stream());
}

}  // namespace

std::vector<std::uint8_t> InflateArchiveItem(ArchiveStream& stream, const TFileItem& item) {
  const std::span<const std::uint8_t> packed = PackedBytes(stream, item);
  std::vector<std::uint8_t> content(static_cast<std::size_t>(item.Size));
  InflateSession inflater;
  inflater->next_in = packed.data();
  // PackSize and Size are int32 values that are not negative, so both lengths fit a uInt.
  inflater->avail_in = static_cast<uInt>(packed.size());
  inflater->next_out = content.data();
  inflater->avail_out = static_cast<uInt>(content.size());
  // With Size 0 there is nowhere to write, so inflate is skipped. avail_out is already 0, which
  // sends the stream straight to the trailer check below.
  int result = content.empty() ? Z_OK : inflate(inflater.get(), Z_FINISH);
  // The output is full but the stream has not signalled its end. If instead output room is left
  // and the stream has not ended, CheckStreamEnd reports the input as cut short.
  if (result != Z_STREAM_END && inflater->avail_out == 0 &&
      (result == Z_OK || result == Z_BUF_ERROR))
    result = InflateTrailer(inflater, item.Size);  // full, but the stream has not ended yet
  CheckStreamEnd(result, inflater, item.Size);
  return content;
}

void InflateArchiveItemTo(ArchiveStream& stream, const TFileItem& item, ContentSink& sink) {
  const std::span<const std::uint8_t> packed = PackedBytes(stream, item);
  const std::size_t bufferBytes = std::min(static_cast<std::size_t>(item.Size), StreamPieceBytes);
  // A Size of 0 still gets a one-byte buffer. The loop never touches it, but make_unique needs a
  // nonzero size.
  const auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(std::max<std::size_t>(bufferBytes, 1));
  InflateSession inflater;
  inflater->next_in = packed.data();
  inflater->avail_in = static_cast<uInt>(packed.size());
  std::size_t left = static_cast<std::size_t>(item.Size);
  int result = Z_OK;
  while (left > 0) {
    // Clamping each piece to the bytes still owed keeps the sink from ever receiving more than
    // Size. For example, 614,400 bytes arrive as pieces of 262,144, 262,144 and 90,112.
    const std::size_t room = std::min(left, bufferBytes);
    inflater->next_out = buffer.get();
    inflater->avail_out = static_cast<uInt>(room);
    result = inflate(inflater.get(), Z_NO_FLUSH);
    const std::size_t produced = room - inflater->avail_out;
    if (produced > 0) sink.Write(std::span<const std::uint8_t>(buffer.get(), produced));
    // Only produced bytes count against left, so a stream that ends early leaves left above 0.
    // CheckStreamEnd then reports how many bytes came.
    left -= produced;
    // Z_BUF_ERROR: nothing more came out of the input there is.
    if (result != Z_OK || produced == 0) break;
  }
  // The trailer is probed only when every byte has come out and the stream has not ended yet. A
  // Z_STREAM_END goes straight to the length check.
  if (left == 0 && result == Z_OK) result = InflateTrailer(inflater, item.Size);
  CheckStreamEnd(result, inflater, item.Size);
}

void ExtractArchiveItem(ArchiveStream& stream, const ArchiveNames& names,
                        const ArchiveItemList& items, const NameComparer& comparer,
                        std::u16string_view name, OutputStream& destination) {
  // The whole entry is inflated and checked before the destination is touched. A throw therefore
  // leaves the destination unchanged.
  const ArchiveItemLookup lookup = FindArchiveItem(names, items, comparer, name);
  if (!lookup.Found) return;
  destination.WriteOwned(InflateArchiveItem(stream, lookup.Item));
  // Rewinds the destination so that a reader starts at the content's first byte.
  destination.SetPosition(0);
}

}  // namespace zarvo::payload
