// The picture-drawn check box: its setters, input handling and painting.
#include "controls/EwCheckBox.h"

#include <oleacc.h>

#include <algorithm>
#include <string>

#include "toolkit/Accelerator.h"
#include "toolkit/Handles.h"
#include "toolkit/Messages.h"

namespace zarvo::controls {

using namespace zarvo::toolkit;

namespace {

// Picks the bitmap resource for the empty box: a flat, round, disabled box gives
// "DisabledFlatRound".
const wchar_t* BoxPictureName(bool flat, bool round, bool enabled) {
  if (flat) {
    if (round) return enabled ? L"BlankFlatRound" : L"DisabledFlatRound";
    return enabled ? L"BlankFlat" : L"DisabledFlat";
  }
  if (round) return enabled ? L"BlankRound" : L"DisabledRound";
  return enabled ? L"Blank" : L"Disabled";
}

// igCheck and any value not listed fall through to the check mark.
const wchar_t* MarkPictureName(TImageType glyph) {
  switch (glyph) {
    case igCross:
      return L"ImCross";
    case igRound:
      return L"ImRound";
    case igCheck:
      break;
  }
  return L"ImCheck";
}

}  // namespace

TEwCustomCheck::TEwCustomCheck(TComponent* AOwner) : TCustomControl(AOwner) {
  SetControlStyle(ControlStyle() | csReplicatable);
  // A default of 97 by 19 pixels; with taRightJustify the box sits at the left and the caption
  // starts 22 pixels in.
  SetBounds(0, 0, 97, 19);
  VChecked = false;
  VColor = clBtnFace;
  // The window erases in the fill colour too, so a repaint does not flash another colour first.
  TCustomControl::SetColor(clBtnFace);
  VLeft = taRightJustify;
  VGlyph = igCheck;
  VMargine = bmNone;
  VHot = false;
  VHotColor = clWindow;
  // Index 0 means the mouse is outside; MouseEnter sets it to 1, and only then does PaintCaption
  // use the hot colour.
  Index = 0;
  VFlat = false;
  VRound = false;
  VShowFocused = true;
  SetTabStop(true);
}

TEwCustomCheck::~TEwCustomCheck() = default;

// ---- properties

void TEwCustomCheck::SetTransparent(bool Value) {
  if (Value == VTransparent) return;
  VTransparent = Value;
  // Repaint draws at once, where Invalidate would wait for the next paint message.
  Repaint();
}

void TEwCustomCheck::SetShowFocused(bool Value) {
  if (Value == VShowFocused) return;
  // No repaint here: the focus rectangle follows the new value at the next paint.
  VShowFocused = Value;
}

void TEwCustomCheck::SetFlat(bool Value) {
  if (Value == VFlat) return;
  VFlat = Value;
  Repaint();
}

void TEwCustomCheck::SetRound(bool Value) {
  if (Value == VRound) return;
  VRound = Value;
  // Switching to round also replaces the glyph, which recreates the window through SetGlyph; an
  // earlier glyph choice is lost.
  SetGlyph(Value ? igRound : igCheck);
  Repaint();
}

void TEwCustomCheck::SetHot(bool Value) {
  if (Value == VHot) return;
  VHot = Value;
  Repaint();
}

void TEwCustomCheck::SetHotColor(TColor Value) {
  if (Value == VHotColor) return;
  VHotColor = Value;
  Repaint();
}

void TEwCustomCheck::SetChecked(bool Value) {
  const bool changed = Value != VChecked;
  VChecked = Value;
  // The box is redrawn even when the value is unchanged, but accessibility hears only of real
  // changes.
  Invalidate();
  if (changed) NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
  // Checking a round box clears every other round TEwCheckBox under the same parent, so each
  // parent holds one group. The cleared boxes return at the first test, because their value is
  // false, so nothing recurses further.
  if (!Value || !VRound || !Parent()) return;
  TWinControl* parent = Parent();
  for (int i = 0; i < parent->ControlCount(); ++i) {
    auto* other = dynamic_cast<TEwCheckBox*>(parent->Controls(i));
    if (other && other->Round() && other != this) other->SetChecked(false);
  }
}

void TEwCustomCheck::SetAlignment(TAlignment Value) {
  if (Value == VLeft) return;
  VLeft = Value;
  // Recreates the window rather than just invalidating it.
  RecreateWnd();
}

void TEwCustomCheck::SetGlyph(TImageType Value) {
  if (Value == VGlyph) return;
  VGlyph = Value;
  RecreateWnd();
}

void TEwCustomCheck::SetStyle(TMargine Value) {
  if (Value == VMargine) return;
  VMargine = Value;
  Invalidate();
}

void TEwCustomCheck::SetColor(TColor Value) {
  if (Value == VColor) return;
  VColor = Value;
  // Keeps the window's own erase colour the same as the fill colour.
  TCustomControl::SetColor(Value);
  Repaint();
}

// ---- input

// Handlers run from here (OnClick, OnEnter, OnExit ...) may destroy the box: after each call
// that runs one, only a box that is still there goes on.

void TEwCustomCheck::FireClickEvent() { CallEvent(OnClick, this); }

void TEwCustomCheck::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  // Only the left button of an enabled box is handled. SetFocus can run OnEnter, so the box is
  // checked to still exist first.
  if (Button != mbLeft || !Enabled()) return;
  TWeakRef self(this);
  SetFocus();
  if (!self) return;
  // A round box is cleared only by checking another one of its group.
  if (VChecked && !VRound)
    SetChecked(false);
  else
    SetChecked(true);
  Repaint();
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TEwCustomCheck::WMLButtonDblClk(TMessage& Message) {
  TWeakRef self(this);
  TCustomControl::WMLButtonDblClk(Message);
  // After the base handling, a double click counts as one more click, but only if the box is still
  // there.
  if (self) Click();
}

void TEwCustomCheck::KeyDown(WORD& Key, TShiftState Shift) {
  TWeakRef self(this);
  // Enter fires OnClick without changing the checked state.
  if (Key == VK_RETURN) FireClickEvent();
  if (self) TCustomControl::KeyDown(Key, Shift);
}

void TEwCustomCheck::DoAccessibleAction() {
  if (!Enabled()) return;
  // As a mouse click: the box changes, then OnClick runs.
  SetChecked(VRound || !VChecked);
  Click();
}

void TEwCustomCheck::DialogChar(TMessage& Message) {
  if (IsAccelerator(static_cast<wchar_t>(Message.WParam), Caption()) && CanFocus()) {
    TWeakRef self(this);
    Click();
    // The message is marked handled before the existence check, so its result is set even when
    // OnClick destroys the box. Here OnClick runs before the state changes.
    Message.Result = 1;
    if (!self) return;
    SetFocus();
    if (!self) return;
    SetChecked(!VChecked);
    return;
  }
  TCustomControl::DialogChar(Message);
}

// ---- accessibility

void TEwCustomCheck::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TCustomControl::GetAccessibleInfo(Info);
  // A round box reports itself as a radio button, a square one as a check box.
  Info.Role = VRound ? ROLE_SYSTEM_RADIOBUTTON : ROLE_SYSTEM_CHECKBUTTON;
  if (VChecked) Info.State |= STATE_SYSTEM_CHECKED;
  Info.KeyboardShortcut = AcceleratorShortcut(Caption());
  // A round box is cleared only by checking another one.
  Info.DefaultAction = VChecked && !VRound ? L"Uncheck" : L"Check";
}

// ---- notifications

void TEwCustomCheck::WMSetFocus(TMessage& Message) {
  TWeakRef self(this);
  TCustomControl::WMSetFocus(Message);
  // Repainting draws or removes the focus rectangle, which Paint draws only while the box has the
  // focus.
  if (self) Repaint();
}

void TEwCustomCheck::WMKillFocus(TMessage& Message) {
  TWeakRef self(this);
  TCustomControl::WMKillFocus(Message);
  if (self) Repaint();
}

void TEwCustomCheck::MouseEnter(TMessage&) {
  if (!Enabled()) return;
  if (VHot) {
    // Mouse-over and mouse-out handlers run only for an enabled box, whether or not it is hot.
    Index = 1;
    Repaint();
  }
  CallEvent(VOnMouseOver, this);
}

void TEwCustomCheck::MouseLeave(TMessage&) {
  if (!Enabled()) return;
  if (VHot) {
    Index = 0;
    Repaint();
  }
  CallEvent(VOnMouseOut, this);
}

void TEwCustomCheck::EnabledChanged(TMessage& Message) {
  TCustomControl::EnabledChanged(Message);
  Invalidate();
}

void TEwCustomCheck::ParentColorChanged(TMessage& Message) {
  TCustomControl::ParentColorChanged(Message);
  Invalidate();
}

void TEwCustomCheck::TextChanged(TMessage& Message) {
  TCustomControl::TextChanged(Message);
  Invalidate();
}

void TEwCustomCheck::VisibleChanged(TMessage& Message) {
  TCustomControl::VisibleChanged(Message);
  Invalidate();
}

void TEwCustomCheck::FontChanged(TMessage& Message) {
  TCustomControl::FontChanged(Message);
  Invalidate();
}

// ---- painting

TEwCustomCheck::TCaptionLayout TEwCustomCheck::LayoutCaption() {
  TCaptionLayout layout{};
  layout.Size = Canvas().TextExtent(Caption());
  // Centres the caption vertically: with a height of 19 and text 13 high, Top is 3.
  layout.Top = R.top + (R.bottom - R.top - layout.Size.cy) / 2;
  switch (VLeft) {
    case taLeftJustify:
      layout.Left = R.left + 2;
      break;
    case taRightJustify:
      layout.Left = R.left + 22;
      break;
    case taCenter: {
      // Box and caption side by side as one group in the middle; a group wider than the
      // control starts at the left.
      int room = (R.right - R.left) - (24 + layout.Size.cx);
      // With a width of 97 and text 40 wide, room is 33 and Left is 16 + 22 = 38, which puts the
      // box 20 to its left, at 18.
      layout.Left = R.left + std::max(room / 2, 0) + 22;
      break;
    }
  }
  return layout;
}

int TEwCustomCheck::BoxLeft() {
  switch (VLeft) {
    case taLeftJustify:
      // A left-aligned caption puts the box 18 pixels in from the right edge.
      return R.right - 18;
    case taRightJustify:
      break;
    case taCenter:
      return LayoutCaption().Left - 20;
  }
  return R.left + 2;
}

void TEwCustomCheck::Paint() {
  // PaintBackground must run first: it sets R, which LayoutCaption and BoxLeft read. The mark is
  // drawn last so that it lies over the box.
  TCustomControl::Paint();
  PaintBackground();
  if (VTransparent) PaintParentImage(this, Canvas());
  if (VShowFocused && Focused()) {
    TCaptionLayout layout = LayoutCaption();
    // However many "&" the caption holds, the rectangle narrows by one: the prefix that DrawText
    // hides.
    int ampersand = Caption().find(L'&') != std::wstring::npos ? Canvas().TextWidth(L"&") : 0;
    RECT focus{layout.Left, layout.Top, layout.Left + layout.Size.cx - ampersand + 3, layout.Top + layout.Size.cy};
    ::InflateRect(&focus, 1, 1);
    Canvas().DrawFocusRect(focus);
  }
  PaintCaption();
  PaintBoxPicture();
  if (VChecked) PaintMarkPicture();
}

void TEwCustomCheck::PaintBackground() {
  // R is refreshed from the client area at every paint.
  R = ClientRect();
  TCanvas& canvas = Canvas();
  canvas.Brush().SetColor(VColor);
  canvas.Brush().SetStyle(bsSolid);
  switch (VMargine) {
    case bmNone:
      break;
    case bmLowered:
      canvas.Frame3D(R, clBtnShadow, clBtnHighlight, 1);
      break;
    case bmRaised:
      canvas.Frame3D(R, clBtnHighlight, clBtnShadow, 1);
      break;
  }
  canvas.FillRect(R);
}

// Moves the viewport origin back by the control's position, so the parent paints its own area at
// its origin: a control at (10, 20) gets an origin of (-10, -20). Drawing is clipped to the
// parent's client area, and SavedDC puts the DC back on return.
void TEwCustomCheck::PaintParentImage(TControl* Control, TCanvas& Canvas) {
  TWinControl* parent = Control->Parent();
  if (!parent) return;
  HDC dc = Canvas.Handle();
  SavedDC saved(dc);
  POINT origin{0, 0};
  ::GetViewportOrgEx(dc, &origin);
  ::SetViewportOrgEx(dc, origin.x - Control->Left(), origin.y - Control->Top(), nullptr);
  ::IntersectClipRect(dc, 0, 0, parent->ClientWidth(), parent->ClientHeight());
  parent->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
  parent->Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
}

void TEwCustomCheck::PaintCaption() {
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  if (VHot && Index == 1) canvas.Font().SetColor(VHotColor);
  canvas.Brush().SetStyle(bsClear);
  TCaptionLayout layout = LayoutCaption();
  // Stored for PaintDisabledCaption, which draws inside the same rectangle.
  CaptRect = {layout.Left, layout.Top, layout.Left + layout.Size.cx, layout.Top + layout.Size.cy};
  // A disabled caption is drawn three times: once in the font colour, once in the hot colour
  // offset by one pixel, and finally, by the DrawText below, in clBtnShadow, which
  // PaintDisabledCaption leaves set.
  if (!Enabled()) PaintDisabledCaption();
  RECT rect = CaptRect;
  canvas.DrawText(Caption(), rect, static_cast<UINT>(BiDiFlags));
}

void TEwCustomCheck::PaintDisabledCaption() {
  TCanvas& canvas = Canvas();
  canvas.Font().Assign(Font());
  canvas.Brush().SetStyle(bsClear);
  std::wstring caption = Caption();
  RECT rect = CaptRect;
  canvas.DrawText(caption, rect, static_cast<UINT>(BiDiFlags));
  canvas.Font().SetColor(VHotColor);
  rect = CaptRect;
  ::OffsetRect(&rect, 1, 1);
  canvas.DrawText(caption, rect, static_cast<UINT>(BiDiFlags));
  canvas.Font().SetColor(clBtnShadow);
}

void TEwCustomCheck::CopyPicture(const wchar_t* Name) {
  // The bitmap is loaded from the executable's resources at every paint. Its bottom-left pixel
  // becomes the colour BrushCopy leaves transparent, and the picture is centred vertically at
  // BoxLeft.
  VBitmap.SetHandle(::LoadBitmapW(::GetModuleHandleW(nullptr), Name));
  // A picture missing from the resources is not drawn.
  if (VBitmap.Empty()) return;
  int width = VBitmap.Width();
  int height = VBitmap.Height();
  VTransColor = VBitmap.Pixel(0, height - 1);
  int top = R.top + (R.bottom - R.top - height) / 2;
  int left = BoxLeft();
  RECT dest{left, top, left + width, top + height};
  Canvas().BrushCopy(dest, VBitmap, RECT{0, 0, width, height}, VTransColor);
}

void TEwCustomCheck::PaintBoxPicture() { CopyPicture(BoxPictureName(VFlat, VRound, Enabled())); }

void TEwCustomCheck::PaintMarkPicture() {
  // A disabled box shows no mark: its empty box again.
  CopyPicture(Enabled() ? MarkPictureName(VGlyph) : BoxPictureName(VFlat, VRound, false));
}

}  // namespace zarvo::controls
