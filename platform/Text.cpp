// Wide text conversions over the one UTF transcoder (text/Utf.h), so every layer replaces the
// same way.
#include "platform/Text.h"

#include "text/Utf.h"

namespace zarvo::platform {

std::string ToUtf8(std::wstring_view text) {
  return text::Utf16ToUtf8(
      std::u16string_view(reinterpret_cast<const char16_t*>(text.data()), text.size()));
}

std::wstring FromUtf8(std::string_view text) { return ToWide(text::Utf8ToUtf16(text)); }

std::wstring Decimal(std::uint64_t value, std::size_t width) {
  wchar_t digits[20];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<wchar_t>(L'0' + value % 10);
    value /= 10;
  } while (value != 0);
  std::wstring text(count < width ? width - count : 0, L'0');
  while (count > 0) text.push_back(digits[--count]);
  return text;
}

}  // namespace zarvo::platform
