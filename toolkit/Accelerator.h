// The "&" of a caption: the key it marks, and the caption as a screen reader says it.
#pragma once

#include <string>
#include <string_view>

namespace zarvo::toolkit {

// The character after the caption's last single "&" ("&&" shows an "&" and marks nothing); 0
// for none.
wchar_t AcceleratorOf(std::wstring_view caption);
// The caption without its accelerator marks: "&Folder" -> "Folder", "R&&D" -> "R&D".
std::wstring WithoutAccelerator(std::wstring_view caption);
// True when `character` is the caption's accelerator, in either case.
bool IsAccelerator(wchar_t character, std::wstring_view caption);
// "Alt+F" for the caption's accelerator, empty for none.
std::wstring AcceleratorShortcut(std::wstring_view caption);

}  // namespace zarvo::toolkit
