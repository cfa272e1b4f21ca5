// Docking arithmetic, natively: where docked controls go in an area, edge by edge.
#include "toolkit/Docking.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zarvo::toolkit {
namespace {

// Records one callback call: the control's index in the input list and the bounds it was offered.
// Defaulted == lets EXPECT_EQ compare whole lists.
struct TPlaced {
  std::size_t Index;
  TBounds Bounds;
  bool operator==(const TPlaced&) const = default;
};

// Found by gtest through argument-dependent lookup, so a failing comparison prints each entry as
// "#index {left, top, width, height}" rather than raw bytes.
void PrintTo(const TPlaced& placed, std::ostream* out) {
  *out << "#" << placed.Index << " {" << placed.Bounds.Left << ", " << placed.Bounds.Top << ", "
       << placed.Bounds.Width << ", " << placed.Bounds.Height << "}";
}

// Every control takes the bounds it is given.
std::vector<TPlaced> Dock(const TBounds& area, const std::vector<TDockedControl>& controls) {
  std::vector<TPlaced> placed;
  // The entries appear in the order DockControls calls back. The tests expect no call for alNone
  // or hidden controls.
  DockControls(area, controls, [&placed](std::size_t index, const TBounds& wanted) {
    placed.push_back({index, wanted});
    return wanted;
  });
  return placed;
}

// Expected is in placement order, not input order. Name becomes the test's name through the lambda
// closing the instantiation.
struct TDockingCase {
  std::string Name;
  TBounds Area;
  std::vector<TDockedControl> Controls;
  std::vector<TPlaced> Expected;
};

class DockingTest : public testing::TestWithParam<TDockingCase> {};

// The whole vector is compared, so a wrong placement order fails just as wrong bounds do.
TEST_P(DockingTest, PlacesEachDockedControlInOrder) {
  const TDockingCase& docking = GetParam();
  EXPECT_EQ(Dock(docking.Area, docking.Controls), docking.Expected);
}

// Area at the origin, 550 by 400, which the worked numbers below rely on.
const TBounds kArea{0, 0, 550, 400};

// Example: in LeftAndRight, top (50 high) goes to y 0 and bottom (30) to 400 - 30 = 370, whatever
// their input order. That leaves a band 320 high from y 50, where left takes x 0..120 and right x
// 550 - 100 = 450. In the overfull case, bottom sits at 50 - 30 = 20 and overlaps top. The height
// left over is clamped to 0, not made negative.
INSTANTIATE_TEST_SUITE_P(
    Cases, DockingTest,
    testing::Values(
        TDockingCase{"NothingDockedMovesNothing", kArea, {{alNone, true, {10, 10, 50, 20}}}, {}},
        TDockingCase{"TopTakesFullWidthAndKeepsHeight", kArea, {{alTop, true, {30, 90, 10, 41}}},
                     {{0, {0, 0, 550, 41}}}},
        TDockingCase{"BottomSticksToTheLowerEdge", kArea, {{alBottom, true, {0, 0, 10, 30}}},
                     {{0, {0, 370, 550, 30}}}},
        TDockingCase{"LeftAndRightTakeWhatTopAndBottomLeave", kArea,
                     {{alRight, true, {0, 0, 100, 5}},
                      {alLeft, true, {0, 0, 120, 5}},
                      {alTop, true, {0, 0, 5, 50}},
                      {alBottom, true, {0, 0, 5, 30}}},
                     {{2, {0, 0, 550, 50}}, {3, {0, 370, 550, 30}}, {1, {0, 50, 120, 320}}, {0, {450, 50, 100, 320}}}},
        TDockingCase{"ClientTakesTheRest", kArea,
                     {{alClient, true, {0, 0, 1, 1}}, {alTop, true, {0, 0, 1, 60}}, {alLeft, true, {0, 0, 200, 1}}},
                     {{1, {0, 0, 550, 60}}, {2, {0, 60, 200, 340}}, {0, {200, 60, 350, 340}}}},
        TDockingCase{"SameEdgeStacksByPositionNearestFirst", kArea,
                     {{alTop, true, {0, 100, 5, 20}}, {alTop, true, {0, 10, 5, 30}}},
                     {{1, {0, 0, 550, 30}}, {0, {0, 30, 550, 20}}}},
        TDockingCase{"BottomStacksByLowerEdgeNearestFirst", kArea,
                     {{alBottom, true, {0, 300, 5, 20}}, {alBottom, true, {0, 350, 5, 40}}},
                     {{1, {0, 360, 550, 40}}, {0, {0, 340, 550, 20}}}},
        TDockingCase{"RightStacksByRightEdgeNearestFirst", kArea,
                     {{alRight, true, {100, 0, 50, 5}}, {alRight, true, {400, 0, 100, 5}}},
                     {{1, {450, 0, 100, 400}}, {0, {400, 0, 50, 400}}}},
        TDockingCase{"EqualPositionsKeepChildOrder", kArea,
                     {{alLeft, true, {0, 0, 40, 5}}, {alLeft, true, {0, 0, 60, 5}}, {alLeft, true, {0, 0, 80, 5}}},
                     {{0, {0, 0, 40, 400}}, {1, {40, 0, 60, 400}}, {2, {100, 0, 80, 400}}}},
        TDockingCase{"HiddenControlsTakeNoStrip", kArea,
                     {{alTop, false, {0, 0, 5, 100}}, {alTop, true, {0, 0, 5, 30}}},
                     {{1, {0, 0, 550, 30}}}},
        TDockingCase{"AreaOffsetByBorders", TBounds{2, 3, 100, 50},
                     {{alTop, true, {0, 0, 5, 10}}, {alClient, true, {0, 0, 5, 5}}},
                     {{0, {2, 3, 100, 10}}, {1, {2, 13, 100, 40}}}},
        TDockingCase{"OverfullAreaGivesNoNegativeSize", TBounds{0, 0, 100, 50},
                     {{alTop, true, {0, 0, 5, 40}}, {alBottom, true, {0, 0, 5, 30}}, {alLeft, true, {0, 0, 20, 5}},
                      {alClient, true, {0, 0, 5, 5}}},
                     {{0, {0, 0, 100, 40}}, {1, {0, 20, 100, 30}}, {2, {0, 40, 20, 0}}, {3, {20, 40, 80, 0}}}}),
    [](const testing::TestParamInfo<TDockingCase>& info) { return info.param.Name; });

// A control that keeps a height of its own (a drop-down list keeps its font's): the next control
// docks against the height it took, not the one it was given.
TEST(DockingTest, NextControlDocksAgainstTheBoundsTaken) {
  // Controls 0 and 2 will take a height of 25 though they are offered 10, as a control with a
  // fixed height would.
  std::vector<TDockedControl> controls{{alTop, true, {0, 0, 5, 10}},
                                       {alTop, true, {0, 50, 5, 10}},
                                       {alBottom, true, {0, 0, 5, 10}},
                                       {alBottom, true, {0, 0, 5, 10}}};
  std::vector<TPlaced> placed;
  DockControls(kArea, controls, [&placed](std::size_t index, const TBounds& wanted) {
    placed.push_back({index, wanted});
    TBounds took = wanted;
    // Top 0 takes 25, so top 1 is offered y 25. Bottom 2 is offered y 390 but takes 25, so bottom
    // 3 docks at 400 - 25 - 10 = 365.
    if (index == 0 || index == 2) took.Height = 25;
    return took;
  });
  // These are the offered bounds, not the taken ones, which is why indexes 0 and 2 still show
  // height 10.
  std::vector<TPlaced> expected{
      {0, {0, 0, 550, 10}}, {1, {0, 25, 550, 10}}, {2, {0, 390, 550, 10}}, {3, {0, 365, 550, 10}}};
  EXPECT_EQ(placed, expected);
}

}  // namespace
}  // namespace zarvo::toolkit
