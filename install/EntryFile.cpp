// Streaming an entry into a new file.
#include "install/EntryFile.h"

#include <exception>

#include "platform/Handles.h"

namespace zarvo::install {
namespace {

using TOutcome = TEntryFileResult::TOutcome;

// Thrown by the sink through the inflation; the code is kept in the sink.
struct TWriteFailed {};

// Write returns nothing, so a failed write is reported by keeping its code in Failure and throwing
// TWriteFailed, which stops the inflation and is caught in Fill.
class TFileSink final : public payload::ContentSink {
 public:
  explicit TFileSink(HANDLE file) : file_(file) {}
  void Write(std::span<const std::uint8_t> bytes) override {
    DWORD written = 0;
    // A write that takes fewer bytes than it was given, without an error, counts as
    // ERROR_DISK_FULL.
    if (!::WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      Failure = ::GetLastError();
    else if (written != bytes.size())
      Failure = ERROR_DISK_FULL;
    if (Failure != 0) throw TWriteFailed{};
  }
  DWORD Failure = 0;

 private:
  HANDLE file_;
};

TEntryFileResult Fill(HANDLE file, payload::ArchiveStream& stream, const payload::TFileItem& item) {
  TFileSink sink(file);
  // Only these four exceptions become outcomes: stream damage gives Damaged with code 0, and any
  // other exception leaves Fill uncaught.
  try {
    payload::InflateArchiveItemTo(stream, item, sink);
  } catch (const TWriteFailed&) {
    return {TOutcome::NotWritten, sink.Failure};
  } catch (const payload::InflateError&) {
    return {TOutcome::Damaged, 0};
  } catch (const payload::MalformedArchiveError&) {
    return {TOutcome::Damaged, 0};
  } catch (const std::bad_alloc&) {
    return {TOutcome::NotWritten, ERROR_NOT_ENOUGH_MEMORY};
  }
  // What the system says it holds, not only what each write said it took.
  LARGE_INTEGER size{};
  // For an entry of 1000 bytes, a file that reports 990 gives NotWritten with ERROR_DISK_FULL.
  if (!::GetFileSizeEx(file, &size) || size.QuadPart != item.Size) return {TOutcome::NotWritten, ERROR_DISK_FULL};
  // A default result: Written, code 0.
  return {};
}

}  // namespace

TEntryFileResult WriteEntryFile(const std::wstring& path, payload::ArchiveStream& stream,
                                const payload::TFileItem& item, platform::UniqueFile& file, const TFileSystem& files) {
  file.reset(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return {TOutcome::NotCreated, ::GetLastError()};
  const TEntryFileResult result = Fill(file.get(), stream, item);
  if (result.Outcome != TOutcome::Written) {
    // The handle is closed before the file is removed, and the caller's `file` is left empty.
    file.reset();
    files.RemoveFile(path);
  }
  return result;
}

}  // namespace zarvo::install
