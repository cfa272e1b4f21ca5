// Writing the run's log.
#include "ui/RunLog.h"

#include <algorithm>

#include "payload/Manifest.h"
#include "platform/Text.h"
#include "ui/ClosingNote.h"
#include "ui/Texts.h"

namespace zarvo::ui {
namespace {

using TKind = install::TInstallFailure::TKind;

// Write flushes once the held UTF-8 bytes reach 64 KiB (65536); anything smaller waits for an
// explicit Flush, a move-assignment or the destructor.
constexpr std::size_t PendingLimit = 64 * 1024;

// Gives the first failure of that kind whose name equals `name` exactly, case included, or nullptr
// when there is none.
const install::TInstallFailure* FailureOf(const install::TInstallResult& result, TKind kind, std::wstring_view name) {
  const auto found = std::ranges::find_if(
      result.Failures, [&](const install::TInstallFailure& f) { return f.Kind == kind && f.Name == name; });
  return found == result.Failures.end() ? nullptr : &*found;
}

}  // namespace

std::wstring LogStamp(const SYSTEMTIME& time) {
  using platform::Decimal;
  return Decimal(time.wYear, 4) + L"-" + Decimal(time.wMonth, 2) + L"-" + Decimal(time.wDay, 2) + L" " +
         Decimal(time.wHour, 2) + L":" + Decimal(time.wMinute, 2) + L":" + Decimal(time.wSecond, 2) + L"." +
         Decimal(time.wMilliseconds, 3);
}

// The `named` list remembers which failures a manifest line already reported, so the second loop
// adds only those no line names. Link failures are never matched to a line and always go to the
// second loop.
std::vector<std::wstring> RunReport(const payload::ManifestLines& lines, const install::TInstallChoices& choices,
                                    const install::TInstallResult& result) {
  const TLogTexts& texts = LogTexts();
  std::vector<std::wstring> report;
  std::vector<const install::TInstallFailure*> named;
  for (const std::u16string& line : lines) {
    const std::u16string_view path = payload::CutManifestLine(line).Path;
    // The run passes over these too.
    if (path.empty()) continue;
    const std::wstring name = platform::ToWide(path);
    const bool deletion = payload::IsDeletionLine(line);
    // The line's kind picks the failure it can match: a deletion line is matched only against
    // Deletion failures, and any other line only against File failures of the same name.
    const install::TInstallFailure* failure = FailureOf(result, deletion ? TKind::Deletion : TKind::File, name);
    if (failure) {
      named.push_back(failure);
      report.push_back(Fill(deletion ? texts.NotDeleted : texts.NotInstalled, {name, FailureDetail(false, *failure)}));
    } else if (!result.Installed) {
      report.push_back(Fill(deletion ? texts.NotDeletedNothingChanged : texts.NotInstalledNothingChanged, {name}));
    } else {
      report.push_back(Fill(deletion ? texts.Deleted : texts.Installed, {name}));
    }
  }
  int linksFailed = 0;
  for (const install::TInstallFailure& failure : result.Failures) {
    if (failure.Kind == TKind::Link) {
      ++linksFailed;
      report.push_back(Fill(texts.LinkNotMade, {failure.Name, FailureDetail(false, failure)}));
    } else if (std::ranges::find(named, &failure) == named.end()) {
      report.push_back(Fill(texts.Failed, {failure.Name + L" - " + FailureDetail(false, failure)}));
    }
  }
  // Links asked come from the choices, not from the failures. With both boxes checked and one Link
  // failure, the last line reads "links made: 1 of 2".
  const int linksAsked = (choices.Desktop ? 1 : 0) + (choices.StartMenu ? 1 : 0);
  if (!result.Installed)
    report.push_back(std::wstring(texts.NothingChanged));
  else
    report.push_back(
        Fill(texts.LinksMade, {platform::Decimal(linksAsked - linksFailed), platform::Decimal(linksAsked)}));
  return report;
}

// FILE_APPEND_DATA without write access puts every write at the end of the file. OPEN_ALWAYS makes
// the file when it is missing. The share flags let others read the log while the run keeps it
// open.
std::optional<TRunLog> TRunLog::Open(const std::wstring& path) {
  platform::UniqueFile file(::CreateFileW(path.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return std::nullopt;
  TRunLog log(std::move(file));
  // A new log starts with the byte-order mark, so that every editor reads its names as UTF-8.
  LARGE_INTEGER size{};
  // The mark is added only when the size could be read and is 0. It goes into FPending, so the
  // first flush writes it ahead of the first line.
  if (::GetFileSizeEx(log.FFile.get(), &size) && size.QuadPart == 0) log.FPending = "\xEF\xBB\xBF";
  return log;
}

TRunLog& TRunLog::operator=(TRunLog&& other) noexcept {
  if (this != &other) {
    // This log's own held lines go to its own file before it takes the other's file; otherwise
    // they would be lost with the replaced handle.
    if (FFile) Flush();
    FFile = std::move(other.FFile);
    FPending = std::move(other.FPending);
  }
  return *this;
}

TRunLog::~TRunLog() {
  // Lines below the limit reach the file only through this flush, unless Flush was called earlier.
  if (FFile) Flush();
}

void TRunLog::Write(std::wstring_view text) {
  SYSTEMTIME now{};
  ::GetLocalTime(&now);
  // Each line is the local time stamp, two blanks, the text and CRLF, converted to UTF-8 before it
  // is held.
  FPending += platform::ToUtf8(LogStamp(now) + L"  " + std::wstring(text) + L"\r\n");
  if (FPending.size() >= PendingLimit) Flush();
}

void TRunLog::Write(const std::vector<std::wstring>& texts) {
  for (const std::wstring& text : texts) Write(text);
}

// WriteFile may write fewer bytes than asked, so the loop keeps writing the rest until nothing is
// left or a write fails.
bool TRunLog::Flush() {
  bool written = true;
  std::string_view rest = FPending;
  while (!rest.empty()) {
    DWORD done = 0;
    // A call that succeeds but writes 0 bytes is treated as a failure, since the loop would
    // otherwise never end.
    if (!::WriteFile(FFile.get(), rest.data(), static_cast<DWORD>(rest.size()), &done, nullptr) || done == 0) {
      written = false;
      break;
    }
    rest.remove_prefix(done);
  }
  // The held bytes are dropped even after a failure: they are not retried by a later Flush.
  FPending.clear();
  return written;
}

}  // namespace zarvo::ui
