#include "ui/PaintPacer.h"

#include <windows.h>

namespace zarvo::ui {

TTickClock::time_point TTickClock::now() noexcept {
  // Neither fails on any Windows the setup runs on.
  LARGE_INTEGER frequency{}, counter{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&counter);
  const long long perSecond = frequency.QuadPart > 0 ? frequency.QuadPart : 1;
  const long long ticks = counter.QuadPart;
  // Whole seconds and the rest apart, so the product cannot overflow.
  const long long micro = ticks / perSecond * 1'000'000 + ticks % perSecond * 1'000'000 / perSecond;
  return time_point(duration(micro));
}

}  // namespace zarvo::ui
