// When the install run paints its progress box: the first file, then whenever the last picture
// would otherwise be more than an interval old by the time a file is written.
#include <gtest/gtest.h>

#include <vector>

#include "tests/support/WinTestSupport.h"
#include "ui/PaintPacer.h"

namespace zarvo::ui {
namespace {

using namespace std::chrono_literals;
using TClock = TPaintPacer::TClock;

static_assert(TPaintPacer::Interval == 100ms, "the cases below are worked out for this interval");

struct Step {
  std::chrono::milliseconds At;  // since the run began
  unsigned long long FileSize;
  bool Painted;
};

TEST(PaintPacer, SmallFilesArePaintedOncePerIntervalCountedFromTheLastPainting) {
  const TClock::time_point start{};
  TClock::time_point now = start;
  TPaintPacer pacer([&] { return now; });
  // About 1,000 bytes a millisecond after the first file: each later one takes a millisecond.
  const std::vector<Step> steps = {
      {0ms, 100'000, true},                     // the first file is shown at once
      {1ms, 1000, false},  {98ms, 1000, false},  // too soon to be seen
      {100ms, 1000, true},                      // an interval since the first picture
      {150ms, 0, false},   {199ms, 0, false},
      {200ms, 0, true},                         // counted from the last picture, not the start
      {5000ms, 10, true},
  };
  for (const Step& step : steps) {
    now = start + step.At;
    EXPECT_EQ(pacer.Due(step.FileSize), step.Painted) << step.At.count() << " ms, " << step.FileSize << " bytes";
  }
}

struct AfterFirstCase {
  const char* Case;
  unsigned long long FirstSize;  // the first file, at 0 ms, painted
  Step Next;
};

class AfterTheFirstFile : public ::testing::TestWithParam<AfterFirstCase> {};

// The speed so far is FirstSize bytes in Next.At: a file is painted when its writing at that speed
// would end an interval or more after the last picture.
TEST_P(AfterTheFirstFile, IsPaintedWhenItWouldLeaveTheLastPictureAnIntervalOld) {
  const AfterFirstCase& c = GetParam();
  const TClock::time_point start{};
  TClock::time_point now = start;
  TPaintPacer pacer([&] { return now; });
  ASSERT_TRUE(pacer.Due(c.FirstSize));
  now = start + c.Next.At;
  EXPECT_EQ(pacer.Due(c.Next.FileSize), c.Next.Painted);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AfterTheFirstFile,
    ::testing::Values(
        AfterFirstCase{"empty file too soon", 1'000'000, {50ms, 0, false}},
        AfterFirstCase{"empty file an interval later", 1'000'000, {100ms, 0, true}},
        // 20,000 bytes a millisecond: 50 ms of writing after 50 ms since the picture.
        AfterFirstCase{"writing ends an interval after the picture", 1'000'000, {50ms, 1'000'000, true}},
        AfterFirstCase{"writing ends just before", 1'000'000, {50ms, 999'000, false}},
        // 100,000 bytes a millisecond: 90 ms of writing, 10 ms after the picture.
        AfterFirstCase{"a lasting file soon after", 1'000'000, {10ms, 9'000'000, true}},
        AfterFirstCase{"just short of lasting", 1'000'000, {10ms, 8'999'000, false}},
        AfterFirstCase{"a file of gigabytes", 1'000'000, {10ms, 3ull << 30, true}},
        // Only empty files so far: no speed yet, so any content is taken to last.
        AfterFirstCase{"content before any speed", 0, {1ms, 1, true}},
        AfterFirstCase{"empty again before any speed", 0, {1ms, 0, false}}),
    zarvo::testing::CaseName());

// The clock counts in microseconds: a sleep of 50 ms reads as tens of milliseconds, never as
// seconds or nothing (a unit slip would show here), and it never goes back.
TEST(TickClock, AdvancesInStepWithTheSystemsTime) {
  const TClock::time_point before = TClock::now();
  const ULONGLONG systemBefore = ::GetTickCount64();
  ::Sleep(50);
  const TClock::time_point after = TClock::now();
  const auto systemElapsed = std::chrono::milliseconds(::GetTickCount64() - systemBefore);
  EXPECT_GE(after - before, 40ms);
  EXPECT_LE(after - before, systemElapsed + 20ms);
  EXPECT_LE(TClock::now() - after, 1s);
  EXPECT_GE(TClock::now(), after);
}

}  // namespace
}  // namespace zarvo::ui
