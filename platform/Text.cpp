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

}  // namespace zarvo::platform
