// The window-description compiler: what each kind of line becomes in C++, and the errors it
// names by line before any C++ compiler sees the description. What only the C++ compiler can
// judge (unknown classes, setters, names, handler signatures) is checked by the Windows builds'
// layout.compile_errors test.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/LayoutGenerator.h"

namespace zarvo::tools {
namespace {

namespace fs = std::filesystem;

// Every generator call in this file goes through these options. SourceName is the path that the
// #line directives and error prefixes carry. TForm1 is the class whose BuildLayout header
// Statements looks for. fields decides whether each component after the form also gets a "Name =
// &Name_;" line, which shifts the statement positions the tests index.
LayoutOptions Options(bool fields = false) {
  LayoutOptions options;
  options.SourceName = "dir/Form1.layout";
  options.FormClass = "TForm1";
  options.Namespace = "app";
  options.Includes = {"app/Form1.h"};
  options.Usings = {"zarvo::toolkit"};
  options.Fields = fields;
  return options;
}

// The statements of the generated function, without the #line lines.
std::vector<std::string> Statements(const std::string& code) {
  // Only the body of TForm1::BuildLayout is kept. A line starting with its header opens the body
  // and an unindented "}" closes it. #line directives are dropped and leading blanks cut, so
  // comparisons ignore both source mapping and indentation.
  std::vector<std::string> statements;
  std::istringstream lines(code);
  std::string line;
  bool inside = false;
  while (std::getline(lines, line)) {
    if (line.starts_with("void TForm1::BuildLayout(")) {
      inside = true;
    } else if (line == "}") {
      inside = false;
    } else if (inside && !line.starts_with("#line ")) {
      statements.push_back(line.substr(line.find_first_not_of(' ')));
    }
  }
  return statements;
}

// One emission case. Case names the instantiated test, Lines is appended to a fixed prelude, and
// the first of those lines must turn into Statement.
struct Emitted {
  const char* Case;
  const char* Lines;      // after a form, a font F and a label L
  const char* Statement;  // what the first of them becomes
};

class LayoutEmission : public ::testing::TestWithParam<Emitted> {};

TEST_P(LayoutEmission, EachPropertyBecomesItsStatement) {
  const Emitted& e = GetParam();
  // The prelude defines font F, so that "Font = F" has a font to name, and ends with label L, so
  // every appended property line belongs to L.
  std::string description = std::string("TForm1 Form1\nfont F\n  Height = 15\nTLabel L\n") + e.Lines;
  std::vector<std::string> statements = Statements(GenerateLayout(description, Options()));
  // BeginForm, the form's variable, the font, its height, the label; then the property.
  ASSERT_GE(statements.size(), 7u) << description;
  // Index 5 holds only because Options() leaves fields off; with fields on, "L = &L_;" would take
  // this place.
  EXPECT_EQ(statements[5], e.Statement);
  // Whatever the property, the body still ends with Layout.Finish().
  EXPECT_EQ(statements.back(), "Layout.Finish();");
}

// The cases state the rules. Left, Height, BorderWidth, Bounds, ClientWidth/ClientHeight and
// Font.Height go through Layout.Scale; TabOrder, Color and Tag do not. Numbers keep their
// spelling, hex included. Texts become wide literals with escapes and non-ASCII letters as
// four-digit \x escapes; a C++ \x escape takes every following hex digit, so "a1" starts a new
// adjacent literal. A set becomes its one member, an OR in parentheses, or {}. Handlers become
// lambdas capturing this and forwarding any arguments, assigned to the field or passed to
// Set<Name>.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutEmission,
    ::testing::Values(
        Emitted{"Enumerator", "  Align = alTop", "L_.SetAlign(alTop);"},
        Emitted{"Boolean", "  AutoSize = false", "L_.SetAutoSize(false);"},
        Emitted{"LowerCaseProperty", "  sbType = sbOk", "L_.SetSbType(sbOk);"},
        Emitted{"Number", "  TabOrder = 2", "L_.SetTabOrder(2);"},
        Emitted{"NegativeNumber", "  ModalResult = -4", "L_.SetModalResult(-4);"},
        Emitted{"HexNumberStaysHex", "  Color = 0x00FF00", "L_.SetColor(0x00FF00);"},
        Emitted{"CursorByNumber", "  Cursor = -21", "L_.SetCursor(-21);"},
        Emitted{"Text", "  Caption = \"Install >>\"", "L_.SetCaption(L\"Install >>\");"},
        Emitted{"Escapes", "  Text = \"C:\\\\!Zarvo\\\"New\\\"\\r\\n\\t\"",
                "L_.SetText(L\"C:\\\\!Zarvo\\\"New\\\"\\x000D\\x000A\\x0009\");"},
        Emitted{"HexDigitAfterAnEscape", "  Caption = \"\\u0420a1\"", "L_.SetCaption(L\"\\x0420\" L\"a1\");"},
        Emitted{"Utf8Text", "  Caption = \"Ру\"", "L_.SetCaption(L\"\\x0420\\x0443\");"},
        Emitted{"SetOfOne", "  BorderIcons = [biSystemMenu]", "L_.SetBorderIcons(biSystemMenu);"},
        Emitted{"SetOfTwo", "  Style = [fsBold, fsUnderline]", "L_.SetStyle((fsBold | fsUnderline));"},
        Emitted{"EmptySet", "  BorderIcons = []", "L_.SetBorderIcons({});"},
        Emitted{"Left", "  Left = 30", "L_.SetLeft(Layout.Scale(30));"},
        Emitted{"Height", "  Height = 21", "L_.SetHeight(Layout.Scale(21));"},
        Emitted{"BorderWidth", "  BorderWidth = 5", "L_.SetBorderWidth(Layout.Scale(5));"},
        Emitted{"Bounds", "  Bounds = 0 -2 550 0x1E",
                "L_.SetBounds(Layout.Scale(0), Layout.Scale(-2), Layout.Scale(550), Layout.Scale(0x1E));"},
        Emitted{"ClientWidthKeepsTheHeight", "  ClientWidth = 550",
                "L_.SetClientSize(Layout.Scale(550), L_.ClientHeight());"},
        Emitted{"ClientHeightKeepsTheWidth", "  ClientHeight = 299",
                "L_.SetClientSize(L_.ClientWidth(), Layout.Scale(299));"},
        Emitted{"Tag", "  Tag = 7", "L_.Tag = 7;"},
        Emitted{"NamedFont", "  Font = F", "Layout.AssignFont(L_, Font_F);"},
        Emitted{"FontHeightScales", "  Font.Height = 15", "L_.Font().SetHeight(Layout.Scale(15));"},
        Emitted{"FontColor", "  Font.Color = clRed", "L_.Font().SetColor(clRed);"},
        Emitted{"Items", "  Items = \"English\" \"R\\u0443\"", "L_.Items().Assign({L\"English\", L\"R\\x0443\"});"},
        Emitted{"NoItems", "  Items =", "L_.Items().Assign({});"},
        Emitted{"ResPictByName", "  ResPict = ownpict", "L_.SetResPict(L\"ownpict\");"},
        Emitted{"ResPictByText", "  ResPict = \"OWNPICT\"", "L_.SetResPict(L\"OWNPICT\");"},
        Emitted{"ResName", "  ResName = 255", "L_.SetResName(255);"},
        Emitted{"CheckBoxGlyphIsAnEnumerator", "  Glyph = igCross", "L_.SetGlyph(igCross);"},
        Emitted{"Handler", "  OnClick = SB1Click",
                "L_.OnClick = [this](auto&&... arguments) { SB1Click(std::forward<decltype(arguments)>(arguments)...); };"},
        Emitted{"HandlerBySetter", "  OnMouseEnter = BoxEnter",
                "L_.SetOnMouseEnter([this](auto&&... arguments) { BoxEnter(std::forward<decltype(arguments)>(arguments)...); });"}),
    [](const ::testing::TestParamInfo<Emitted>& info) { return info.param.Case; });

// For TSpeedButton and TSB, a Glyph value is a resource name loaded from Layout.Module() as a
// quoted text. For the label in CheckBoxGlyphIsAnEnumerator it stays an enumerator. The five
// statements are BeginForm, the form variable, Add, the glyph and Finish.
TEST(LayoutGenerator, SpeedButtonGlyphsArePicturesOfTheModule) {
  for (const char* button : {"TSpeedButton", "TSB"}) {
    std::string description = std::string("TForm1 F\n") + button + " B\n  Glyph = SB2FOLDER\n";
    std::vector<std::string> statements = Statements(GenerateLayout(description, Options()));
    ASSERT_EQ(statements.size(), 5u);
    EXPECT_EQ(statements[3], "B_.Glyph().LoadFromResourceName(Layout.Module(), L\"SB2FOLDER\");") << button;
  }
}

TEST(LayoutGenerator, ComponentsInOrderWithParentsFontsAndFields) {
  const char* description =
      "# a comment\n"
      "TForm1 Main\n"
      "  ClientWidth = 550\n"
      "font F1\n"
      "  Name = \"MS Sans Serif\"\n"
      "  Height = 15\n"
      "  Style = [fsBold]\n"
      "\n"
      "TGroupPanel GP\n"
      "  Font = F1\n"
      "TSB SB1 in gp\n"
      "  Caption = \"x\"\n";
  // With fields on, each component after the form gets a pointer assignment to the member of its
  // name. The form gets none, since its variable is *this.
  std::string code = GenerateLayout(description, Options(true));
  EXPECT_EQ(Statements(code), (std::vector<std::string>{
                                  "Layout.BeginForm(L\"Main\");",
                                  "[[maybe_unused]] auto& Main_ = *this;",
                                  "Main_.SetClientSize(Layout.Scale(550), Main_.ClientHeight());",
                                  "zarvo::toolkit::TFont Font_F1;",
                                  "Font_F1.SetName(L\"MS Sans Serif\");",
                                  // A font block keeps its design height until it is assigned.
                                  "Font_F1.SetHeight(15);",
                                  "Font_F1.SetStyle(fsBold);",
                                  "[[maybe_unused]] auto& GP_ = Layout.Add<TGroupPanel>(L\"GP\", Main_);",
                                  "GP = &GP_;",
                                  "Layout.AssignFont(GP_, Font_F1);",
                                  // The parent is found whatever the case it is written in.
                                  "[[maybe_unused]] auto& SB1_ = Layout.Add<TSB>(L\"SB1\", GP_);",
                                  "SB1 = &SB1_;",
                                  "SB1_.SetCaption(L\"x\");",
                                  "Layout.Finish();",
                              }));
  // Each statement is preceded by the line it comes from.
  EXPECT_NE(code.find("#line 3 \"dir/Form1.layout\"\n  Main_.SetClientSize("), std::string::npos) << code;
  EXPECT_NE(code.find("#line 11 \"dir/Form1.layout\"\n  [[maybe_unused]] auto& SB1_ = "), std::string::npos) << code;
  EXPECT_NE(code.find("#line 12 \"dir/Form1.layout\"\n  SB1_.SetCaption("), std::string::npos) << code;
  // The function is the form's, in its namespace, after the headers it needs.
  EXPECT_NE(code.find("#include \"app/Form1.h\"\n"), std::string::npos);
  // Namespace from Options wraps the function, and each Usings entry becomes a using-directive.
  EXPECT_NE(code.find("namespace app {"), std::string::npos);
  EXPECT_NE(code.find("using namespace zarvo::toolkit;"), std::string::npos);
  // The header names FormClass and takes the builder as Layout, the name every statement above
  // uses.
  EXPECT_NE(code.find("void TForm1::BuildLayout(zarvo::toolkit::TLayoutBuilder& Layout) {"), std::string::npos);
}

// A description headed by TForm is accepted although Options names TForm1, unlike TOtherForm in
// WrongForm. With fields off, the label gets no "L = &L_;" line.
TEST(LayoutGenerator, WithoutFieldsTheFormsMembersAreLeftAlone) {
  std::vector<std::string> statements = Statements(GenerateLayout("TForm F\nTLabel L\n", Options(false)));
  EXPECT_EQ(statements, (std::vector<std::string>{"Layout.BeginForm(L\"F\");", "[[maybe_unused]] auto& F_ = *this;",
                                                  "[[maybe_unused]] auto& L_ = Layout.Add<TLabel>(L\"L\", F_);", "Layout.Finish();"}));
}

TEST(LayoutGenerator, WindowsLineEndsAndAByteOrderMarkAreRead) {
  // The first three bytes are a UTF-8 byte-order mark and every line ends in CR LF. The expected
  // caption L"a" shows that neither reaches the output, and the header is still recognised.
  std::vector<std::string> statements =
      Statements(GenerateLayout("\xEF\xBB\xBFTForm1 F\r\nTLabel L\r\n  Caption = \"a\"\r\n", Options()));
  ASSERT_EQ(statements.size(), 5u);
  EXPECT_EQ(statements[3], "L_.SetCaption(L\"a\");");
}

// One refusal case. Line is the 1-based description line the error must name, and Problem is a
// substring its message must contain.
struct Bad {
  const char* Case;
  const char* Text;
  int Line;
  const char* Problem;
};

class LayoutErrors : public ::testing::TestWithParam<Bad> {};

TEST_P(LayoutErrors, NameTheFileTheLineAndTheProblem) {
  const Bad& bad = GetParam();
  try {
    // GenerateLayout must throw LayoutError. Returning normally fails the case, and any other
    // exception type escapes the catch and fails it too.
    GenerateLayout(bad.Text, Options());
    FAIL() << "compiled";
  } catch (const LayoutError& error) {
    EXPECT_EQ(error.Line(), bad.Line);
    EXPECT_NE(error.Problem().find(bad.Problem), std::string::npos) << error.Problem();
    // rfind at position 0 is a prefix test: what() must begin with "dir/Form1.layout:<line>: ",
    // using the SourceName from Options.
    EXPECT_EQ(std::string(error.what()).rfind("dir/Form1.layout:" + std::to_string(bad.Line) + ": ", 0), 0u) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutErrors,
    ::testing::Values(
        Bad{"WrongForm", "TOtherForm F", 1, "the description is for TOtherForm, not TForm1"},
        Bad{"FormWithParent", "TForm1 F in G", 1, "has no parent"},
        Bad{"MissingParent", "TForm1 F\nTLabel L in Nowhere", 2, "no windowed parent Nowhere"},
        Bad{"ParentBelow", "TForm1 F\nTLabel M in P\nTPanel P", 2, "no windowed parent P"},
        Bad{"OwnParent", "TForm1 F\nTPanel P in P", 2, "no windowed parent P"},
        Bad{"DuplicateName", "TForm1 F\nTLabel L\nTLabel L", 3, "a second component named L"},
        Bad{"DuplicateNameInAnotherCase", "TForm1 F\nTLabel Label\nTPanel LABEL", 3, "a second component named LABEL"},
        Bad{"UnclosedText", "TForm1 F\nTLabel L\n  Caption = \"abc", 3, "closing quote"},
        Bad{"UnknownEscape", "TForm1 F\nTLabel L\n  Caption = \"a\\qb\"", 3, "unknown escape \\q"},
        Bad{"ShortUnicodeEscape", "TForm1 F\nTLabel L\n  Caption = \"\\u12G4\"", 3, "four hex digits"},
        Bad{"UnclosedSet", "TForm1 F\n  BorderIcons = [biSystemMenu", 2, "closing bracket"},
        Bad{"UnexpectedCharacter", "TForm1 F\nTLabel L\n  Caption = @", 3, "unexpected character '@'"},
        Bad{"NotANumber", "TForm1 F\nTLabel L\n  Left = 12px", 3, "not a number: 12px"},
        Bad{"NotAHexNumber", "TForm1 F\nTLabel L\n  Color = 0xFG", 3, "not a number: 0xFG"},
        Bad{"NumberTooLarge", "TForm1 F\nTLabel L\n  TabOrder = 4294967296", 3, "not a number"},
        Bad{"SizeIsNoText", "TForm1 F\nTLabel L\n  Width = \"12\"", 3, "expected a number"},
        Bad{"BoundsNeedFour", "TForm1 F\nTLabel L\n  Bounds = 1 2 3", 3, "left, top, width and height"},
        Bad{"BoundsAreNumbers", "TForm1 F\nTLabel L\n  Bounds = 1 2 3 x", 3, "expected a number"},
        Bad{"TwoValues", "TForm1 F\nTLabel L\n  Caption = \"a\" \"b\"", 3, "expected one value"},
        Bad{"NoValue", "TForm1 F\nTLabel L\n  Caption =", 3, "without its value"},
        Bad{"ItemsAreTexts", "TForm1 F\nTComboBox C\n  Items = \"a\" b", 3, "expected quoted texts"},
        Bad{"UndefinedFont", "TForm1 F\nTLabel L\n  Font = F9", 3, "no font F9 defined above"},
        Bad{"FontDefinedBelow", "TForm1 F\nTLabel L\n  Font = F9\nfont F9", 3, "no font F9"},
        Bad{"FontTwice", "TForm1 F\nfont A\nfont A", 3, "font A defined twice"},
        Bad{"FontHasNoSuchProperty", "TForm1 F\nfont A\n  Size = 10", 3, "a font has no property Size"},
        Bad{"ResNameAbove255", "TForm1 F\nTSB B\n  ResName = 256", 3, "from 0 to 255"},
        Bad{"ResNameBelowZero", "TForm1 F\nTSB B\n  ResName = -1", 3, "from 0 to 255"},
        Bad{"HandlerIsAName", "TForm1 F\nTLabel L\n  OnClick = \"Click\"", 3, "expected a name"},
        Bad{"DottedProperty", "TForm1 F\nTLabel L\n  Caption.Text = \"a\"", 3, "has no property Caption.Text"},
        Bad{"DottedValue", "TForm1 F\nTLabel L\n  Align = al.Top", 3, "not a name: al.Top"},
        Bad{"ComponentNameNotForCpp", "TForm1 F\nTLabel 1st", 2, "not a name: 1st"},
        Bad{"PropertyFirst", "\n  Caption = \"x\"", 2, "a property before any component"},
        Bad{"PropertyAfterNothing", "# only a comment\n  Caption = \"x\"", 2, "before any component"},
        Bad{"NoForm", "# nothing", 1, "the description names no form"},
        Bad{"BadHeader", "TForm1 F\nTLabel", 2, "expected \"Class Name\""},
        Bad{"BadParentClause", "TForm1 F\nTLabel L on F", 2, "expected \"Class Name\""}),
    [](const ::testing::TestParamInfo<Bad>& info) { return info.param.Case; });

// ---- the program

std::string ReadFile(const fs::path& path) {
  // Binary mode returns the bytes as written, CR included.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class LayoutProgram : public ::testing::Test {
protected:
  void SetUp() override {
    // The folder name joins the run's random seed and the test's name, so tests of one run never
    // share a folder. A leftover folder of the same name is removed before use.
    FFolder = fs::temp_directory_path() / ("zarvo-layout-test-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                           "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(FFolder);
    fs::create_directories(FFolder);
  }
  void TearDown() override { fs::remove_all(FFolder); }

  int Run(const std::string& arguments) {
    // Runs the program at ZARVO_LAYOUT_PATH through the shell, with its path quoted and both
    // output streams sent to files in the test folder.
    std::string command = std::string("\"") + ZARVO_LAYOUT_PATH + "\" " + arguments + " >\"" + (FFolder / "out.txt").string() +
                          "\" 2>\"" + (FFolder / "err.txt").string() + "\"";
    int status = std::system(command.c_str());
    // Gives the exit status, or -1 when the program did not exit normally.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  // Binary, so text is written byte for byte. The temporary stream closes, and so flushes, at the
  // end of the statement, before Run reads the file.
  void Write(const std::string& name, const std::string& text) { std::ofstream(FFolder / name, std::ios::binary) << text; }

  fs::path FFolder;
};

TEST_F(LayoutProgram, WritesTheFormsBuildLayout) {
  Write("Main.layout", "TMain M\nTLabel L\n  Caption = \"x\"\n");
  fs::path input = FFolder / "Main.layout";
  fs::path output = FFolder / "Main.layout.cpp";
  // --fields is what produces the "L = &L_;" line checked below.
  ASSERT_EQ(Run(input.string() + " " + output.string() + " --class TMain --namespace app --include app/Main.h --using zarvo::toolkit --fields"), 0)
      << ReadFile(FFolder / "err.txt");
  std::string code = ReadFile(output);
  EXPECT_NE(code.find("void TMain::BuildLayout(zarvo::toolkit::TLayoutBuilder& Layout) {"), std::string::npos) << code;
  // The #line directive carries the input path exactly as given on the command line.
  EXPECT_NE(code.find("#line 3 \"" + input.string() + "\"\n  L_.SetCaption(L\"x\");"), std::string::npos) << code;
  EXPECT_NE(code.find("L = &L_;"), std::string::npos) << code;
  EXPECT_NE(code.find("namespace app {"), std::string::npos) << code;
  EXPECT_TRUE(ReadFile(FFolder / "err.txt").empty());

  // The same output again is not written again: what includes it is not rebuilt for nothing.
  auto written = fs::last_write_time(output);
  // The output's time is moved an hour back. A rewrite would set it to the present, so an
  // unchanged time after the second run shows that identical output leaves the file alone.
  fs::last_write_time(output, written - std::chrono::hours(1));
  ASSERT_EQ(Run(input.string() + " " + output.string() + " --class TMain --namespace app --include app/Main.h --using zarvo::toolkit --fields"), 0);
  EXPECT_EQ(fs::last_write_time(output), written - std::chrono::hours(1));
}

TEST_F(LayoutProgram, AnErrorNamesTheFileAndLineAndWritesNothing) {
  Write("Bad.layout", "TMain M\nTLabel L\n  Left = 12px\n");
  fs::path input = FFolder / "Bad.layout";
  fs::path output = FFolder / "Bad.layout.cpp";
  // A description error exits with 1, prints "path:line: error: problem" on standard error and
  // creates no output file.
  EXPECT_EQ(Run(input.string() + " " + output.string() + " --class TMain"), 1);
  EXPECT_EQ(ReadFile(FFolder / "err.txt"), input.string() + ":3: error: not a number: 12px\n");
  EXPECT_FALSE(fs::exists(output));
}

TEST_F(LayoutProgram, UsageWithoutTheClassOrFiles) {
  Write("Main.layout", "TMain M\n");
  // Missing --class, or missing the two file arguments, is a usage error with exit 2.
  EXPECT_EQ(Run((FFolder / "Main.layout").string() + " " + (FFolder / "o.cpp").string()), 2);
  EXPECT_EQ(Run("--class TMain"), 2);
  // A valid command line with an unreadable input exits with 1 and, like other errors, leaves no
  // output file.
  EXPECT_EQ(Run((FFolder / "Missing.layout").string() + " " + (FFolder / "o.cpp").string() + " --class TMain"), 1);
  EXPECT_NE(ReadFile(FFolder / "err.txt").find("cannot read it"), std::string::npos);
  EXPECT_FALSE(fs::exists(FFolder / "o.cpp"));
}

}  // namespace
}  // namespace zarvo::tools
