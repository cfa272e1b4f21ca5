// Entry encoding for the payload archive, and local time to DOS date and time.
#include "tools/ArchiveWriter.h"

#include <zlib.h>

#include <limits>
#include <string>

#include "payload/Archive.h"

namespace zarvo::tools {
namespace {

// Values are written low byte first: 0x12345678 appends 78 56 34 12.
void AppendInt32(std::vector<std::uint8_t>& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<std::uint8_t>(value >> shift));
}

}  // namespace

std::vector<std::uint8_t> CompressEntryData(std::span<const std::uint8_t> content, int level) {
  // Levels outside 0-9 are rejected before zlib sees them. Level 0 still yields a zlib stream,
  // with stored blocks.
  if (level < 0 || level > 9) throw ArchiveWriteError("compression level " + std::to_string(level) + " is not 0-9");
  // The size is checked before it is cast to uLong, and the entry's size fields are 32-bit signed.
  if (content.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max()))
    throw ArchiveWriteError("content of " + std::to_string(content.size()) +
                            " bytes is larger than an entry can hold");
  // compressBound gives the largest output zlib can produce, so one compress2 call suffices.
  // compress2 then lowers packedSize to the bytes actually written, and resize trims the rest.
  uLongf packedSize = compressBound(static_cast<uLong>(content.size()));
  std::vector<std::uint8_t> packed(packedSize);
  const int result = compress2(packed.data(), &packedSize, content.data(),
                               static_cast<uLong>(content.size()), level);
  if (result != Z_OK) throw ArchiveWriteError(std::string("zlib: ") + zError(result));
  if (packedSize > static_cast<uLongf>(std::numeric_limits<std::int32_t>::max()))
    throw ArchiveWriteError("compressed entry is larger than an entry can hold");
  packed.resize(packedSize);
  return packed;
}

void AppendRawEntry(std::vector<std::uint8_t>& archive, std::string_view name, std::int32_t size,
                    std::uint32_t dosDateTime, std::int32_t packSize,
                    std::span<const std::uint8_t> data) {
  // The name's length is written as a single byte, so it is checked against MaxEntryNameBytes
  // first.
  if (name.size() > payload::MaxEntryNameBytes)
    throw ArchiveWriteError("entry name of " + std::to_string(name.size()) +
                            " bytes is longer than " + std::to_string(payload::MaxEntryNameBytes) +
                            " bytes");
  // Layout: one length byte, the name bytes, then size, DOS date-time and pack size as 4-byte
  // little-endian values, then the data. Nothing is checked except the name length.
  archive.push_back(static_cast<std::uint8_t>(name.size()));
  archive.insert(archive.end(), name.begin(), name.end());
  AppendInt32(archive, static_cast<std::uint32_t>(size));
  AppendInt32(archive, dosDateTime);
  AppendInt32(archive, static_cast<std::uint32_t>(packSize));
  archive.insert(archive.end(), data.begin(), data.end());
}

void AppendEntry(std::vector<std::uint8_t>& archive, std::string_view name,
                 std::span<const std::uint8_t> content, std::uint32_t dosDateTime, int level) {
  const std::vector<std::uint8_t> packed = CompressEntryData(content, level);
  // Both casts stay in range, because CompressEntryData throws for content or output above the
  // int32 maximum.
  AppendRawEntry(archive, name, static_cast<std::int32_t>(content.size()), dosDateTime,
                 static_cast<std::int32_t>(packed.size()), packed);
}

std::uint32_t DosDateTimeFromTime(std::time_t moment) {
  // The moment is split into local calendar fields, which are then packed by the payload's
  // encoder.
  return payload::EncodeDosDateTime(payload::LocalDateTimeFields(moment));
}

}  // namespace zarvo::tools
