// Reading the accelerator marks of a caption.
#include "toolkit/Accelerator.h"

#include <windows.h>

namespace zarvo::toolkit {

// The loop stops before the last unit, so a trailing '&' marks nothing. The ++i steps onto the
// marked character, so in "R&&D" the second '&' is consumed and marks nothing. A later single '&'
// overrides an earlier one.
wchar_t AcceleratorOf(std::wstring_view caption) {
  wchar_t accelerator = 0;
  for (size_t i = 0; i + 1 < caption.size(); ++i) {
    if (caption[i] != L'&') continue;
    ++i;
    if (caption[i] != L'&') accelerator = caption[i];
  }
  return accelerator;
}

std::wstring WithoutAccelerator(std::wstring_view caption) {
  std::wstring text;
  text.reserve(caption.size());
  for (size_t i = 0; i < caption.size(); ++i) {
    // A lone "&" at the end is shown as it is.
    if (caption[i] == L'&' && i + 1 < caption.size()) ++i;
    text += caption[i];
  }
  return text;
}

namespace {

// Upper-cases the one character in place through the system's case mapping.
wchar_t UpperCase(wchar_t character) {
  ::CharUpperBuffW(&character, 1);
  return character;
}

}  // namespace

bool IsAccelerator(wchar_t character, std::wstring_view caption) {
  wchar_t accelerator = AcceleratorOf(caption);
  return accelerator != 0 && UpperCase(character) == UpperCase(accelerator);
}

std::wstring AcceleratorShortcut(std::wstring_view caption) {
  wchar_t accelerator = AcceleratorOf(caption);
  if (accelerator == 0) return {};
  return std::wstring(L"Alt+") + UpperCase(accelerator);
}

}  // namespace zarvo::toolkit
