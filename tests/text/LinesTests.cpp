// The one line rule: CR LF, a lone CR and a lone LF each end a line.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "text/Lines.h"

namespace zarvo::text {
namespace {

struct LinesCase {
  std::string_view Text;
  std::vector<std::string_view> Lines;
};

class Lines : public ::testing::TestWithParam<LinesCase> {};

TEST_P(Lines, SplitAtEveryBreakKeepingEmptyLinesInsideAndNoneAfterTheLastBreak) {
  EXPECT_EQ(SplitLines(GetParam().Text), GetParam().Lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Lines,
    ::testing::Values(LinesCase{"", {}}, LinesCase{"a", {"a"}}, LinesCase{"a\r\nb", {"a", "b"}},
                      LinesCase{"a\rb\nc", {"a", "b", "c"}}, LinesCase{"a\r\n", {"a"}},
                      LinesCase{"a\n\nb", {"a", "", "b"}}, LinesCase{"\r\n", {""}},
                      // LF then CR is two breaks, with an empty line between them.
                      LinesCase{"a\n\rb", {"a", "", "b"}}, LinesCase{"a\r\r\n", {"a", ""}}));

TEST(LineBreakLength, IsTwoForCrLfOneForALoneBreakAndZeroElsewhereOrPastTheEnd) {
  const std::u16string_view text = u"a\r\nb\rc\n";
  const std::vector<std::size_t> expected = {0, 2, 1, 0, 1, 0, 1, 0, 0};
  for (std::size_t at = 0; at < expected.size(); ++at) EXPECT_EQ(LineBreakLength(text, at), expected[at]) << at;
}

}  // namespace
}  // namespace zarvo::text
