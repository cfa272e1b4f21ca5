// Reading the accelerator marks of a caption.
#include "toolkit/Accelerator.h"

#include <windows.h>

namespace zarvo::toolkit {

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

std::wstring AcceleratorShortcut(std::wstring_view caption) {
  wchar_t accelerator = AcceleratorOf(caption);
  if (accelerator == 0) return {};
  wchar_t key[2] = {accelerator, 0};
  ::CharUpperBuffW(key, 1);
  return std::wstring(L"Alt+") + key[0];
}

}  // namespace zarvo::toolkit
