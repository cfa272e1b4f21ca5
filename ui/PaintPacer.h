// When the progress box is worth painting during an install run. Painting it costs more than
// writing a small file (the progress bar alone takes a millisecond or two under Wine), hundreds of
// times a second, for changes no one can follow.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace zarvo::ui {

// A steady clock over the system's performance counter. The library's steady_clock would bring
// the threads library's clock code into the program for this one call.
struct TTickClock {
  using duration = std::chrono::microseconds;
  using rep = duration::rep;
  using period = duration::period;
  using time_point = std::chrono::time_point<TTickClock>;
  static constexpr bool is_steady = true;
  static time_point now() noexcept;
};

class TPaintPacer {
public:
  using TClock = TTickClock;
  using TNow = std::function<TClock::time_point()>;
  // Ten pictures a second: the box still looks live, and no name stays on it much longer.
  static constexpr std::chrono::milliseconds Interval{100};

  explicit TPaintPacer(TNow now = TClock::now) : FNow(std::move(now)) {}

  // Whether to paint the box before writing a file of `fileSize` bytes: the first file, and then
  // each file that would leave the last picture more than an interval old by the time it is
  // written, at the speed of the files so far. So a file whose writing lasts shows its own name.
  bool Due(unsigned long long fileSize) {
    const TClock::time_point now = FNow();
    if (!FStarted) {
      FStarted = now;
      FLastPainted = now;
      FBytesBefore = fileSize;
      return true;
    }
    // Until a byte has been written there is no speed: any content is taken to last.
    using TTicks = std::chrono::duration<double, TClock::period>;
    const double lasting = FBytesBefore == 0 ? (fileSize == 0 ? 0.0 : Interval / TTicks(1))
                                             : static_cast<double>(fileSize) * TTicks(now - *FStarted).count() /
                                                   static_cast<double>(FBytesBefore);
    FBytesBefore += fileSize;
    if (TTicks(now - FLastPainted).count() + lasting < TTicks(Interval).count()) return false;
    FLastPainted = now;
    return true;
  }

private:
  TNow FNow;
  std::optional<TClock::time_point> FStarted;
  TClock::time_point FLastPainted;
  unsigned long long FBytesBefore = 0;  // of the files since the first, that one included
};

}  // namespace zarvo::ui
