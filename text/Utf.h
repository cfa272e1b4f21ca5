// UTF-8 <-> UTF-16: the one transcoder of every layer (the payload's names and manifest text, and
// Win32's wide text through platform/Text.h), so all of them meet ill-formed text the same way.
// Portable: no Windows header.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace zarvo::text {

// Never fails: each ill-formed sequence (stray continuation byte, overlong form, surrogate,
// code point above U+10FFFF, truncated sequence) becomes one U+FFFD per maximal subpart.
std::u16string Utf8ToUtf16(std::string_view utf8);
std::u16string Utf8ToUtf16(std::span<const std::uint8_t> utf8);

// Never fails: an unpaired surrogate becomes U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

}  // namespace zarvo::text
