// The bevel.
#include "toolkit/Bevel.h"

#include <oleacc.h>

namespace zarvo::toolkit {

TBevel::TBevel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle |= csReplicatable;
  // The default size is 50×50.
  SetBounds(0, 0, 50, 50);
}

void TBevel::SetShape(TBevelShape value) {
  if (value == FShape) return;
  FShape = value;
  Invalidate();
}

void TBevel::SetStyle(TBevelStyle value) {
  if (value == FStyle) return;
  FStyle = value;
  Invalidate();
}

// bsRaised swaps the two colours, so a raised bevel draws highlight where a lowered one draws
// shadow. Each line shape fills two one-pixel strips, dark then light.
void TBevel::Paint() {
  TCanvas& canvas = Canvas();
  TColor dark = FStyle == bsLowered ? clBtnShadow : clBtnHighlight;
  TColor light = FStyle == bsLowered ? clBtnHighlight : clBtnShadow;
  int width = Width();
  int height = Height();
  auto fill = [&](TColor color, RECT rect) {
    canvas.Brush().SetColor(color);
    canvas.Brush().SetStyle(bsSolid);
    canvas.FillRect(rect);
  };
  RECT rect = ClientRect();
  switch (FShape) {
    case bsBox:
      canvas.Frame3D(rect, dark, light, 1);
      break;
    // Two one-pixel frames, one offset a pixel down and right of the other, give the etched look.
    // On a 50×50 bevel the dark frame spans 0..49 and the light one 1..50.
    case bsFrame: {
      RECT outer{0, 0, width - 1, height - 1};
      canvas.Frame3D(outer, dark, dark, 1);
      RECT inner{1, 1, width, height};
      canvas.Frame3D(inner, light, light, 1);
      break;
    }
    case bsTopLine:
      fill(dark, {0, 0, width, 1});
      fill(light, {0, 1, width, 2});
      break;
    case bsBottomLine:
      // A one-pixel-high bevel keeps the dark half, which is the half that shows.
      if (height >= 2) {
        fill(dark, {0, height - 2, width, height - 1});
        fill(light, {0, height - 1, width, height});
      } else {
        fill(dark, {0, 0, width, height});
      }
      break;
    case bsLeftLine:
      fill(dark, {0, 0, 1, height});
      fill(light, {1, 0, 2, height});
      break;
    // On a bevel 50 wide, the dark column is x=48 and the light column is x=49.
    case bsRightLine:
      fill(dark, {width - 2, 0, width - 1, height});
      fill(light, {width - 1, 0, width, height});
      break;
    // A spacer takes room but draws nothing.
    case bsSpacer:
      break;
  }
}

void TBevel::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TGraphicControl::GetAccessibleInfo(Info);
  Info.Role = ROLE_SYSTEM_SEPARATOR;
}

}  // namespace zarvo::toolkit
