// Docking: where controls docked to the edges of an area go. Plain arithmetic over bounds, with
// no window in it, so that it is the same on every build and testable natively.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace zarvo::toolkit {

// Docking in the parent: top, bottom, left, right edge at full width or height, or the rest.
enum TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

struct TBounds {
  int Left = 0;
  int Top = 0;
  int Width = 0;
  int Height = 0;
  bool operator==(const TBounds&) const = default;
};

// One child as docking sees it: its Align, and its bounds when docking starts.
struct TDockedControl {
  TAlign Align = alNone;
  bool Visible = true;
  TBounds Bounds;
};

// The bounds `place` gives control `index`; it returns the bounds the control took, which may
// differ (a drop-down list keeps the height its font asks for), and the next control docks
// against those.
using TPlaceControl = std::function<TBounds(std::size_t index, const TBounds& wanted)>;

// Docks the visible controls with an Align inside `area` (Left, Top, Right - Left, Bottom - Top):
// top, bottom, left, right, then the rest, each taking its strip off what is left. Controls docked
// to the same edge stack by their position, the one nearest that edge first; equal positions
// keep their order in `controls`. Calls `place` once for each docked control, in docking order.
void DockControls(const TBounds& area, const std::vector<TDockedControl>& controls, const TPlaceControl& place);

}  // namespace zarvo::toolkit
