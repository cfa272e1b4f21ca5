// UTF-8 <-> UTF-16 conversion with U+FFFD for ill-formed input.
#include "text/Utf.h"

namespace zarvo::text {
namespace {

// Also read back as a code point by Utf16ToUtf8, where it takes the three-byte form EF BF BD.
constexpr char16_t Replacement = u'\uFFFD';

// Below U+10000 one unit, above it a surrogate pair: U+1F600 less 0x10000 is 0xF600, giving 0xD800
// + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
void AppendCodePoint(std::u16string& out, char32_t codePoint) {
  if (codePoint < 0x10000) {
    out.push_back(static_cast<char16_t>(codePoint));
  } else {
    codePoint -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (codePoint >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF)));
  }
}

}  // namespace

std::u16string Utf8ToUtf16(std::span<const std::uint8_t> in) {
  std::u16string out;
  // Enough for the whole result: every unit written consumes at least one byte, and a pair
  // consumes four.
  out.reserve(in.size());
  std::size_t i = 0;
  while (i < in.size()) {
    const std::uint8_t lead = in[i];
    if (lead < 0x80) {
      out.push_back(lead);
      ++i;
      continue;
    }
    int length = 0;
    char32_t codePoint = 0;
    // The second byte's range excludes overlong forms, surrogates and values above U+10FFFF.
    std::uint8_t low = 0x80, high = 0xBF;
    // Leads 0xC0 and 0xC1 could only start overlong forms, so they fall with stray continuation
    // bytes and 0xF5 to 0xFF to the single U+FFFD below.
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
      codePoint = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      codePoint = lead & 0x0F;
      // E0 80 to E0 9F would encode below U+0800, and ED A0 and above would reach the surrogates.
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      codePoint = lead & 0x07;
      // F0 needs 90 or more to reach U+10000, and F4 stops at 8F, which is U+10FFFF.
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      out.push_back(Replacement);
      ++i;
      continue;
    }
    std::size_t next = i + 1;
    bool complete = true;
    for (int k = 1; k < length; ++k, ++next) {
      // Only the second byte has the narrowed range; later ones take 80 to BF. On failure `next`
      // stays on the offending byte, so it is read again as a new lead: E2 82 41 gives one U+FFFD,
      // then 'A'.
      if (next >= in.size() || in[next] < low || in[next] > high) {
        complete = false;
        break;
      }
      codePoint = codePoint << 6 | (in[next] & 0x3F);
      low = 0x80;
      high = 0xBF;
    }
    if (complete) {
      AppendCodePoint(out, codePoint);
    } else {
      out.push_back(Replacement);
    }
    i = next;
  }
  return out;
}

std::u16string Utf8ToUtf16(std::string_view utf8) {
  return Utf8ToUtf16(std::span(reinterpret_cast<const std::uint8_t*>(utf8.data()), utf8.size()));
}

std::string Utf16ToUtf8(std::u16string_view in) {
  std::string out;
  out.reserve(in.size());
  for (std::size_t i = 0; i < in.size(); ++i) {
    char32_t codePoint = in[i];
    if (codePoint >= 0xD800 && codePoint <= 0xDBFF && i + 1 < in.size() && in[i + 1] >= 0xDC00 &&
        in[i + 1] <= 0xDFFF) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (in[i + 1] - 0xDC00);
      ++i;
    } else if (codePoint >= 0xD800 && codePoint <= 0xDFFF) {
      codePoint = Replacement;
    }
    if (codePoint < 0x80) {
      out.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
      out.push_back(static_cast<char>(0xC0 | codePoint >> 6));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | codePoint >> 12));
      out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | codePoint >> 18));
      out.push_back(static_cast<char>(0x80 | (codePoint >> 12 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (codePoint >> 6 & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
  }
  return out;
}

}  // namespace zarvo::text
