// When the progress box is worth painting during an install run. Painting it for every file costs
// as much as writing a small file, hundreds of times a second, for a change no one can see.
#pragma once

#include <chrono>
#include <functional>
#include <optional>

namespace zarvo::ui {

class TPaintPacer {
public:
  using TClock = std::chrono::steady_clock;
  using TNow = std::function<TClock::time_point()>;
  // About 25 pictures a second: the box still looks live.
  static constexpr std::chrono::milliseconds Interval{40};
  // A file this large takes long enough to write that its name must be on the screen meanwhile.
  static constexpr unsigned long long LastingFileSize = 1ull << 20;

  explicit TPaintPacer(TNow now = TClock::now) : FNow(std::move(now)) {}

  // Whether to paint the box before writing a file of `fileSize` bytes: the first file, a file
  // that lasts, and otherwise once the interval has passed since the last painting.
  bool Due(unsigned long long fileSize) {
    const TClock::time_point now = FNow();
    if (FLastPainted && fileSize < LastingFileSize && now - *FLastPainted < Interval) return false;
    FLastPainted = now;
    return true;
  }

private:
  TNow FNow;
  std::optional<TClock::time_point> FLastPainted;
};

}  // namespace zarvo::ui
