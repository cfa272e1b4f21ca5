// The one UTF transcoder: decoding with replacement of ill-formed UTF-8, encoding with replacement
// of unpaired surrogates.
#include "text/Utf.h"

#include <gtest/gtest.h>

#include <string>

namespace zarvo::text {
namespace {

// Each case pairs raw UTF-8 input bytes with the exact UTF-16 text expected, so a case checks both
// how many U+FFFD replacements appear and where.
struct Utf8Case {
  std::string utf8;
  std::u16string utf16;
};

class Utf8DecodeTest : public ::testing::TestWithParam<Utf8Case> {};

// A maximal subpart is the longest start of a valid sequence. A lead byte that can never begin a
// valid sequence, as in the overlong and above-range cases, gives one replacement per byte. A
// sequence cut short gives one replacement, whether it stops at the end ("\xF0\x9F\x98") or at an
// ASCII byte ("\xE2\x82x" gives U+FFFD then "x").
TEST_P(Utf8DecodeTest, DecodesWithOneReplacementPerMaximalSubpart) {
  EXPECT_EQ(Utf8ToUtf16(GetParam().utf8), GetParam().utf16);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Utf8DecodeTest,
    ::testing::Values(Utf8Case{"plain", u"plain"}, Utf8Case{"\xC3\xA9", u"é"},
                      Utf8Case{"\xE2\x82\xAC", u"€"}, Utf8Case{"\xF0\x9F\x98\x80", u"\U0001F600"},
                      Utf8Case{"\x80", u"\uFFFD"},               // stray continuation byte
                      Utf8Case{"\xC0\xAF", u"\uFFFD\uFFFD"},      // overlong "/"
                      Utf8Case{"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},
                      Utf8Case{"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},  // surrogate
                      Utf8Case{"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
                      Utf8Case{"\xF0\x9F\x98", u"\uFFFD"},        // truncated at the end
                      Utf8Case{"\xE2\x82x", u"\uFFFDx"}));

// A lone high or low surrogate becomes the three UTF-8 bytes of U+FFFD. A low followed by a high
// is in the wrong order to pair, so both are replaced.
TEST(Utf16ToUtf8Test, EncodesAndReplacesUnpairedSurrogates) {
  EXPECT_EQ(Utf16ToUtf8(u"Файл €\U0001F600"), "Файл €\xF0\x9F\x98\x80");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'\xD800', u'a'}), "\xEF\xBF\xBD" "a");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'a', u'\xDC00'}), "a\xEF\xBF\xBD");
  EXPECT_EQ(Utf16ToUtf8(std::u16string{u'\xDC00', u'\xD800'}), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
}  // namespace zarvo::text
