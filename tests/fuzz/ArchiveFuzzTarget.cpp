// The fuzz entry point: documented errors are fine, crashes and broken invariants are findings.
#include "tests/fuzz/ArchiveFuzzTarget.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "payload/Archive.h"
#include "payload/Manifest.h"
#include "payload/NameComparer.h"
#include "payload/NameIndex.h"
#include "payload/Selection.h"

namespace zarvo::fuzz {
namespace {

using namespace zarvo::payload;

// Prints the file, line and condition text, then aborts, so the fuzzer records a broken invariant
// as a crash. The do/while(false) makes the macro a single statement, which matters after an
// unbraced if.
#define FUZZ_CHECK(condition)                                                            \
  do {                                                                                   \
    if (!(condition)) {                                                                  \
      std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
      std::abort();                                                                      \
    }                                                                                    \
  } while (false)

// An install folder where nothing exists yet.
class EmptyFolderProbe final : public FileSystemProbe {
 public:
  // Every path counts as absent, so Comp judges each line against an install folder that is still
  // empty.
  bool FileExists(std::u16string_view) const override { return false; }
  std::optional<FileStampAndSize> FindFirst(std::u16string_view) const override {
    return std::nullopt;
  }
};

// zlib's one-shot inflate as an independent judge of what the core accepted.
bool ZlibAgrees(std::span<const std::uint8_t> archive, const TFileItem& item,
                const std::vector<std::uint8_t>& content) {
  // The buffer is one byte larger than the core's content. If zlib's output is longer, it then
  // fails, either with a buffer error or with produced exceeding content.size().
  std::vector<std::uint8_t> expected(content.size() + 1);
  uLongf produced = static_cast<uLongf>(expected.size());
  // uncompress2 reads at most PackSize bytes from the entry's Position and writes back how many it
  // used.
  uLong consumed = static_cast<uLong>(item.PackSize);
  const int result =
      uncompress2(expected.data(), &produced, archive.data() + item.Position, &consumed);
  // Agreement needs Z_OK, the same length and the same bytes.
  return result == Z_OK && produced == content.size() &&
         std::equal(content.begin(), content.end(), expected.begin());
}

}  // namespace

// Judges one input in order: the index, then each entry's lookup, streaming and extraction, then
// the manifest and the selection made from it.
void FuzzArchive(std::span<const std::uint8_t> bytes) {
  ArchiveStream stream(bytes);
  ArchiveNames names;
  ArchiveItemList items;
  // A malformed archive may throw partway through. Whatever was indexed by then is still checked
  // below.
  try {
    LoadArchiveIndex(stream, names, items);
  } catch (const MalformedArchiveError& error) {
    // The reported offset must lie inside the input, from 0 to its size.
    FUZZ_CHECK(error.Offset() >= 0 && error.Offset() <= stream.Size());
  }
  // The two lists are parallel: entry k's name is names[k].
  FUZZ_CHECK(names.size() == items.size());

  const auto comparer = std::make_shared<CaseFoldingNameComparer>();
  const NameIndex index(comparer, names);
  // Holds where the previous entry's packed bytes end; it is 0 before the first entry.
  std::int64_t end = 0;
  for (std::size_t k = 0; k < items.size(); ++k) {
    const TFileItem& item = items[k];
    FUZZ_CHECK(item.PackSize >= 0);
    // Each entry's data starts at least 13 bytes past the previous one's end and lies wholly
    // inside the input. Entries therefore come in order and never overlap.
    FUZZ_CHECK(item.Position >= end + 13 && item.Position <= stream.Size());
    FUZZ_CHECK(item.PackSize <= stream.Size() - item.Position);
    end = item.Position + item.PackSize;

    // Each name must be found, and the linear lookup and the index must agree on the item.
    const ArchiveItemLookup lookup = FindArchiveItem(names, items, *comparer, names[k]);
    FUZZ_CHECK(lookup.Found);
    FUZZ_CHECK(FindArchiveItem(names, items, index, names[k]).Item == lookup.Item);

    // Streamed, the same content or the same refusal, never more than the entry's size.
    struct CollectingSink final : ContentSink {
      void Write(std::span<const std::uint8_t> piece) override { Content.insert(Content.end(), piece.begin(), piece.end()); }
      std::vector<std::uint8_t> Content;
    } streamed;
    bool streamedWhole = false;
    // Streaming may refuse with either error. Whatever it wrote before refusing is still held to
    // the size bound below.
    try {
      InflateArchiveItemTo(stream, lookup.Item, streamed);
      streamedWhole = true;
    } catch (const InflateError&) {
    } catch (const MalformedArchiveError&) {
    }
    // A negative Size counts as 0 here.
    FUZZ_CHECK(streamed.Content.size() <= static_cast<std::size_t>(std::max<std::int32_t>(lookup.Item.Size, 0)));

    // Content goes at the destination's position; afterwards the position is 0.
    MemoryOutputStream destination;
    // The start cycles through 0, 1 and 2 with k, to check that extraction writes from the current
    // position.
    const std::int64_t start = static_cast<std::int64_t>(k % 3);
    destination.SetPosition(start);
    try {
      ExtractArchiveItem(stream, names, items, *comparer, names[k], destination);
      FUZZ_CHECK(destination.Position() == 0);
      FUZZ_CHECK(lookup.Item.Size >= 0);
      std::vector<std::uint8_t> content;
      if (lookup.Item.Size > 0) {
        // For example, with k = 4 and Size 10, the start is 1, the stream holds 11 bytes, and the
        // content is read from byte 1 on.
        FUZZ_CHECK(destination.Size() == start + lookup.Item.Size);
        content.assign(destination.Bytes().begin() + start, destination.Bytes().end());
      } else {
        // With nothing to write, the stream must not grow past its start.
        FUZZ_CHECK(destination.Size() <= start);
      }
      // Extracted content must match both zlib's own inflate and the streamed copy, and streaming
      // must have finished whole.
      FUZZ_CHECK(ZlibAgrees(bytes, lookup.Item, content));
      FUZZ_CHECK(streamedWhole && streamed.Content == content);
    } catch (const InflateError&) {
      // A refusal leaves the destination empty and at its start position, and streaming must have
      // refused as well.
      FUZZ_CHECK(destination.Size() == 0 && destination.Position() == start);
      FUZZ_CHECK(!streamedWhole);
    } catch (const MalformedArchiveError&) {
      FUZZ_CHECK(destination.Size() == 0 && destination.Position() == start);
      FUZZ_CHECK(!streamedWhole);
    }
  }
  MemoryOutputStream manifest;
  try {
    // The manifest is the entry named "list". An archive without a readable one ends the run here.
    ExtractArchiveItem(stream, names, items, *comparer, u"list", manifest);
  } catch (const InflateError&) {
    return;
  } catch (const MalformedArchiveError&) {
    return;
  }
  ManifestLines fileList = LoadManifestLines(manifest.Remaining());
  for (const std::u16string& line : fileList) {
    // Loaded lines never keep a line end, and a line's parts are never longer than the line
    // itself.
    FUZZ_CHECK(line.find_first_of(u"\r\n") == std::u16string::npos);
    const ManifestLineParts parts = CutManifestLine(line);
    FUZZ_CHECK(parts.Path.size() <= line.size() && parts.Flags.size() < FlagsWindowLength);
  }
  const std::size_t before = fileList.size();
  const EmptyFolderProbe probe;
  Comp(
      fileList, u"C:\\Install\\", u'F', false,
      [&](std::u16string_view name) { return FindArchiveItem(names, items, index, name); },
      probe);
  // The selection may drop lines but never adds any.
  FUZZ_CHECK(fileList.size() <= before);
}

}  // namespace zarvo::fuzz
