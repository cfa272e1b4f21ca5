// The checked-in pictures: they are what the generator writes, and each shows what the check box
// control and the browse button expect of it; the program's icon is one clean shape at each size.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "tools/BmpFile.h"
#include "tools/Pictures.h"
#include "tests/support/TemporaryFolder.h"

namespace {

using zarvo::pictures::Bitmap;
using zarvo::pictures::DecodeBmp;
using zarvo::pictures::Rgb;

namespace fs = std::filesystem;

// The folder of checked-in pictures, given by the build as ZARVO_PICTURES_DIR; every Load, byte
// comparison and file listing below reads from it, so the tests check the committed files and not
// a build output.
const fs::path kCheckedIn = ZARVO_PICTURES_DIR;

// The colours the pictures are compared against. kLightGray and kSilver hold the same value, so a
// pixel matching one matches the other. kMagenta is the colour each bitmap must carry at its
// bottom-left pixel, and it stands for transparent everywhere below.
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kGray{128, 128, 128};
constexpr Rgb kLightGray{192, 192, 192};
constexpr Rgb kSilver{192, 192, 192};
constexpr Rgb kMagenta{255, 0, 255};

// Reads the whole file as raw bytes. It throws when the file cannot be opened, so a missing
// picture fails with its path instead of handing an empty buffer to a decoder.
std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The name comes without its extension: Load("BLANK") decodes BLANK.bmp from the checked-in
// folder.
Bitmap Load(const std::string& name) { return DecodeBmp(ReadBytes(kCheckedIn / (name + ".bmp"))); }

// Plain file names (no folder part) of every entry directly in the folder. Held as a set, so the
// directory's own order never affects a comparison.
std::set<std::string> FileNames(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

// Single quotes for the shell; none of our paths holds one.
std::string Quoted(const std::string& text) {
  // Built as quote, text, quote; a single quote inside the text would end the quoting early.
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted.push_back('\'');
  return quoted;
}

// The generator's path is quoted and the arguments go to the shell exactly as given, so callers
// quote their own paths. Errors written to stderr are dropped. The result is std::system's status,
// and only 0 counts as success in the tests.
int RunGenerator(const std::string& arguments) {
  std::string command = Quoted(ZARVO_MAKE_PICTURES);
  command.append(" ").append(arguments).append(" 2>/dev/null");
  return std::system(command.c_str());
}

// Writes a fresh set into "out" under a temporary folder. The checked-in folder must then hold
// exactly the same file names, one of them pictures.rc, and every file must match byte for byte.
TEST(PictureFilesTest, CheckedInFilesAreExactlyWhatTheGeneratorWrites) {
  zarvo::testing::TemporaryFolder folder("zarvo-pictures");
  const fs::path output = folder.Path() / "out";
  // The output path is quoted so the shell passes it as one argument.
  ASSERT_EQ(RunGenerator(Quoted(output.string())), 0);

  const std::set<std::string> generated = FileNames(output);
  EXPECT_EQ(FileNames(kCheckedIn), generated);
  EXPECT_TRUE(generated.contains("pictures.rc"));
  for (const std::string& name : generated) {
    // The buffers are compared with == inside EXPECT_TRUE, so a mismatch reports the file name
    // rather than printing both byte vectors.
    EXPECT_TRUE(ReadBytes(kCheckedIn / name) == ReadBytes(output / name))
        << name << " differs from what zarvo-make-pictures writes: regenerate it";
  }
}

// Each line that is neither empty nor starting with "//" must read exactly NAME BITMAP "NAME.bmp".
// NAME is the text before the first space, and that file must exist.
TEST(PictureFilesTest, ResourceScriptNamesEveryPictureByItsFile) {
  std::ifstream in(kCheckedIn / "pictures.rc");
  std::set<std::string> named;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with("//")) continue;
    const std::size_t blank = line.find(' ');
    ASSERT_NE(blank, std::string::npos) << line;
    const std::string name = line.substr(0, blank);
    // For example, `BLANK BITMAP "BLANK.bmp"` gives the name BLANK and passes. A tab, a doubled
    // space or a different file name makes the line differ.
    EXPECT_EQ(line, name + " BITMAP \"" + name + ".bmp\"");
    EXPECT_TRUE(fs::exists(kCheckedIn / (name + ".bmp"))) << name;
    named.insert(name + ".bmp");
  }
  // The named files must equal every checked-in file except pictures.rc and the icon. A bitmap
  // with no line fails, and so does a line for a file that is also in another line's place.
  std::set<std::string> files = FileNames(kCheckedIn);
  files.erase("pictures.rc");
  // The setup's own resource script names the icon.
  files.erase(std::string(zarvo::pictures::kProgramIconName) + ".ico");
  EXPECT_EQ(named, files);
}

TEST(PictureFilesTest, GeneratorRefusesBadArguments) {
  // No arguments, an unknown option, two separate arguments, and an output followed by --preview
  // must each end with a nonzero status.
  EXPECT_NE(RunGenerator(""), 0);
  EXPECT_NE(RunGenerator("--bogus"), 0);
  EXPECT_NE(RunGenerator("a b"), 0);
  EXPECT_NE(RunGenerator("out --preview"), 0);
}

// The header values one picture must decode to. bottomLeft is the expected pixel at column 0 of
// the last row.
struct Format {
  const char* name;
  int width;
  int height;
  int bitsPerPixel;
  std::size_t paletteSize;
  Rgb bottomLeft;
};

// Lets gtest print a case as its picture name alone.
void PrintTo(const Format& c, std::ostream* out) { *out << c.name; }

class PictureFormatTest : public ::testing::TestWithParam<Format> {};

TEST_P(PictureFormatTest, HasItsSizeDepthPaletteAndTransparentColour) {
  const Format& f = GetParam();
  const Bitmap bitmap = Load(f.name);
  EXPECT_EQ(bitmap.width, f.width);
  EXPECT_EQ(bitmap.height, f.height);
  EXPECT_EQ(bitmap.bitsPerPixel, f.bitsPerPixel);
  EXPECT_EQ(bitmap.palette.size(), f.paletteSize);
  // Row height - 1 is the last row in At's coordinates. The disc tests start their outside flood
  // from this same pixel.
  EXPECT_EQ(bitmap.At(0, bitmap.height - 1), f.bottomLeft);
}

// The lambda names each case after its picture, e.g.
// Pictures/PictureFormatTest.HasItsSizeDepthPaletteAndTransparentColour/BLANK. DISABLEDFLATROUND
// is the one 8-bit picture with 256 palette entries. SB2FOLDER is 18 by 15 at 24 bits with no
// palette and a silver corner.
INSTANTIATE_TEST_SUITE_P(Pictures, PictureFormatTest,
                         ::testing::Values(Format{"BLANK", 16, 16, 4, 16, kMagenta},
                                           Format{"DISABLED", 16, 16, 4, 16, kMagenta},
                                           Format{"BLANKFLAT", 16, 16, 4, 16, kMagenta},
                                           Format{"DISABLEDFLAT", 16, 16, 4, 16, kMagenta},
                                           Format{"BLANKROUND", 16, 16, 4, 16, kMagenta},
                                           Format{"DISABLEDROUND", 16, 16, 4, 16, kMagenta},
                                           Format{"BLANKFLATROUND", 16, 16, 4, 16, kMagenta},
                                           Format{"DISABLEDFLATROUND", 16, 16, 8, 256, kMagenta},
                                           Format{"IMCHECK", 16, 16, 4, 16, kMagenta},
                                           Format{"IMCROSS", 16, 16, 4, 16, kMagenta},
                                           Format{"IMROUND", 16, 16, 4, 16, kMagenta},
                                           Format{"SB2FOLDER", 18, 15, 24, 0, kSilver}),
                         [](const auto& info) { return std::string(info.param.name); });

// The sides of the square ring from (first, first) to (last, last): top and left in one colour,
// right and bottom in another. The top-right and bottom-left corners belong to neither side and
// are left out unless `corners` is set, when they must take one of the two colours.
void ExpectSquareRing(const Bitmap& b, int first, int last, Rgb topLeft, Rgb bottomRight,
                      const char* what) {
  // Top row and left column run from first to last - 1 in topLeft. For first 1 and last 14 that is
  // columns and rows 1 to 13, and (first, first) is checked by both.
  for (int i = first; i < last; ++i) {
    EXPECT_EQ(b.At(i, first), topLeft) << what << " top at column " << i;
    EXPECT_EQ(b.At(first, i), topLeft) << what << " left at row " << i;
  }
  // Right column and bottom row run from first + 1 to last in bottomRight, so (last, last) is
  // checked by both and neither loop reaches the other two corners.
  for (int i = first + 1; i <= last; ++i) {
    EXPECT_EQ(b.At(last, i), bottomRight) << what << " right at row " << i;
    EXPECT_EQ(b.At(i, last), bottomRight) << what << " bottom at column " << i;
  }
  // The two corners the loops skip, (last, first) and (first, last). Each call checks them and
  // accepts either side's colour.
  for (const auto& [column, row] : {std::pair{last, first}, std::pair{first, last}}) {
    const Rgb corner = b.At(column, row);
    EXPECT_TRUE(corner == topLeft || corner == bottomRight)
        << what << " corner " << column << ", " << row;
  }
}

// Every pixel of the square from (first, first) to (last, last), both ends inclusive, must be the
// one colour.
void ExpectFilled(const Bitmap& b, int first, int last, Rgb colour, const char* what) {
  for (int row = first; row <= last; ++row) {
    for (int column = first; column <= last; ++column) {
      EXPECT_EQ(b.At(column, row), colour) << what << " at " << column << ", " << row;
    }
  }
}

// Inclusive on all four sides: Inside(3, 12, 3, 12) is true, Inside(13, 12, 3, 12) is false.
bool Inside(int column, int row, int first, int last) {
  return column >= first && column <= last && row >= first && row <= last;
}

TEST(BoxPictureTest, BlankIsASunkenSquareBox) {
  const Bitmap b = Load("BLANK");
  // The three rings 0–15, 1–14 and 2–13 plus the filled 3–12 square cover all 256 pixels, so
  // nothing in the picture goes unchecked.
  ExpectSquareRing(b, 0, 15, kMagenta, kMagenta, "outermost ring");
  ExpectSquareRing(b, 1, 14, kGray, kWhite, "outer ring");
  ExpectSquareRing(b, 2, 13, kBlack, kLightGray, "inner ring");
  ExpectFilled(b, 3, 12, kWhite, "inside");
}

TEST(BoxPictureTest, BlankFlatIsAGrayOutlineAroundWhite) {
  const Bitmap b = Load("BLANKFLAT");
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      // Pixels outside the 2–13 square are transparent, pixels inside 3–12 are white, and the
      // one-pixel band between them is gray. For example, in row 7, column 1 is magenta, column 2
      // gray and column 3 white.
      const Rgb expected = !Inside(column, row, 2, 13)  ? kMagenta
                           : Inside(column, row, 3, 12) ? kWhite
                                                        : kGray;
      EXPECT_EQ(b.At(column, row), expected) << column << ", " << row;
    }
  }
}

// A disabled box is its enabled box with the white inside left out.
TEST(BoxPictureTest, DisabledBoxesAreTheEnabledFramesWithNothingInside) {
  // Each disabled picture must equal its enabled one pixel for pixel, except in the 3–12 square,
  // which must be magenta throughout.
  for (const auto& [enabled, disabled] :
       {std::pair{"BLANK", "DISABLED"}, std::pair{"BLANKFLAT", "DISABLEDFLAT"}}) {
    const Bitmap on = Load(enabled);
    const Bitmap off = Load(disabled);
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        const Rgb expected = Inside(column, row, 3, 12) ? kMagenta : on.At(column, row);
        EXPECT_EQ(off.At(column, row), expected) << disabled << " at " << column << ", " << row;
      }
    }
  }
}

using Region = std::set<std::pair<int, int>>;

// The pixels reachable from (column, row) through 4-neighbours of the same colour.
Region Flood(const Bitmap& b, int column, int row) {
  // A depth-first fill on an explicit stack. Out-of-range, other-coloured and already-visited
  // pixels are dropped when popped, so pushing a pixel twice is harmless. The start pixel is
  // always in the result.
  const Rgb colour = b.At(column, row);
  Region region;
  std::vector<std::pair<int, int>> todo{{column, row}};
  while (!todo.empty()) {
    const auto [c, r] = todo.back();
    todo.pop_back();
    if (c < 0 || r < 0 || c >= b.width || r >= b.height || b.At(c, r) != colour ||
        region.contains({c, r})) {
      continue;
    }
    region.insert({c, r});
    todo.insert(todo.end(), {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}});
  }
  return region;
}

// Whether a 4-neighbour of the pixel (or, with `diagonals`, an 8-neighbour) is in the region.
bool Touches(const Region& region, int column, int row, bool diagonals) {
  // Scans the 3x3 neighbourhood, skipping the pixel itself and, without diagonals, the four corner
  // cells. Coordinates off the bitmap are simply never in a region, so no bounds check is needed.
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      if ((dr == 0 && dc == 0) || (!diagonals && dr != 0 && dc != 0)) continue;
      if (region.contains({column + dc, row + dr})) return true;
    }
  }
  return false;
}

// The inclusive bounding box of everything not joined to the outside (rim plus inside), the colour
// at its centre, and the rim style.
struct Disc {
  const char* name;
  int firstColumn;
  int lastColumn;
  int firstRow;
  int lastRow;
  Rgb inside;
  bool sunken;  // two shaded rims; otherwise a one-pixel gray circle
};

void PrintTo(const Disc& c, std::ostream* out) { *out << c.name; }

class DiscPictureTest : public ::testing::TestWithParam<Disc> {};

TEST_P(DiscPictureTest, IsAClosedRimOverExactlyItsColumnsAndRows) {
  const Disc& d = GetParam();
  const Bitmap b = Load(d.name);
  // Integer halves: bounds 2–13 and 3–14 give the centre (7, 8), the same pixel
  // DisabledRoundIsTheRimOfBlankRound floods from.
  const int centreColumn = (d.firstColumn + d.lastColumn) / 2;
  const int centreRow = (d.firstRow + d.lastRow) / 2;
  ASSERT_EQ(b.At(centreColumn, centreRow), d.inside);

  // Both floods go by colour. For a disabled disc the centre is magenta too, so an open rim merges
  // the two regions and the next assertion catches it.
  const Region outside = Flood(b, 0, b.height - 1);
  const Region inside = Flood(b, centreColumn, centreRow);
  ASSERT_FALSE(outside.contains({centreColumn, centreRow})) << "the rim is open";
  // No inside pixel may have a 4-neighbour outside. A diagonal touch is allowed, since Flood
  // itself never crosses diagonals.
  for (const auto& [column, row] : inside) {
    ASSERT_FALSE(Touches(outside, column, row, false))
        << "the rim is open at " << column << ", " << row;
  }

  // The bounds take in every pixel not in the outside region: rim, inside and any other pixel
  // enclosed by the rim.
  int minColumn = b.width, maxColumn = -1, minRow = b.height, maxRow = -1;
  for (int row = 0; row < b.height; ++row) {
    for (int column = 0; column < b.width; ++column) {
      const Rgb colour = b.At(column, row);
      if (outside.contains({column, row})) continue;
      minColumn = std::min(minColumn, column);
      maxColumn = std::max(maxColumn, column);
      minRow = std::min(minRow, row);
      maxRow = std::max(maxRow, row);
      if (inside.contains({column, row})) continue;
      // A rim pixel.
      ASSERT_NE(colour, kMagenta) << "a transparent hole at " << column << ", " << row;
      if (!d.sunken) {
        EXPECT_EQ(colour, kGray) << column << ", " << row;
        // A flat rim pixel must be gray and touch both regions, counting diagonals; a pixel
        // touching only one region would make the circle two pixels thick.
        EXPECT_TRUE(Touches(inside, column, row, true) && Touches(outside, column, row, true))
            << "the circle is more than one pixel thick at " << column << ", " << row;
        continue;
      }
      // Upper left and lower right split along the falling diagonal through the centre.
      const int side = 2 * (column + row) - (d.firstColumn + d.lastColumn + d.firstRow + d.lastRow);
      // A rim pixel with a 4-neighbour outside is on the outer rim (gray upper left, white lower
      // right). Any other rim pixel is inner (black upper left, light gray lower right).
      const bool outer = Touches(outside, column, row, false);
      const Rgb upperLeft = outer ? kGray : kBlack;
      const Rgb lowerRight = outer ? kWhite : kLightGray;
      const char* rim = outer ? "outer" : "inner";
      if (side < 0) {
        EXPECT_EQ(colour, upperLeft) << rim << " rim at " << column << ", " << row;
      } else if (side > 0) {
        EXPECT_EQ(colour, lowerRight) << rim << " rim at " << column << ", " << row;
      } else {
        EXPECT_TRUE(colour == upperLeft || colour == lowerRight)
            << rim << " rim at " << column << ", " << row;
      }
    }
  }
  // The rim must span exactly the listed columns and rows, neither short of them nor past them.
  EXPECT_EQ(minColumn, d.firstColumn);
  EXPECT_EQ(maxColumn, d.lastColumn);
  EXPECT_EQ(minRow, d.firstRow);
  EXPECT_EQ(maxRow, d.lastRow);
  // The outside region is one colour by construction; this pins that colour to transparent.
  for (const auto& [column, row] : outside) EXPECT_EQ(b.At(column, row), kMagenta);
}

// BLANKFLATROUND spans columns 2–12 and rows 3–13, one pixel short of the sunken discs on each
// side. DISABLEDFLATROUND spans columns 1–13 and rows 2–14.
INSTANTIATE_TEST_SUITE_P(Pictures, DiscPictureTest,
                         ::testing::Values(Disc{"BLANKROUND", 2, 13, 3, 14, kWhite, true},
                                           Disc{"DISABLEDROUND", 2, 13, 3, 14, kMagenta, true},
                                           Disc{"BLANKFLATROUND", 2, 12, 3, 13, kWhite, false},
                                           Disc{"DISABLEDFLATROUND", 1, 13, 2, 14, kMagenta,
                                                false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BoxPictureTest, DisabledRoundIsTheRimOfBlankRound) {
  const Bitmap on = Load("BLANKROUND");
  const Bitmap off = Load("DISABLEDROUND");
  // (7, 8) is the centre the disc test computes for BLANKROUND's bounds. The off picture must be
  // the on picture with that white region turned magenta.
  const Region inside = Flood(on, 7, 8);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      const Rgb expected = inside.contains({column, row}) ? kMagenta : on.At(column, row);
      EXPECT_EQ(off.At(column, row), expected) << column << ", " << row;
    }
  }
}

// Black columns, as inclusive ranges, by row; every other pixel is transparent.
using MarkRows = std::map<int, std::vector<std::pair<int, int>>>;

// One mark picture: its name and, by row, the black column ranges.
struct Mark {
  const char* name;
  MarkRows rows;
};

void PrintTo(const Mark& c, std::ostream* out) { *out << c.name; }

class MarkPictureTest : public ::testing::TestWithParam<Mark> {};

// A pixel is black when any range listed for its row holds its column. Rows missing from the map
// must be wholly transparent.
TEST_P(MarkPictureTest, IsBlackExactlyWhereListed) {
  const Mark& m = GetParam();
  const Bitmap b = Load(m.name);
  for (int row = 0; row < 16; ++row) {
    for (int column = 0; column < 16; ++column) {
      bool black = false;
      if (const auto found = m.rows.find(row); found != m.rows.end()) {
        for (const auto& [first, last] : found->second)
          black = black || (column >= first && column <= last);
      }
      EXPECT_EQ(b.At(column, row), black ? kBlack : kMagenta) << column << ", " << row;
    }
  }
}

// For example, IMCHECK's row 7 is black at column 4 and at columns 8 to 10, and magenta elsewhere.
// Only rows 4 to 11 hold any black.
INSTANTIATE_TEST_SUITE_P(
    Pictures, MarkPictureTest,
    ::testing::Values(
        Mark{"IMCHECK",
             {{4, {{11, 11}}},
              {5, {{10, 11}}},
              {6, {{9, 11}}},
              {7, {{4, 4}, {8, 10}}},
              {8, {{4, 5}, {7, 9}}},
              {9, {{4, 8}}},
              {10, {{5, 7}}},
              {11, {{6, 6}}}}},
        Mark{"IMCROSS",
             {{4, {{10, 11}}},
              {5, {{4, 5}, {9, 11}}},
              {6, {{4, 6}, {8, 10}}},
              {7, {{5, 9}}},
              {8, {{6, 9}}},
              {9, {{5, 10}}},
              {10, {{4, 6}, {9, 11}}},
              {11, {{4, 5}, {10, 11}}}}},
        Mark{"IMROUND",
             {{6, {{6, 8}}}, {7, {{5, 9}}}, {8, {{5, 9}}}, {9, {{5, 9}}}, {10, {{6, 8}}}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A mark is copied onto the same rectangle as its box; it must fall on the white inside.
TEST(MarkPictureTest, MarksLieInsideTheBoxesTheyAreDrawnOn) {
  // Each pair is a box and a mark drawn on it. Every non-transparent pixel of the mark must be
  // white in the box.
  const std::pair<const char*, const char*> pairs[] = {
      {"BLANK", "IMCHECK"},     {"BLANK", "IMCROSS"},      {"BLANKFLAT", "IMCHECK"},
      {"BLANKFLAT", "IMCROSS"}, {"BLANKROUND", "IMROUND"}, {"BLANKFLATROUND", "IMROUND"},
  };
  for (const auto& [box, mark] : pairs) {
    const Bitmap boxPicture = Load(box);
    const Bitmap markPicture = Load(mark);
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 16; ++column) {
        if (markPicture.At(column, row) != kMagenta) {
          EXPECT_EQ(boxPicture.At(column, row), kWhite)
              << mark << " on " << box << " at " << column << ", " << row;
        }
      }
    }
  }
}

// The set of colours used must equal the allowed set exactly: each of the five appears at least
// once, and no other colour does.
TEST(FolderPictureTest, IsDrawnInTheFourColoursOnSilver) {
  const Bitmap b = Load(zarvo::pictures::kFolderPictureName);
  const std::set<std::tuple<int, int, int>> allowed = {
      {0, 0, 0}, {255, 255, 0}, {255, 255, 255}, {128, 128, 0}, {192, 192, 192}};
  std::set<std::tuple<int, int, int>> used;
  for (const Rgb& pixel : b.pixels) used.insert({pixel.red, pixel.green, pixel.blue});
  EXPECT_EQ(used, allowed);
}

// ---- the program's icon

using zarvo::pictures::IconImage;
using zarvo::pictures::Rgba;

// Decodes the checked-in icon file named kProgramIconName with ".ico" appended.
std::vector<IconImage> LoadIcon() {
  return zarvo::pictures::DecodeIco(
      ReadBytes(kCheckedIn / (std::string(zarvo::pictures::kProgramIconName) + ".ico")));
}

// An arrow pixel is one of the two arrow colours, compared on all four channels.
bool IsArrow(const Rgba& pixel) {
  return pixel == zarvo::pictures::kIconArrow || pixel == zarvo::pictures::kIconArrowEdge;
}

// The exe carries the file whole. Its images as bitmaps took 15,086 bytes, as PNGs 704; 2 KB
// leaves room to redraw them and none to fall back to bitmaps.
TEST(IconPictureTest, TheFileIsSmall) {
  // The size of the whole icon file on disk, not of its decoded images.
  const std::size_t size =
      ReadBytes(kCheckedIn / (std::string(zarvo::pictures::kProgramIconName) + ".ico")).size();
  EXPECT_LT(size, 2048u);
}

// Exactly three images, in rising size order.
TEST(IconPictureTest, HoldsThe16_32And48PixelImagesInThatOrder) {
  const std::vector<IconImage> images = LoadIcon();
  ASSERT_EQ(images.size(), 3u);
  EXPECT_EQ(images[0].size, 16);
  EXPECT_EQ(images[1].size, 32);
  EXPECT_EQ(images[2].size, 48);
}

// Each image: only the legend's opaque colours and full transparency (no stray half-alpha
// pixels), one 4-connected shape, and every transparent pixel reachable from the border (no
// holes in the outline).
TEST(IconPictureTest, EachImageIsOneSolidShapeInTheLegendColours) {
  // The allowed RGBA values. The only transparent entry is all zeros, so a pixel with alpha 0 but
  // any colour bits set also fails.
  const std::set<std::tuple<int, int, int, int>> legend = {
      {74, 48, 20, 255},   {250, 226, 178, 255}, {242, 205, 140, 255},
      {222, 170, 96, 255}, {190, 138, 66, 255},  {196, 144, 72, 255},
      {18, 82, 150, 255},  {44, 132, 220, 255},  {0, 0, 0, 0},
  };
  for (const IconImage& image : LoadIcon()) {
    // Any nonzero alpha counts as opaque; the legend above has already limited alpha to 0 or 255.
    const auto opaque = [&](int c, int r) { return image.At(c, r).alpha != 0; };
    int opaqueCount = 0;
    std::pair<int, int> first{-1, -1};
    for (int r = 0; r < image.size; ++r) {
      for (int c = 0; c < image.size; ++c) {
        const Rgba& p = image.At(c, r);
        EXPECT_TRUE(legend.contains({p.red, p.green, p.blue, p.alpha}))
            << image.size << " px at " << c << ", " << r << ": " << p;
        if (opaque(c, r)) {
          ++opaqueCount;
          // The first opaque pixel in row-major order. With no opaque pixel it stays (−1, −1), the
          // flood from it counts 0, and that equals an opaque count of 0.
          if (first.first < 0) first = {c, r};
        }
      }
    }
    // Flood the opaque shape from its first pixel and the transparent rest from outside.
    const auto flood = [&](std::vector<std::pair<int, int>> todo, bool wantOpaque) {
      // Counts the distinct pixels of the wanted kind reachable by 4-neighbours from the starting
      // list; off-image and other-kind pixels are dropped when popped.
      std::set<std::pair<int, int>> seen;
      while (!todo.empty()) {
        const auto [c, r] = todo.back();
        todo.pop_back();
        if (c < 0 || r < 0 || c >= image.size || r >= image.size || opaque(c, r) != wantOpaque ||
            seen.contains({c, r}))
          continue;
        seen.insert({c, r});
        todo.insert(todo.end(), {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}});
      }
      return seen.size();
    };
    // All four edges. Corner pixels are pushed twice, which the seen set absorbs.
    std::vector<std::pair<int, int>> border;
    for (int i = 0; i < image.size; ++i) {
      border.insert(border.end(), {{i, 0}, {i, image.size - 1}, {0, i}, {image.size - 1, i}});
    }
    const int total = image.size * image.size;
    // Reaching every opaque pixel from one of them proves the shape is a single 4-connected piece.
    EXPECT_EQ(static_cast<int>(flood({first}, true)), opaqueCount)
        << image.size << " px: the shape falls apart";
    // Reaching every transparent pixel from the border proves that none is enclosed by the shape.
    EXPECT_EQ(static_cast<int>(flood(border, false)), total - opaqueCount)
        << image.size << " px: a transparent hole inside the shape";
  }
}

// The arrow is mirror-symmetric, stands above the box and its tip reaches the box's top.
TEST(IconPictureTest, TheArrowPointsDownIntoTheBox) {
  for (const IconImage& image : LoadIcon()) {
    int arrowTop = image.size, arrowBottom = -1, boxTop = image.size;
    for (int r = 0; r < image.size; ++r) {
      for (int c = 0; c < image.size; ++c) {
        const Rgba& p = image.At(c, r);
        // Column c mirrors size − 1 − c; in the 16-pixel image column 0 mirrors 15 and column 7
        // mirrors 8. Only being an arrow pixel must match, not the exact colour.
        EXPECT_EQ(IsArrow(p), IsArrow(image.At(image.size - 1 - c, r)))
            << image.size << " px: the arrow is lopsided at " << c << ", " << r;
        // Rows holding arrow pixels give the arrow's top and bottom. The first row holding any
        // other opaque pixel is the box's top.
        if (IsArrow(p)) {
          arrowTop = std::min(arrowTop, r);
          arrowBottom = std::max(arrowBottom, r);
        } else if (p.alpha != 0) {
          boxTop = std::min(boxTop, r);
        }
      }
    }
    ASSERT_GE(arrowBottom, 0) << image.size << " px: no arrow";
    // The arrow must begin within the first three rows.
    EXPECT_LE(arrowTop, 2) << image.size << " px: the arrow starts at the top";
    // The arrow's last row must be at or below the box's first row, so the two meet or overlap.
    EXPECT_GE(arrowBottom, boxTop) << image.size << " px: the tip stops short of the box";
    // In the 16-pixel image the box may start no higher than row 8.
    EXPECT_GE(boxTop, image.size / 2) << image.size << " px: the box is the lower half";
    // The tip is the arrow's narrowest row: at most two pixels wide.
    int tipWidth = 0;
    // Counts arrow pixels in the arrow's last row.
    for (int c = 0; c < image.size; ++c) tipWidth += IsArrow(image.At(c, arrowBottom)) ? 1 : 0;
    EXPECT_LE(tipWidth, 2) << image.size << " px";
  }
}

}  // namespace
