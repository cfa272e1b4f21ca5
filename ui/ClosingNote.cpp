// The closing note, put together from the language's texts.
#include "ui/ClosingNote.h"

#include "platform/Text.h"
#include "ui/Texts.h"

namespace zarvo::ui {
namespace {

using install::TFailureReason;
using TKind = install::TInstallFailure::TKind;

// Returns an empty heading for any value other than the three kinds.
std::wstring_view Heading(const TSetupTexts& texts, TKind kind) {
  switch (kind) {
    case TKind::File:
      return texts.FilesNotInstalled;
    case TKind::Deletion:
      return texts.DeletionsRefused;
    case TKind::Link:
      return texts.LinksNotMade;
  }
  return {};
}

}  // namespace

// Builds "reason", then for lack of space the needed and free sizes filled into the language's
// text, then the holders in parentheses: "reason (A, B)".
std::wstring FailureDetail(bool russian, const install::TInstallFailure& failure) {
  std::wstring text = ReasonText(russian, failure.Reason);
  if (failure.Reason == TFailureReason::NoDiskSpace)
    text += Fill(SetupTexts(russian).SpaceNeededFree, {ByteCount(failure.Needed), ByteCount(failure.Free)});
  if (!failure.Holders.empty()) {
    text += L" (";
    for (std::size_t i = 0; i < failure.Holders.size(); ++i) text += (i ? L", " : L"") + failure.Holders[i];
    text += L")";
  }
  return text;
}

std::wstring ByteCount(std::uint64_t bytes) {
  constexpr std::uint64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
  // Below 1 MB the count is whole KB rounded up: 1 byte gives "1 KB" and 1536 bytes give "2 KB".
  if (bytes < MB) return platform::Decimal((bytes + KB - 1) / KB) + L" KB";
  const std::uint64_t unit = bytes < GB ? MB : GB;
  // Tenths, rounded up: a need is never shown smaller than it is.
  const std::uint64_t tenths = (bytes * 10 + unit - 1) / unit;
  return platform::Decimal(tenths / 10) + L"." + platform::Decimal(tenths % 10) + (unit == MB ? L" MB" : L" GB");
}

std::wstring ReasonText(bool russian, TFailureReason reason) {
  const std::size_t index = static_cast<std::size_t>(reason);
  // An index at or beyond FailureReasonCount gives empty text instead of reading past the table.
  return index < FailureReasonCount ? std::wstring(SetupTexts(russian).Reasons[index]) : std::wstring();
}

std::wstring ClosingNote(bool russian, const install::TInstallResult& result) {
  const TSetupTexts& texts = SetupTexts(russian);
  std::wstring text(texts.Note);
  if (!result.Installed) text += L"\r\n\r\n" + std::wstring(texts.NothingChanged);
  // Groups failures by kind in a fixed order: files, then deletions, then links; a kind gets its
  // heading once, before its first failure, and none when it has no failures, while failures keep
  // their order within a kind.
  for (TKind kind : {TKind::File, TKind::Deletion, TKind::Link}) {
    bool first = true;
    for (const install::TInstallFailure& failure : result.Failures) {
      if (failure.Kind != kind) continue;
      if (first) text += L"\r\n\r\n" + std::wstring(Heading(texts, kind));
      first = false;
      text += L"\r\n" + failure.Name + L" - " + FailureDetail(russian, failure);
    }
  }
  return text;
}

}  // namespace zarvo::ui
