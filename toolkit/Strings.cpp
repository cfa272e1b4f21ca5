// The list of texts of combo boxes and memos.
#include "toolkit/Strings.h"

#include "text/Lines.h"

namespace zarvo::toolkit {

// Adds and notifies every time, for empty text too.
void TStrings::Add(std::wstring_view text) {
  FItems.emplace_back(text);
  Changed();
}

void TStrings::Clear() {
  // Clearing an empty list stays silent; Assign and SetText notify even when nothing differs.
  if (FItems.empty()) return;
  FItems.clear();
  Changed();
}

void TStrings::Assign(std::vector<std::wstring> items) {
  FItems = std::move(items);
  Changed();
}

std::wstring TStrings::Text() const {
  std::wstring text;
  for (size_t i = 0; i < FItems.size(); ++i) {
    // CR LF goes between items but not after the last: {"a", "b"} gives "a\r\nb", and an empty
    // list gives "".
    if (i) text += L"\r\n";
    text += FItems[i];
  }
  return text;
}

void TStrings::SetText(std::wstring_view text) {
  std::vector<std::wstring> lines;
  for (const std::wstring_view line : zarvo::text::SplitLines(text)) lines.emplace_back(line);
  Assign(std::move(lines));
}

void TStrings::Changed() {
  if (OnChange) OnChange();
}

}  // namespace zarvo::toolkit
