// Lines of text: CR LF, a lone CR and a lone LF each end a line. The manifest, the packer's check
// of its bytes and the toolkit's text lists and boxes all break text here, so they count the same
// lines. Portable: no Windows header. A template, as bytes, UTF-16 and wide text all use it.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace zarvo::text {

// How many units the line break at `at` takes: 2 for CR LF, 1 for a lone CR or LF, 0 when there
// is none there (also past the end).
template <class Char>
constexpr std::size_t LineBreakLength(std::basic_string_view<Char> text, std::size_t at) {
  if (at >= text.size()) return 0;
  if (text[at] == Char('\n')) return 1;
  if (text[at] != Char('\r')) return 0;
  return at + 1 < text.size() && text[at + 1] == Char('\n') ? 2 : 1;
}

// The lines without their breaks. Every break ends a line, so empty lines between breaks stay;
// a break at the very end adds no empty last line, and text after the last break is a line.
template <class Char>
std::vector<std::basic_string_view<Char>> SplitLines(std::basic_string_view<Char> text) {
  std::vector<std::basic_string_view<Char>> lines;
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (const std::size_t length = LineBreakLength(text, i)) {
      lines.push_back(text.substr(start, i - start));
      i += length;
      start = i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

}  // namespace zarvo::text
