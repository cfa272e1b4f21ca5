// The journal's file and its records: a header line, then one line per step, UTF-8, its fields
// separated by "|", which no Windows path holds.
#include "install/Journal.h"

#include "platform/Text.h"

namespace zarvo::install {
namespace {

// The header is compared byte for byte, its newline included, so a file of any other format reads
// as not valid.
constexpr std::string_view Header = "zarvo journal 1\n";

// True only for the kinds a step is written with; any other first character makes the whole
// journal not valid instead of yielding a step of unknown meaning.
bool IsKind(char c) {
  switch (static_cast<TJournalStep::TKind>(c)) {
    case TJournalStep::TKind::Temporary:
    case TJournalStep::TKind::Folder:
    case TJournalStep::TKind::Backup:
    case TJournalStep::TKind::Place:
    case TJournalStep::TKind::Deletion:
    case TJournalStep::TKind::Committed:
      return true;
  }
  return false;
}

}  // namespace

// The kind's character, "|", From, "|", To and a newline: a step with From "a" and To "b" becomes
// that character followed by "|a|b\n", which ParseJournal splits back into the same three fields.
std::string FormatStep(const TJournalStep& step) {
  std::string record(1, static_cast<char>(step.Kind));
  record += '|';
  record += platform::ToUtf8(step.From);
  record += '|';
  record += platform::ToUtf8(step.To);
  record += '\n';
  return record;
}

TJournalSteps ParseJournal(std::string_view text, bool& valid) {
  TJournalSteps steps;
  // A run killed while it wrote the header took no step.
  if (text.size() < Header.size()) {
    // A prefix of the header, the empty text included, is valid with no steps; any other text that
    // short is not.
    valid = Header.substr(0, text.size()) == text;
    return steps;
  }
  valid = text.substr(0, Header.size()) == Header;
  if (!valid) return steps;
  text.remove_prefix(Header.size());
  // A line without its end was being written when the run was killed: its step was not taken.
  for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
    const std::string_view line = text.substr(0, end);
    const std::size_t first = line.find('|');
    const std::size_t second = first == std::string_view::npos ? first : line.find('|', first + 1);
    // The kind must be the single character before the first "|", and a second "|" must follow;
    // any further "|" stays inside To. One malformed line discards every step read before it.
    if (first != 1 || second == std::string_view::npos || !IsKind(line[0])) {
      valid = false;
      return {};
    }
    // From runs from index 2 up to the second "|": the line "K|C:\a|C:\b" gives From "C:\a" and To
    // "C:\b".
    steps.push_back({static_cast<TJournalStep::TKind>(line[0]),
                     platform::FromUtf8(line.substr(2, second - 2)),
                     platform::FromUtf8(line.substr(second + 1))});
  }
  return steps;
}

DWORD TJournal::Create(const std::wstring& path) {
  // CREATE_NEW fails when a journal already exists, so one left by a killed run is never
  // overwritten; share mode 0 keeps other openers out, which ReadJournal reports as Held.
  FFile.reset(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!FFile) return ::GetLastError();
  DWORD written = 0;
  if (!::WriteFile(FFile.get(), Header.data(), static_cast<DWORD>(Header.size()), &written, nullptr))
    return ::GetLastError();
  // A short write is reported as a full disk; zero means the whole header was written.
  return written == Header.size() ? 0 : ERROR_DISK_FULL;
}

DWORD TJournal::Write(const TJournalStep& step) {
  // Writing before a successful Create returns an error and writes nothing.
  if (!FFile) return ERROR_INVALID_HANDLE;
  const std::string record = FormatStep(step);
  DWORD written = 0;
  if (!::WriteFile(FFile.get(), record.data(), static_cast<DWORD>(record.size()), &written, nullptr))
    return ::GetLastError();
  // Zero only when the whole record was written; a partial record lacks its newline, so
  // ParseJournal ignores it.
  return written == record.size() ? 0 : ERROR_DISK_FULL;
}

TJournalContents ReadJournal(const std::wstring& path) {
  platform::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                          FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  TJournalContents contents;
  if (!file) {
    const DWORD code = ::GetLastError();
    // A journal held by another process is Held, an absent one Missing, and any other failure to
    // open it Foreign.
    contents.State = code == ERROR_SHARING_VIOLATION || code == ERROR_LOCK_VIOLATION ? TJournalContents::TState::Held
                     : code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND
                         ? TJournalContents::TState::Missing
                         : TJournalContents::TState::Foreign;
    return contents;
  }
  LARGE_INTEGER size{};
  // A journal names each file of a run once or twice: far below this.
  constexpr LONGLONG Largest = 256LL * 1024 * 1024;
  if (!::GetFileSizeEx(file.get(), &size) || size.QuadPart > Largest) {
    contents.State = TJournalContents::TState::Foreign;
    return contents;
  }
  // An empty file skips the read and parses as a valid journal with no steps.
  std::string text(static_cast<std::size_t>(size.QuadPart), '\0');
  DWORD read = 0;
  if (!text.empty() && (!::ReadFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &read, nullptr) ||
                        read != text.size())) {
    contents.State = TJournalContents::TState::Foreign;
    return contents;
  }
  bool valid = false;
  contents.Steps = ParseJournal(text, valid);
  // State is Read only for a valid parse; otherwise Steps is empty and the journal is Foreign.
  contents.State = valid ? TJournalContents::TState::Read : TJournalContents::TState::Foreign;
  return contents;
}

}  // namespace zarvo::install
