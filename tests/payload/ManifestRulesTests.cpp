// The packer's manifest rules, natively: device names, names Windows cannot create, and the
// checker's refusals and warnings line by line.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "payload/Manifest.h"
#include "payload/ManifestChecker.h"
#include "payload/NameComparer.h"

namespace zarvo::payload {
namespace {

struct DeviceCase {
  std::u16string part;
  bool device;
};

class DeviceNameTest : public ::testing::TestWithParam<DeviceCase> {};

// A name counts as a device whatever its letter case. It still counts with anything after its
// first dot ("aux.tar.gz"), or with blanks before the end or the dot. COM and LPT take 1–9 and the
// superscript digits one and three, but not superscript four, 0 or 10. Longer names, prefixes, the
// empty string and a leading dot are not devices.
TEST_P(DeviceNameTest, KnowsTheNamesThatAreDevicesInEveryFolder) {
  EXPECT_EQ(IsDeviceName(GetParam().part), GetParam().device);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeviceNameTest,
    ::testing::Values(DeviceCase{u"CON", true}, DeviceCase{u"con", true}, DeviceCase{u"Prn.txt", true},
                      DeviceCase{u"aux.tar.gz", true}, DeviceCase{u"NUL  ", true}, DeviceCase{u"nul .txt", true},
                      DeviceCase{u"COM1", true}, DeviceCase{u"lpt9.log", true}, DeviceCase{u"COM\u00B9", true},
                      DeviceCase{u"LPT\u00B3", true}, DeviceCase{u"COM0", false}, DeviceCase{u"COM10", false},
                      DeviceCase{u"LPT\u2074", false}, DeviceCase{u"CONSOLE", false}, DeviceCase{u"xCON", false},
                      DeviceCase{u"CO", false}, DeviceCase{u"", false}, DeviceCase{u".CON", false}));

struct PathCase {
  const char* label;
  std::u16string path;
  // True checks the path as the mask of a deletion line: only its last part may hold wildcards.
  bool mask;
  std::string problem;  // empty: Windows can create it
};

class UncreatablePathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(UncreatablePathTest, NamesWhyWindowsCannotCreateThePath) {
  // UncreatablePathProblem returns an empty string for a path Windows can create, else a message.
  // The message text is compared exactly.
  EXPECT_EQ(UncreatablePathProblem(GetParam().path, GetParam().mask), GetParam().problem);
}

// Any part of the path can fail, not only the last: a device name as a folder, a folder ending in
// a dot, a file ending in a blank. A control character is reported by its code (tab is 9). The
// last argument names each test instance after its label.
INSTANTIATE_TEST_SUITE_P(
    Cases, UncreatablePathTest,
    ::testing::Values(
        PathCase{"plain_file", u"Folder\\File.txt", false, ""},
        PathCase{"cyrillic", u"\u041F\u0430\u043F\u043A\u0430\\\u0424\u0430\u0439\u043B", false, ""},
        PathCase{"control_character", u"a\tb", false, "control character 9 in the path"},
        PathCase{"forward_slash", u"a/b", false, "\"/\" in the path (the manifest separates folders with \"\\\")"},
        PathCase{"less_than", u"a<b", false, "character \"<\" is not allowed in a name"},
        PathCase{"quote", u"a\"b", false, "character \"\"\" is not allowed in a name"},
        PathCase{"wildcard_in_a_file_line", u"*.txt", false,
                 "wildcard \"*\" in a file name: only a deletion line (flags exactly \"K\") takes a mask"},
        PathCase{"mask_in_the_last_part", u"Logs\\*.log", true, ""},
        PathCase{"mask_without_extension", u"Logs\\*.", true, ""},
        PathCase{"wildcard_in_a_folder_of_a_mask", u"Lo?s\\*.log", true,
                 "wildcard in the folder part \"Lo?s\" of a mask"},
        PathCase{"trailing_backslash", u"Folder\\", false, "path ends with \"\\\""},
        PathCase{"empty_folder_name", u"a\\\\b", false, "empty folder name (\"\\\\\")"},
        PathCase{"device_name_as_folder", u"con\\file.txt", false, "path part \"con\" is a device name on Windows"},
        PathCase{"device_name_with_extension", u"Docs\\LPT1.txt", false,
                 "path part \"LPT1.txt\" is a device name on Windows"},
        PathCase{"trailing_dot", u"Folder.\\a", false, "path part \"Folder.\" ends with a dot"},
        PathCase{"trailing_blank", u"a\\b ", false, "path part \"b \" ends with a blank"}),
    [](const ::testing::TestParamInfo<PathCase>& info) { return std::string(info.param.label); });

// The field after the first bar must be exactly the capital K: "KO", lower-case "k", an empty
// first field before a later "K", or a line without bars do not count.
TEST(DeletionFlagsTest, OnlyAFlagsFieldOfExactlyKIsADeletionLine) {
  EXPECT_TRUE(HasDeletionFlags(u"Logs\\*.log|K|"));
  EXPECT_TRUE(HasDeletionFlags(u"|K|"));
  EXPECT_FALSE(HasDeletionFlags(u"a.txt|KO|"));
  EXPECT_FALSE(HasDeletionFlags(u"a.txt|k|"));
  EXPECT_FALSE(HasDeletionFlags(u"a.txt||K|"));
  EXPECT_FALSE(HasDeletionFlags(u"a.txt"));
}

TEST(DescribeManifestLineTest, CountsFromOneAndQuotesTheLine) {
  // The index is zero-based and printed one-based, and the line is quoted in UTF-8.
  EXPECT_EQ(DescribeManifestLine(0, u"a||#|A"), "line 1 \"a||#|A\"");
  EXPECT_EQ(DescribeManifestLine(41, u"\u0424"), "line 42 \"\xD0\xA4\"");
}

// Checks `lines` in order; the first refusal's text, or empty, and the warnings.
struct CheckOutcome {
  std::string refusal;
  std::vector<std::string> warnings;
};

CheckOutcome CheckLines(const std::vector<std::u16string>& lines) {
  CheckOutcome outcome;
  ManifestChecker checker(std::make_shared<CaseFoldingNameComparer>(), "manifest ",
                          [&outcome](const std::string& message) { outcome.warnings.push_back(message); });
  try {
    for (std::size_t i = 0; i < lines.size(); ++i) checker.Check(i, lines[i]);
  } catch (const ManifestLineRefused& refused) {
    outcome.refusal = refused.what();
  }
  return outcome;
}

struct CheckerCase {
  const char* label;
  std::vector<std::u16string> lines;
  std::string refusal;
  std::vector<std::string> warnings;
};

class ManifestCheckerTest : public ::testing::TestWithParam<CheckerCase> {};

// Both outcomes are compared exactly: a case with a refusal also fixes which warnings came before
// it.
TEST_P(ManifestCheckerTest, RefusesOrWarnsNamingTheLine) {
  const CheckOutcome outcome = CheckLines(GetParam().lines);
  EXPECT_EQ(outcome.refusal, GetParam().refusal);
  EXPECT_EQ(outcome.warnings, GetParam().warnings);
}

// Empty lines pass, and so does "|K|" with no path. A "|K|" that would read as a deletion while
// the flags field is not exactly K is refused. The manifest's own name is matched without regard
// to case and reported in lower case. A duplicate differing only in case cites the earlier line.
// Flags problems only warn, and the line is still kept.
INSTANTIATE_TEST_SUITE_P(
    Cases, ManifestCheckerTest,
    ::testing::Values(
        CheckerCase{"good_lines_and_empty_ones", {u"a.txt||#|A", u"", u"Docs\\b.txt|PO|#|B", u"Logs\\*.log|K|"}, "", {}},
        CheckerCase{"k_outside_an_exact_flags_field",
                    {u"a.txt|KO|#|K|"},
                    "manifest line 1 \"a.txt|KO|#|K|\": holds \"|K|\" outside a flags field of exactly \"K\": the "
                    "setup would take it for a deletion line and delete the user's file of that name",
                    {}},
        CheckerCase{"mask_climbing_out", {u"..\\*.log|K|"}, "manifest line 1 \"..\\*.log|K|\": path climbs out with \"..\"", {}},
        CheckerCase{"absolute_path", {u"ok.txt||", u"C:\\x.txt||"}, "manifest line 2 \"C:\\x.txt||\": absolute path (drive or stream)", {}},
        CheckerCase{"device_name", {u"nul.txt||"}, "manifest line 1 \"nul.txt||\": path part \"nul.txt\" is a device name on Windows", {}},
        CheckerCase{"the_manifest_name", {u"LIST||"}, "manifest line 1 \"LIST||\": the name \"list\" is the manifest's", {}},
        CheckerCase{"same_entry_twice_in_other_case",
                    {u"Docs\\A.txt||", u"x.txt||", u"docs\\a.TXT|P|"},
                    "manifest line 3 \"docs\\a.TXT|P|\": names the same entry as line 1 \"Docs\\A.txt||\" (letter case "
                    "ignored); the setup would only ever read that one",
                    {}},
        CheckerCase{"deletion_without_path", {u"|K|"}, "", {}},
        CheckerCase{"lower_case_flags",
                    {u"a.txt|po|"},
                    "",
                    {"manifest line 1 \"a.txt|po|\": lower-case flag letters (\"p\", \"o\") are not read as flags: the "
                     "setup installs this line for every edition, not keeping the user's existing file"}},
        CheckerCase{"flags_not_closed",
                    {u"a.txt|PF"},
                    "",
                    {"manifest line 1 \"a.txt|PF\": flags field not closed by \"|\": no flags are read, so the setup "
                     "installs this line for every edition"}},
        CheckerCase{"flags_field_too_long",
                    {u"a.txt|" + std::u16string(50, u'P') + u"|"},
                    "",
                    {"manifest line 1 \"a.txt|" + std::string(50, 'P') + "|\": flags field of 50 characters: the "
                     "closing \"|\" is looked for only in the first 50, so no flags are read and the setup installs "
                     "this line for every edition"}}),
    [](const ::testing::TestParamInfo<CheckerCase>& info) { return std::string(info.param.label); });

}  // namespace
}  // namespace zarvo::payload
