// Benchmark of the payload core against zlib and a plain header walk, in the same run:
// extraction throughput, directory read per entry, and the peak memory of one extraction.
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "payload/Archive.h"
#include "payload/NameComparer.h"
#include "bench/Content.h"
#include "tools/ArchiveWriter.h"

using namespace zarvo::payload;
using Bytes = std::vector<std::uint8_t>;

// Heap bytes in use and their high-water mark, counted by the replaced operator new below.
// (A replacement allocator is process-wide by nature; only this benchmark has one.)
namespace {
// Bytes currently held through the replaced operators; heapPeak is the highest value it has
// reached since it was last reset.
std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};
// Each block carries a size prefix of this many bytes, so the pointer handed out keeps the
// strictest fundamental alignment.
constexpr std::size_t HeaderBytes = alignof(std::max_align_t);

// Mallocs size + HeaderBytes, stores the requested size in the prefix and returns the address just
// past it. On a platform where HeaderBytes is 16, a 100-byte request mallocs 116 bytes and returns
// block + 16. The request size is then added to heapInUse and the peak is raised.
void* CountedAllocate(std::size_t size) {
  void* block = std::malloc(size + HeaderBytes);
  if (block == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(block) = size;
  const std::size_t now = heapInUse.fetch_add(size) + size;
  std::size_t peak = heapPeak.load();
  // On failure compare_exchange_weak reloads peak, so the loop ends once the store succeeds or
  // another thread has recorded a value at least as high.
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + HeaderBytes;
}

// Reads the size back from the prefix, so callers need not pass it. Null is ignored, as delete of
// null must do nothing.
void CountedFree(void* pointer) noexcept {
  if (pointer == nullptr) return;
  void* block = static_cast<char*>(pointer) - HeaderBytes;
  heapInUse.fetch_sub(*static_cast<std::size_t*>(block));
  std::free(block);
}
}  // namespace

// Every plain and array new/delete in the process goes through the counters. The sized deletes
// drop their size argument because the prefix already holds it.
void* operator new(std::size_t size) { return CountedAllocate(size); }
void* operator new[](std::size_t size) { return CountedAllocate(size); }
void operator delete(void* pointer) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer) noexcept { CountedFree(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { CountedFree(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { CountedFree(pointer); }

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Takes a copy so sorting leaves the caller's vector alone. For 5 values index 2 is the middle
// one; for 10 it picks index 5, the upper of the two middles. The vector must not be empty.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// Times each run separately and returns the median, so one slow run does not shift the result;
// repetitions must be at least 1.
double MedianOf(int repetitions, const std::function<void()>& run) {
  std::vector<double> times;
  for (int i = 0; i < repetitions; ++i) {
    const auto started = Clock::now();
    run();
    times.push_back(Seconds(started));
  }
  return Median(times);
}

using zarvo::bench::WordSource;

// Size from /proc/self/status, in bytes; 0 where it cannot be read.
std::size_t ProcessStatus(std::string_view field) {
  // Matches the field at the start of a line, then skips the name and one more character; strtoull
  // skips the remaining spaces. The kB value is scaled to bytes, so "VmRSS:  2048 kB" gives
  // 2097152. If the file cannot be opened, the loop does not run and 0 is returned.
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(field, 0) == 0)
      return std::strtoull(line.c_str() + field.size() + 1, nullptr, 10) * 1024;
  return 0;
}

// Resets the resident high-water mark to the current resident size (Linux).
bool ResetResidentPeak() {
  // On Linux, writing "5" to clear_refs resets VmHWM; good() reports whether the write went
  // through.
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

// A destination that keeps nothing, as a file on disk would not keep the content in memory.
class DiscardingOutput final : public OutputStream {
 public:
  // Size is the furthest position ever written. Writing 10 bytes, seeking to 4 and writing 2
  // leaves position 6 and size 10.
  std::int64_t Size() const override { return size_; }
  std::int64_t Position() const override { return position_; }
  void SetPosition(std::int64_t position) override { position_ = position; }
  void Write(std::span<const std::uint8_t> bytes) override {
    position_ += static_cast<std::int64_t>(bytes.size());
    size_ = std::max(size_, position_);
  }

 private:
  std::int64_t size_ = 0;
  std::int64_t position_ = 0;
};

double Megabytes(double bytes) { return bytes / (1024.0 * 1024.0); }

// names[i] and items[i] describe the same entry; the lookup of the largest entry's name relies on
// this.
struct Directory {
  ArchiveNames names;
  ArchiveItemList items;
};

}  // namespace

int main() {
  constexpr int Repetitions = 5;
  const CaseFoldingNameComparer comparer;

  // The big payload: entries from 1 KB to 50 MB, over 200 MB in all.
  std::printf("building the payload...\n");
  std::fflush(stdout);
  // 2×50 + 2×20 + 3×10 + 4×5 + 10×1 MB make 200 MB; the 350 small entries add about 6 MB, giving
  // 371 entries in all.
  const struct {
    std::size_t size;
    int count;
  } classes[] = {{50u << 20, 2}, {20u << 20, 2},   {10u << 20, 3},   {5u << 20, 4},
                 {1u << 20, 10}, {100u << 10, 50}, {10u << 10, 100}, {1u << 10, 200}};
  const WordSource words;
  Bytes payload;
  std::size_t contentBytes = 0;
  int number = 0;
  const auto buildStarted = Clock::now();
  for (const auto& sizeClass : classes) {
    for (int i = 0; i < sizeClass.count; ++i) {
      // Pre-increment numbers entries from 1, so every entry gets its own seed and name.
      const Bytes content = words.Text(sizeClass.size, static_cast<std::uint64_t>(++number));
      zarvo::tools::AppendEntry(payload, "data\\file" + std::to_string(number) + ".txt", content,
                                zarvo::tools::DosDateTimeFromTime(1'600'000'000));
      contentBytes += content.size();
    }
  }
  const double buildSeconds = Seconds(buildStarted);

  ArchiveStream stream(payload);
  Directory directory;
  LoadArchiveIndex(stream, directory.names, directory.items);

  // (a) Extraction: the core into the in-memory stream against zlib's uncompress into memory.
  const double coreSeconds = MedianOf(Repetitions, [&] {
    // Each name is extracted through the name lookup into a fresh stream, so the timing includes
    // both the search and the destination's growth.
    for (const std::u16string& name : directory.names) {
      MemoryOutputStream destination;
      ExtractArchiveItem(stream, directory.names, directory.items, comparer, name, destination);
      // An empty result aborts the run so that a failed extraction is never timed as a fast one.
      if (destination.Size() == 0) std::abort();
    }
  });
  // The baseline takes each entry's PackSize bytes at Position as one zlib stream and inflates it
  // into a buffer of exactly Size bytes, so it skips both lookup and growth. A status other than
  // Z_OK or a short output aborts.
  const double zlibSeconds = MedianOf(Repetitions, [&] {
    for (const TFileItem& item : directory.items) {
      Bytes content(static_cast<std::size_t>(item.Size));
      uLongf produced = static_cast<uLongf>(content.size());
      if (uncompress(content.data(), &produced, payload.data() + item.Position,
                     static_cast<uLong>(item.PackSize)) != Z_OK ||
          produced != content.size())
        std::abort();
    }
  });

  // Peak memory of the largest entry's extraction, beyond what was in use before it.
  const auto largest =
      std::max_element(directory.items.begin(), directory.items.end(),
                       [](const TFileItem& a, const TFileItem& b) { return a.Size < b.Size; });
  // The iterator distance gives the index into names for the largest item.
  const std::u16string& largestName =
      directory.names[static_cast<std::size_t>(largest - directory.items.begin())];
  const auto measurePeak = [&](OutputStream& destination, std::size_t& heap,
                               std::size_t& resident) {
    // heapPeak is lowered to the current use so that only growth during this extraction counts.
    // The resident mark is reset before VmRSS is read, so VmHWM minus that reading is the rise.
    const std::size_t heapBefore = heapInUse.load();
    heapPeak.store(heapBefore);
    const bool canReset = ResetResidentPeak();
    const std::size_t residentBefore = ProcessStatus("VmRSS:");
    ExtractArchiveItem(stream, directory.names, directory.items, comparer, largestName,
                       destination);
    heap = heapPeak.load() - heapBefore;
    // Where the reset failed, VmHWM could hold an older peak, so 0 is reported instead.
    resident = canReset ? ProcessStatus("VmHWM:") - residentBefore : 0;
  };
  std::size_t sinkHeap = 0, sinkResident = 0, memoryHeap = 0, memoryResident = 0;
  {
    // Each destination lives in its own scope, so the first one's memory is freed before the
    // second measurement starts.
    DiscardingOutput sink;
    measurePeak(sink, sinkHeap, sinkResident);
  }
  {
    MemoryOutputStream destination;
    measurePeak(destination, memoryHeap, memoryResident);
  }

  // (b) The directory of 100,000 entries against a plain walk over the same headers.
  constexpr int DirectoryEntries = 100'000;
  Bytes many;
  {
    // One 300-byte text is compressed once and reused by every entry, so only the names differ
    // between entries.
    const Bytes content = words.Text(300, 7);
    const Bytes packed = zarvo::tools::CompressEntryData(content);
    const std::uint32_t date = zarvo::tools::DosDateTimeFromTime(1'600'000'000);
    for (int i = 0; i < DirectoryEntries; ++i)
      zarvo::tools::AppendRawEntry(many, "program\\modules\\part" + std::to_string(i) + ".dat",
                                   static_cast<std::int32_t>(content.size()), date,
                                   static_cast<std::int32_t>(packed.size()), packed);
  }
  ArchiveStream manyStream(many);
  std::size_t indexed = 0;
  // Each run builds a new Directory, so the timing includes its allocations.
  const double indexSeconds = MedianOf(10, [&] {
    Directory read;
    LoadArchiveIndex(manyStream, read.names, read.items);
    indexed = read.items.size();
  });
  std::uint64_t walkChecksum = 0;
  std::size_t walked = 0;
  const double walkSeconds = MedianOf(10, [&] {
    std::size_t offset = 0, count = 0;
    std::uint64_t checksum = 0;
    while (offset < many.size()) {
      // Record layout as read here: one name-length byte, the name, 12 bytes of fields with the
      // little-endian pack size at bytes 8..11, then the packed data. For
      // "program\modules\part0.dat" (25 bytes) with pack size P, the next record starts 13 + 25 +
      // P bytes on.
      const std::size_t n = many[offset];
      const std::uint8_t* fields = many.data() + offset + 1 + n;
      std::uint32_t packSize = 0;
      for (int i = 3; i >= 0; --i) packSize = packSize << 8 | fields[8 + i];
      // The sum is printed at the end, so the reads it depends on cannot be dropped.
      checksum += fields[0] + fields[4] + n;
      offset += 13 + n + packSize;
      ++count;
    }
    walked = count;
    walkChecksum = checksum;
  });
  // Both readers must have seen exactly 100,000 records for their timings to be comparable.
  if (indexed != DirectoryEntries || walked != DirectoryEntries) std::abort();

  const double total = static_cast<double>(contentBytes);
  std::printf("\npayload: %zu entries, %.1f MB of content packed into %.1f MB (built in %.1f s)\n",
              directory.items.size(), Megabytes(total),
              Megabytes(static_cast<double>(payload.size())), buildSeconds);
  std::printf("\n%-52s %14s %14s %11s\n", "measure", "core", "baseline", "time ratio");
  // Throughput is content megabytes over median seconds; a time ratio above 1 means the core was
  // slower than the baseline.
  std::printf("%-52s %9.0f MB/s %9.0f MB/s %11.2f\n",
              "extraction, all entries (median of 5) / zlib uncompress",
              Megabytes(total) / coreSeconds, Megabytes(total) / zlibSeconds,
              coreSeconds / zlibSeconds);
  std::printf("%-52s %11.0f ns %11.0f ns %11.2f\n",
              "directory read per entry, 100,000 / header walk",
              indexSeconds * 1e9 / DirectoryEntries, walkSeconds * 1e9 / DirectoryEntries,
              indexSeconds / walkSeconds);
  // The bound is the size of holding the packed bytes and the whole content at once.
  const double bound = static_cast<double>(largest->Size) + static_cast<double>(largest->PackSize);
  std::printf(
      "\npeak memory of one extraction, largest entry (%.1f MB, packed %.1f MB; "
      "bound: packed + content = %.1f MB)\n",
      Megabytes(largest->Size), Megabytes(largest->PackSize), Megabytes(bound));
  std::printf("%-52s %11.1f MB heap %8.1f MB resident\n",
              "  into a sink that keeps nothing (a file)", Megabytes(static_cast<double>(sinkHeap)),
              Megabytes(static_cast<double>(sinkResident)));
  std::printf("%-52s %11.1f MB heap %8.1f MB resident\n",
              "  into the in-memory stream",
              Megabytes(static_cast<double>(memoryHeap)),
              Megabytes(static_cast<double>(memoryResident)));
  std::printf("(header walk checksum %llu)\n", static_cast<unsigned long long>(walkChecksum));
  return 0;
}
