// Docking arithmetic: strips taken off an area, edge by edge.
#include "toolkit/Docking.h"

#include <algorithm>

namespace zarvo::toolkit {

// Carves docked controls out of a rectangle by keeping a free area (left, top, right, bottom) that
// shrinks as controls are placed. For each kind in turn it collects the visible controls with that
// Align, sorts them nearest their edge first and hands each one its wanted strip through `place`.
// The free area shrinks by the size `place` returns, not the size asked for.
void DockControls(const TBounds& area, const std::vector<TDockedControl>& controls, const TPlaceControl& place) {
  int left = area.Left;
  int top = area.Top;
  int right = area.Left + area.Width;
  int bottom = area.Top + area.Height;
  // The order matters: top and bottom strips span the full width, so left and right strips get
  // only the height left between them.
  for (TAlign kind : {alTop, alBottom, alLeft, alRight, alClient}) {
    std::vector<std::size_t> docked;
    for (std::size_t i = 0; i < controls.size(); ++i) {
      if (controls[i].Align == kind && controls[i].Visible) docked.push_back(i);
    }
    auto nearer = [&controls, kind](std::size_t a, std::size_t b) {
      const TBounds& first = controls[a].Bounds;
      const TBounds& second = controls[b].Bounds;
      switch (kind) {
        case alTop:
          return first.Top < second.Top;
        case alBottom:
          return first.Top + first.Height > second.Top + second.Height;
        case alLeft:
          return first.Left < second.Left;
        case alRight:
          return first.Left + first.Width > second.Left + second.Width;
        default:
          return false;
      }
    };
    // The stable sort keeps ties in input order. For alClient the comparator is always false, so
    // client controls keep their input order.
    std::stable_sort(docked.begin(), docked.end(), nearer);
    for (std::size_t index : docked) {
      const TBounds& own = controls[index].Bounds;
      // The clamp covers strips that overrun the area. For example, with area height 100 and two
      // top strips of 60 and 70, top ends at 130, so later strips get height max(0, -30) = 0.
      int width = std::max(0, right - left);
      int height = std::max(0, bottom - top);
      switch (kind) {
        case alTop:
          top += place(index, {left, top, width, own.Height}).Height;
          break;
        case alBottom: {
          // The height the control keeps decides where the rest of the area ends.
          TBounds took = place(index, {left, bottom - own.Height, width, own.Height});
          bottom -= took.Height;
          break;
        }
        case alLeft:
          left += place(index, {left, top, own.Width, height}).Width;
          break;
        case alRight: {
          TBounds took = place(index, {right - own.Width, top, own.Width, height});
          right -= took.Width;
          break;
        }
        default:
          // The free area is not reduced here, so several client controls all get the same
          // remaining rectangle.
          place(index, {left, top, width, height});
          break;
      }
    }
  }
}

}  // namespace zarvo::toolkit
