// Line breaks in the toolkit's text: a text list split into its lines and a text box's breaks made
// CR LF, both by the rule the manifest uses (CR LF, a lone CR and a lone LF each end a line).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "toolkit/Edit.h"
#include "toolkit/Strings.h"

namespace zarvo::toolkit {
namespace {

struct BreakCase {
  const char* Case;
  std::wstring Text;
  std::vector<std::wstring> Lines;  // a list drops a break at the very end
  std::wstring WithCrLf;            // a box keeps it
};

class LineBreaks : public ::testing::TestWithParam<BreakCase> {};

TEST_P(LineBreaks, AListTakesTheLinesOnce) {
  TStrings strings;
  strings.Add(L"old");
  int changes = 0;
  strings.OnChange = [&changes] { ++changes; };
  strings.SetText(GetParam().Text);
  EXPECT_EQ(strings.Items(), GetParam().Lines);
  EXPECT_EQ(changes, 1);
}

TEST_P(LineBreaks, ABoxMakesEachBreakCrLf) {
  EXPECT_EQ(WithCrLf(GetParam().Text), GetParam().WithCrLf);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, LineBreaks,
    ::testing::Values(BreakCase{"Empty", L"", {}, L""},
                      BreakCase{"NoBreak", L"a", {L"a"}, L"a"},
                      BreakCase{"CrLf", L"a\r\nb", {L"a", L"b"}, L"a\r\nb"},
                      BreakCase{"LoneLfAndLoneCr", L"a\nb\rc", {L"a", L"b", L"c"}, L"a\r\nb\r\nc"},
                      BreakCase{"LfCrIsTwoBreaks", L"a\n\rb", {L"a", L"", L"b"}, L"a\r\n\r\nb"},
                      BreakCase{"CrCrLfIsTwoBreaks", L"a\r\r\nb", {L"a", L"", L"b"}, L"a\r\n\r\nb"},
                      BreakCase{"EmptyLinesInsideKept", L"a\r\n\r\n\nb", {L"a", L"", L"", L"b"},
                                L"a\r\n\r\n\r\nb"},
                      BreakCase{"CrAtTheVeryEnd", L"a\r", {L"a"}, L"a\r\n"},
                      BreakCase{"OnlyABreak", L"\n", {L""}, L"\r\n"},
                      BreakCase{"TwoBreaksAtTheEnd", L"a\r\n\n", {L"a", L""}, L"a\r\n\r\n"}),
    [](const ::testing::TestParamInfo<BreakCase>& info) { return std::string(info.param.Case); });

}  // namespace
}  // namespace zarvo::toolkit
