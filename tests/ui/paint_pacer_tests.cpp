// When the install run paints its progress box: the first file, every file that lasts, else
// once an interval has passed since the last painting.
#include <gtest/gtest.h>

#include <vector>

#include "ui/PaintPacer.h"

namespace zarvo::ui {
namespace {

using namespace std::chrono_literals;
using TClock = TPaintPacer::TClock;

struct Step {
  std::chrono::milliseconds At;  // since the run began
  unsigned long long FileSize;
  bool Painted;
};

TEST(PaintPacer, PaintsTheFirstFileALastingFileAndThenOncePerInterval) {
  const TClock::time_point start{};
  TClock::time_point now = start;
  TPaintPacer pacer([&] { return now; });
  const std::vector<Step> steps = {
      {0ms, 10, true},                                     // the first file is shown at once
      {5ms, 10, false},   {39ms, 10, false},               // too soon to be seen
      {40ms, 10, true},                                    // the interval has passed
      {41ms, TPaintPacer::LastingFileSize, true},          // writing it lasts: show its name
      {42ms, TPaintPacer::LastingFileSize - 1, false},     // just under: too soon
      {80ms, 0, false},   {81ms, 0, true},                 // counted from the lasting file
      {5000ms, 0, true},  {5001ms, 3ull << 30, true},      // a file of gigabytes
  };
  for (const Step& step : steps) {
    now = start + step.At;
    EXPECT_EQ(pacer.Due(step.FileSize), step.Painted) << step.At.count() << " ms, " << step.FileSize << " bytes";
  }
}

}  // namespace
}  // namespace zarvo::ui
