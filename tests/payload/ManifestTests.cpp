// The manifest text rules and the cutting of a line into path and flags.
#include <gtest/gtest.h>

#include <string>

#include "payload/Manifest.h"

namespace zarvo::payload {
namespace {

ManifestLines Load(std::string_view text) {
  // The view's bytes are read in place as unsigned bytes; no terminator is needed, since the size
  // is passed.
  return LoadManifestLines(
      std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

struct TextCase {
  const char* label;
  std::string text;
  ManifestLines lines;
};

class ManifestTextTest : public ::testing::TestWithParam<TextCase> {};

TEST_P(ManifestTextTest, SplitsIntoLines) { EXPECT_EQ(Load(GetParam().text), GetParam().lines); }

// CR LF, a lone LF and a lone CR each end one line, while LF followed by CR is two breaks. A final
// break adds no empty line, but a second one does. Only one leading BOM is dropped, and a second
// stays as U+FEFF. A NUL byte ends the text there. Each bad byte, or each cut-off sequence such as
// "\xE2\x82", becomes one U+FFFD, and the CR after a bad byte still breaks the line.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestTextTest,
    ::testing::Values(
        TextCase{"empty", "", {}},
        TextCase{"crlf_throughout", "a||#|A\r\nb|K|\r\n", {u"a||#|A", u"b|K|"}},
        TextCase{"no_final_break", "a\r\nb", {u"a", u"b"}},
        TextCase{"lone_lf_and_cr", "a\nb\rc", {u"a", u"b", u"c"}},
        TextCase{"mixed_breaks", "a\r\nb\nc\rd\r\n", {u"a", u"b", u"c", u"d"}},
        TextCase{"lf_cr_is_two_breaks", "a\n\rb", {u"a", u"", u"b"}},
        TextCase{"empty_middle_lines_kept", "a\r\n\r\n\nb\r\n", {u"a", u"", u"", u"b"}},
        TextCase{"only_a_break", "\r\n", {u""}},
        TextCase{"two_breaks_at_the_end", "a\r\n\r\n", {u"a", u""}},
        TextCase{"cr_at_the_very_end", "a\r", {u"a"}},
        TextCase{"bom_skipped", "\xEF\xBB\xBF" "a\r\nb", {u"a", u"b"}},
        TextCase{"only_a_bom", "\xEF\xBB\xBF", {}},
        TextCase{"second_bom_kept", "\xEF\xBB\xBF\xEF\xBB\xBF" "a", {u"\uFEFFa"}},
        TextCase{"nul_ends_the_text", std::string("a\r\nb\0c\r\nd", 9), {u"a", u"b"}},
        TextCase{"nul_first", std::string("\0a", 2), {}},
        TextCase{"nul_right_after_a_break", std::string("a\r\n\0b", 5), {u"a"}},
        TextCase{"cyrillic", "Папка\\Файл.txt||#|Описание\r\n", {u"Папка\\Файл.txt||#|Описание"}},
        TextCase{"invalid_utf8_replaced", "a\xFF" "b\xC3\r\n\xE2\x82" "c", {u"a\uFFFDb\uFFFD", u"\uFFFDc"}}),
    [](const ::testing::TestParamInfo<TextCase>& info) { return std::string(info.param.label); });

struct CutCase {
  const char* label;
  std::u16string line;
  std::u16string path;
  std::u16string flags;
};

class CutManifestLineTest : public ::testing::TestWithParam<CutCase> {};

// Path is the text before the first bar and Flags the text up to the second bar. A line with no
// bar at all gives an empty path, while a missing second bar keeps the path and leaves the flags
// empty.
TEST_P(CutManifestLineTest, TakesPathAndTheFlagsInsideTheWindow) {
  const CutCase& c = GetParam();
  const ManifestLineParts parts = CutManifestLine(c.line);
  EXPECT_EQ(parts.Path, c.path);
  EXPECT_EQ(parts.Flags, c.flags);
}

// Lengths around the window: the closing bar is found only among the 50 characters after the first
// bar. 49 flags put it in 50th place and are read, while 50 or 51 flags give no flags at all.
const std::u16string Flags49(49, u'F');
const std::u16string Flags50(50, u'F');
const std::u16string Flags51(51, u'F');

INSTANTIATE_TEST_SUITE_P(
    Cases, CutManifestLineTest,
    ::testing::Values(
        CutCase{"file_line", u"docs\\readme.txt||#|Read-me file", u"docs\\readme.txt", u""},
        CutCase{"flags", u"cfg\\user.ini|O|#|User settings", u"cfg\\user.ini", u"O"},
        CutCase{"deletion_line", u"cache\\*.tmp|K|", u"cache\\*.tmp", u"K"},
        CutCase{"several_flags", u"bin\\x.dll|PFO|#|", u"bin\\x.dll", u"PFO"},
        CutCase{"no_bar", u"just text", u"", u""},
        CutCase{"empty_line", u"", u"", u""},
        CutCase{"bar_only", u"|", u"", u""},
        CutCase{"two_bars_only", u"||", u"", u""},
        CutCase{"no_second_bar", u"a|FO", u"a", u""},
        CutCase{"flags_49", u"a|" + Flags49 + u"|#|", u"a", Flags49},
        CutCase{"flags_50", u"a|" + Flags50 + u"|#|", u"a", u""},
        CutCase{"flags_51", u"a|" + Flags51 + u"|#|", u"a", u""},
        CutCase{"flags_49_line_ends_after_bar", u"a|" + Flags49 + u"|", u"a", Flags49},
        CutCase{"empty_path", u"|O|#|", u"", u"O"}),
    [](const ::testing::TestParamInfo<CutCase>& info) { return std::string(info.param.label); });

struct PathCase {
  const char* label;
  std::u16string path;
  std::string problem;  // empty: stays inside the install folder
};

class UnsafePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(UnsafePathTest, RefusesWhatReachesOutsideTheInstallFolder) {
  // UnsafePathProblem returns an empty string or the reason, which is compared exactly.
  EXPECT_EQ(UnsafePathProblem(GetParam().path), GetParam().problem);
}

// A lone "." part and dots inside or before a name are allowed. A leading backslash, a share or a
// leading "/" is an absolute path, and a colon anywhere is taken as a drive or a stream. Forward
// slashes also split parts when looking for "..". Parts made only of dots and blanks, such as
// "...", ".. " and ".. .", are refused like "..".
INSTANTIATE_TEST_SUITE_P(
    Cases, UnsafePathTest,
    ::testing::Values(PathCase{"plain", u"bin\\x.dll", ""}, PathCase{"mask", u"cache\\*.tmp", ""},
                      PathCase{"dot_part", u".\\a.txt", ""}, PathCase{"dots_inside", u"a..b\\c...d.txt", ""},
                      PathCase{"hidden_name", u"..a\\.b", ""}, PathCase{"empty", u"", "no path"},
                      PathCase{"root", u"\\Windows\\x.dll", "absolute path"},
                      PathCase{"share", u"\\\\server\\share\\x", "absolute path"},
                      PathCase{"slash_root", u"/etc/x", "absolute path"},
                      PathCase{"drive", u"C:\\x.dll", "absolute path (drive or stream)"},
                      PathCase{"drive_relative", u"C:x.dll", "absolute path (drive or stream)"},
                      PathCase{"stream", u"a.txt:hidden", "absolute path (drive or stream)"},
                      PathCase{"parent", u"..\\x.dll", "path climbs out with \"..\""},
                      PathCase{"parent_inside", u"a\\..\\..\\x.dll", "path climbs out with \"..\""},
                      PathCase{"parent_slash", u"a/../../x", "path climbs out with \"..\""},
                      PathCase{"parent_last", u"a\\..", "path climbs out with \"..\""},
                      PathCase{"three_dots", u"...\\x", "path climbs out with \"..\""},
                      PathCase{"dots_and_blank", u".. \\x", "path climbs out with \"..\""},
                      PathCase{"two_dots_blank_dot", u".. .\\x", "path climbs out with \"..\""}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

TEST(DeletionLineTest, OnlyTheTextBarKBarMarksADeletion) {
  // IsDeletionLine finds the text "|K|" anywhere, even in the description after "#".
  // HasDeletionFlags, by contrast, demands a flags field of exactly K, and the checker refuses
  // lines where the two disagree.
  EXPECT_TRUE(IsDeletionLine(u"cache\\*.tmp|K|"));
  EXPECT_TRUE(IsDeletionLine(u"a.txt|F|#|see |K| here"));
  EXPECT_FALSE(IsDeletionLine(u"a.txt|FK|#|"));
  EXPECT_FALSE(IsDeletionLine(u"a.txt|K"));
  EXPECT_FALSE(IsDeletionLine(u""));
}

}  // namespace
}  // namespace zarvo::payload
