// The flat speed button.
#include "toolkit/SpeedButton.h"

#include <oleacc.h>

#include "toolkit/WinControl.h"

namespace zarvo::toolkit {

TSpeedButton::TSpeedButton(TComponent* AOwner) : TGraphicControl(AOwner) {
  // The button decides on its click itself, on release over it.
  FControlStyle = csCaptureMouse | csDoubleClicks | csReplicatable;
  SetBounds(0, 0, 23, 22);
  // Any change to the picture repaints the button.
  FGlyph.OnChange = [this] { Invalidate(); };
}

// The look when no press is in progress: disabled wins over the latch.
TButtonState TSpeedButton::RestingState() const {
  if (!Enabled()) return bsDisabled;
  return FDown ? bsExclusive : bsUp;
}

void TSpeedButton::SetFlat(bool value) {
  if (value == FFlat) return;
  FFlat = value;
  Invalidate();
}

void TSpeedButton::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Invalidate();
}

void TSpeedButton::SetDown(bool value) {
  if (value == FDown) return;
  FDown = value;
  // Only a button going down in a non-zero group releases others. Each speed button among the
  // parent's controls with the same group is set up. Setting false never enters this loop, so the
  // calls go one level deep.
  if (value && FGroupIndex != 0 && Parent()) {
    for (int i = 0; i < Parent()->ControlCount(); ++i) {
      auto* other = dynamic_cast<TSpeedButton*>(Parent()->Controls(i));
      if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetDown(false);
    }
  }
  // FState follows the latch at once, which replaces a pressed look from a drag in progress.
  FState = RestingState();
  Invalidate();
}

// The base runs the handlers (OnMouseDown ...), which may destroy the button.
void TSpeedButton::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWeakRef self(this);
  TGraphicControl::MouseDown(Button, Shift, X, Y);
  // Only a left press on an enabled button that still exists starts a drag.
  if (!self || Button != mbLeft || !Enabled()) return;
  FDragging = true;
  // A latched button keeps its exclusive look while held; only a button that is up shows pressed.
  if (!FDown) {
    FState = bsDown;
    Repaint();
  }
}

void TSpeedButton::MouseMove(TShiftState Shift, int X, int Y) {
  TWeakRef self(this);
  TGraphicControl::MouseMove(Shift, X, Y);
  if (!self || !FDragging) return;
  RECT client = ClientRect();
  bool inside = ::PtInRect(&client, POINT{X, Y}) != FALSE;
  // While dragging, an up button shows pressed only while the pointer is inside. Leaving the
  // rectangle shows bsUp, and coming back shows bsDown again.
  TButtonState state = FDown ? bsExclusive : (inside ? bsDown : bsUp);
  if (state != FState) {
    FState = state;
    Repaint();
  }
}

void TSpeedButton::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  TWeakRef self(this);
  TGraphicControl::MouseUp(Button, Shift, X, Y);
  if (!self || Button != mbLeft || !FDragging) return;
  FDragging = false;
  RECT client = ClientRect();
  bool inside = ::PtInRect(&client, POINT{X, Y}) != FALSE;
  // A release inside a grouped button latches an up button. It lets a latched button up only with
  // AllowAllUp; otherwise the latched button stays down.
  if (inside && FGroupIndex != 0) {
    if (!FDown)
      SetDown(true);
    else if (FAllowAllUp)
      SetDown(false);
  }
  FState = RestingState();
  Repaint();
  // Click comes last, once the state is settled, so nothing touches the button after its handler
  // runs.
  if (inside) Click();
}

void TSpeedButton::MouseEnter(TMessage& Message) {
  TGraphicControl::MouseEnter(Message);
  // Only the flat look changes with hover, through the raised edge in Paint.
  if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::MouseLeave(TMessage& Message) {
  TGraphicControl::MouseLeave(Message);
  if (FFlat && Enabled()) Invalidate();
}

void TSpeedButton::EnabledChanged(TMessage& Message) {
  // FState is set before the base handler runs, so what that handler triggers sees the new state.
  FState = RestingState();
  TGraphicControl::EnabledChanged(Message);
}

void TSpeedButton::Paint() {
  TCanvas& canvas = Canvas();
  RECT rect = ClientRect();
  HDC dc = canvas.Handle();
  bool pressed = FState == bsDown || FState == bsExclusive;
  if (FFlat) {
    if (!FTransparent) canvas.FillRect(rect);
    if (Enabled() && pressed)
      ::DrawEdge(dc, &rect, BDR_SUNKENOUTER, BF_RECT);
    else if (Enabled() && MouseInControl())
      ::DrawEdge(dc, &rect, BDR_RAISEDINNER, BF_RECT);
  } else {
    RECT face = rect;
    ::DrawFrameControl(dc, &face, DFC_BUTTON, DFCS_BUTTONPUSH | (pressed ? DFCS_PUSHED : 0));
  }

  // Pressed content moves one pixel right and down.
  int offset = pressed ? 1 : 0;
  std::wstring caption = Caption();
  RECT textSize{0, 0, 0, 0};
  if (!caption.empty()) canvas.DrawText(caption, textSize, DT_CALCRECT | DT_SINGLELINE);
  int textWidth = textSize.right - textSize.left;
  int glyphWidth = FGlyph.Empty() ? 0 : FGlyph.Width();
  int spacing = glyphWidth && textWidth ? 4 : 0;
  // Picture and caption are centred as one block. Width 23, a 16-pixel picture and no caption:
  // spacing 0, x = (23 - 16) / 2 = 3.
  int x = (Width() - glyphWidth - spacing - textWidth) / 2 + offset;
  canvas.Brush().SetStyle(bsClear);
  if (glyphWidth) {
    int y = (Height() - FGlyph.Height()) / 2 + offset;
    RECT dest{x, y, x + glyphWidth, y + FGlyph.Height()};
    RECT source{0, 0, glyphWidth, FGlyph.Height()};
    // The picture's bottom-left pixel is passed as its left-out colour.
    canvas.BrushCopy(dest, FGlyph, source, FGlyph.Pixel(0, FGlyph.Height() - 1));
    x += glyphWidth + spacing;
  }
  if (textWidth) {
    RECT text{x, offset, x + textWidth, Height() + offset};
    UINT format = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
    // Disabled text is drawn twice: once in highlight, one pixel down and right, then in shadow at
    // its place.
    if (!Enabled()) {
      RECT etched = text;
      ::OffsetRect(&etched, 1, 1);
      canvas.Font().SetColor(clBtnHighlight);
      canvas.DrawText(caption, etched, format);
      canvas.Font().SetColor(clBtnShadow);
    }
    canvas.DrawText(caption, text, format);
  }
}

void TSpeedButton::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TGraphicControl::GetAccessibleInfo(Info);
  Info.Role = ROLE_SYSTEM_PUSHBUTTON;
  Info.DefaultAction = L"Press";
  if (FDown || FState == bsDown) Info.State |= STATE_SYSTEM_PRESSED;
}

}  // namespace zarvo::toolkit
