// TControl: state, notifications, mouse handling and painting requests shared by windowed and
// windowless controls.
#include "toolkit/Control.h"

#include <oleacc.h>

#include <utility>

#include "base/Error.h"
#include "toolkit/Accelerator.h"
#include "toolkit/Application.h"
#include "toolkit/FlagScope.h"
#include "toolkit/Form.h"
#include "toolkit/WinControl.h"

namespace zarvo::toolkit {

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Every change to the font's attributes goes through FontAttributesChanged.
  FFont.OnChange = [this] { FontAttributesChanged(); };
}

TControl::~TControl() {
  BeginDestruction();
  FFont.OnChange = nullptr;
  // The control leaves the hint state and its parent while it is still a whole TControl.
  Application().ControlDestroyed(this);
  if (FParent) FParent->RemoveControl(this);
}

void TControl::SetParent(TWinControl* AParent) {
  if (AParent == FParent) return;
  // Walking up from AParent rejects this control and any of its descendants. For example, a panel
  // cannot be put into a button that the panel contains.
  for (const TControl* up = AParent; up; up = up->Parent()) {
    if (up == this) throw TError("a control cannot be its own parent");
  }
  // Leave and exit handlers run as the control leaves its parent; they may destroy either.
  TWeakRef self(this);
  TWeakRef target(AParent);
  if (FParent) {
    FParent->RemoveControl(this);
    if (!self) return;
    // Also when the old parent went during its leave handlers: it let go of its children then.
    FParent = nullptr;
    // An action asked of it there is not carried to wherever the control goes next.
    FAccessibleActionPending = false;
  }
  // A null target, or one destroyed during the handlers, leaves the control without a parent.
  if (!target) return;
  FParent = AParent;
  AParent->InsertControl(this);
}

void TControl::InsertedIntoParent() {
  // After insertion, inherited font and colour are taken from the new parent.
  if (FParentFont) TakeParentFont();
  if (FParentColor) TakeParentColor();
  Invalidate();
}

TForm* TControl::ParentForm() const {
  const TControl* outermost = this;
  while (outermost->FParent) outermost = outermost->FParent;
  return dynamic_cast<TForm*>(const_cast<TControl*>(outermost));
}

void TControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes become 0, and unchanged bounds do nothing. When the control is visible in a
  // parent with a window, both the old and new areas are invalidated, so the parent repaints both
  // where the control was and where it now is.
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  bool showing = FParent && FVisible && FParent->HandleAllocated();
  RECT old = BoundsRect();
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  if (showing) {
    RECT now = BoundsRect();
    ::InvalidateRect(FParent->Handle(), &old, TRUE);
    ::InvalidateRect(FParent->Handle(), &now, TRUE);
  }
  RequestAlign();
}

// Only stores the bounds: no invalidation and no realign, for a window that has already moved.
void TControl::UpdateBoundsFromWindow(int ALeft, int ATop, int AWidth, int AHeight) {
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
}

void TControl::RequestAlign() {
  // Only a control with an alignment makes its parent lay out again.
  if (FParent && FAlign != alNone) FParent->Realign();
}

// Here the client area is the whole control, starting at 0,0.
RECT TControl::ClientRect() const { return {0, 0, FWidth, FHeight}; }

int TControl::ClientWidth() const {
  RECT rect = ClientRect();
  return rect.right - rect.left;
}

int TControl::ClientHeight() const {
  RECT rect = ClientRect();
  return rect.bottom - rect.top;
}

void TControl::SetClientSize(int width, int height) { SetBounds(FLeft, FTop, width, height); }

POINT TControl::ClientToScreen(POINT point) const {
  // A control with its own window lets the system convert. A windowless control adds its offset
  // and asks its parent. For example, (5,5) in a control at (10,20) becomes (15,25) in the parent,
  // which then converts that further.
  if (HWND own = WindowHandle()) {
    ::ClientToScreen(own, &point);
    return point;
  }
  POINT inParent{point.x + FLeft, point.y + FTop};
  return FParent ? FParent->ClientToScreen(inParent) : inParent;
}

POINT TControl::ScreenToClient(POINT point) const {
  // The inverse: subtract the screen position of the client origin.
  POINT origin = ClientToScreen({0, 0});
  return {point.x - origin.x, point.y - origin.y};
}

void TControl::SetAlign(TAlign value) {
  if (value == FAlign) return;
  FAlign = value;
  if (FParent) FParent->Realign();
}

void TControl::SetVisible(bool value) {
  if (value == FVisible) return;
  FVisible = value;
  // Hiding moves the focus: an exit handler may destroy the control.
  TWeakRef self(this);
  // The control is notified before the realign and the accessible event. Each later step needs it
  // to still exist.
  Perform(TM_VISIBLECHANGED);
  if (!self) return;
  RequestAlign();
  // A change inside something hidden is nothing a user could notice.
  if (!FParent || FParent->Showing()) NotifyAccessibleEvent(value ? EVENT_OBJECT_SHOW : EVENT_OBJECT_HIDE);
}

bool TControl::Showing() const {
  // Showing only when this control and every ancestor are visible. Windows are not consulted.
  for (const TControl* control = this; control; control = control->FParent) {
    if (!control->FVisible) return false;
  }
  return true;
}

void TControl::SetEnabled(bool value) {
  if (value == FEnabled) return;
  FEnabled = value;
  TWeakRef self(this);
  Perform(TM_ENABLEDCHANGED);
  if (self && OwnsAccessibleObject()) NotifyAccessibleEvent(EVENT_OBJECT_STATECHANGE);
}

void TControl::SetCaption(std::wstring_view value) {
  if (value == Caption()) return;
  FCaption = value;
  TWeakRef self(this);
  Perform(TM_TEXTCHANGED);
  // A system control's text is its value or name by its own rules, and the system says so.
  if (self && OwnsAccessibleObject()) NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void TControl::FontAttributesChanged() {
  // A font change made by the control's own code ends inheritance. A copy made in TakeParentFont,
  // with the flag set, keeps it.
  if (!FTakingParentFont) FParentFont = false;
  Perform(TM_FONTCHANGED);
}

void TControl::SetParentFont(bool value) {
  if (value == FParentFont) return;
  FParentFont = value;
  if (value) TakeParentFont();
}

void TControl::TakeParentFont() {
  if (!FParent) return;
  FlagScope taking(FTakingParentFont);
  FFont.Assign(FParent->Font());
}

void TControl::SetColor(TColor value) {
  // Setting a colour always ends inheritance, even when it is the same colour.
  FParentColor = false;
  if (value == FColor) return;
  FColor = value;
  Perform(TM_COLORCHANGED);
}

void TControl::SetParentColor(bool value) {
  if (value == FParentColor) return;
  FParentColor = value;
  if (value) TakeParentColor();
}

void TControl::TakeParentColor() {
  // TM_COLORCHANGED is sent only when the inherited colour differs.
  if (!FParent || FParent->Color() == FColor) return;
  FColor = FParent->Color();
  Perform(TM_COLORCHANGED);
}

void TControl::SetCursor(TCursor value) { FCursor = value; }

bool TControl::ShowHint() const {
  // While ParentShowHint is set, the answer comes from up the parent chain.
  if (FParentShowHint && FParent) return FParent->ShowHint();
  return FShowHint;
}

void TControl::SetShowHint(bool value) {
  FShowHint = value;
  FParentShowHint = false;
}

LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  // The message goes straight through WndProc with no window involved. Result starts at 0, so an
  // unhandled message answers 0.
  TMessage message{Msg, WParam, LParam, 0};
  WndProc(message);
  return message.Result;
}

void TControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MBUTTONDOWN:
    case WM_MBUTTONUP:
    case WM_MBUTTONDBLCLK:
      // DefaultHandler runs only if the mouse handling left the control alive.
      if (HandleMouseMessage(Message)) DefaultHandler(Message);
      return;
    case WM_LBUTTONDBLCLK:
      WMLButtonDblClk(Message);
      return;
    case TM_MOUSEENTER:
      MouseEnter(Message);
      return;
    case TM_MOUSELEAVE:
      MouseLeave(Message);
      return;
    case TM_ENABLEDCHANGED:
      EnabledChanged(Message);
      return;
    case TM_VISIBLECHANGED:
      VisibleChanged(Message);
      return;
    case TM_FONTCHANGED:
      FontChanged(Message);
      return;
    case TM_TEXTCHANGED:
      TextChanged(Message);
      return;
    case TM_COLORCHANGED:
      ColorChanged(Message);
      return;
    case TM_PARENTCOLORCHANGED:
      ParentColorChanged(Message);
      return;
    case TM_PARENTFONTCHANGED:
      ParentFontChanged(Message);
      return;
    case TM_DIALOGKEY:
      DialogKey(Message);
      return;
    case TM_DIALOGCHAR:
      DialogChar(Message);
      return;
    case TM_WANTSPECIALKEY:
      WantSpecialKey(Message);
      return;
    default:
      DefaultHandler(Message);
  }
}

void TControl::DefaultHandler(TMessage& Message) { Message.Result = 0; }

bool TControl::HandleMouseMessage(TMessage& Message) {
  // Every step below may run handlers that destroy the control: after each one only a control
  // that is still there goes on.
  TWeakRef self(this);
  POINT point = PointFromLParam(Message.LParam);
  TShiftState shift = ShiftStateFromMouse(Message.WParam);
  switch (Message.Msg) {
    case WM_MOUSEMOVE:
      MouseMove(shift, point.x, point.y);
      break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // A double click is a second press of its own and arms no click for its release; a
      // control that does not take double clicks gets it as a plain press.
      const bool asDouble = Message.Msg == WM_LBUTTONDBLCLK && (FControlStyle & csDoubleClicks);
      if (asDouble) shift |= ssDouble;
      // Taking the capture tells the window that had it.
      if (FControlStyle & csCaptureMouse) MouseCapture(true);
      if (!self) return false;
      // A single press arms FClicked; only a release with it set can become a click.
      if (!asDouble && (FControlStyle & csClickEvents)) FClicked = true;
      MouseDown(mbLeft, shift, point.x, point.y);
      break;
    }
    case WM_LBUTTONUP: {
      // The capture's release reaches the window's handlers (WM_CAPTURECHANGED).
      if (FControlStyle & csCaptureMouse) MouseCapture(false);
      if (!self) return false;
      bool clicked = FClicked;
      FClicked = false;
      RECT client{0, 0, FWidth, FHeight};
      // A click needs the release inside the control. On a 50×20 control, a release at (60,5)
      // gives MouseUp but no Click.
      if (clicked && ::PtInRect(&client, point)) {
        Click();
        if (!self) return false;
      }
      MouseUp(mbLeft, shift, point.x, point.y);
      break;
    }
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
      MouseDown(mbRight, Message.Msg == WM_RBUTTONDBLCLK ? shift | ssDouble : shift, point.x, point.y);
      break;
    case WM_RBUTTONUP:
      MouseUp(mbRight, shift, point.x, point.y);
      break;
    case WM_MBUTTONDOWN:
    case WM_MBUTTONDBLCLK:
      MouseDown(mbMiddle, Message.Msg == WM_MBUTTONDBLCLK ? shift | ssDouble : shift, point.x, point.y);
      break;
    case WM_MBUTTONUP:
      MouseUp(mbMiddle, shift, point.x, point.y);
      break;
  }
  // Tells the caller whether the control survived its handlers.
  return static_cast<bool>(self);
}

void TControl::MouseCapture(bool capture) {
  if (FParent) FParent->CaptureMouseFor(this, capture);
}

void TControl::WMLButtonDblClk(TMessage& Message) {
  if (HandleMouseMessage(Message)) DefaultHandler(Message);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, int X, int Y) {
  CallEvent(OnMouseDown, this, Button, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, int X, int Y) {
  CallEvent(OnMouseUp, this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, int X, int Y) { CallEvent(OnMouseMove, this, Shift, X, Y); }

void TControl::Click() { CallEvent(OnClick, this); }

// ---- accessibility

void TControl::GetAccessibleInfo(TAccessibleInfo& Info) const {
  // The name is the caption without its accelerator mark, or the hint when there is no caption.
  // The hint is also given as the description only when it differs from the name. The control is
  // unavailable if it or any ancestor is disabled.
  Info.Role = ROLE_SYSTEM_CLIENT;
  const std::wstring caption = Caption();
  Info.Name = caption.empty() ? FHint : WithoutAccelerator(caption);
  if (!caption.empty() && FHint != Info.Name) Info.Description = FHint;
  if (!Showing()) Info.State |= STATE_SYSTEM_INVISIBLE;
  for (const TControl* control = this; control; control = control->FParent) {
    if (!control->FEnabled) {
      Info.State |= STATE_SYSTEM_UNAVAILABLE;
      break;
    }
  }
  if (FMouseInControl) Info.State |= STATE_SYSTEM_HOTTRACKED;
}

void TControl::DoAccessibleAction() {
  // A disabled control ignores the action.
  if (FEnabled) Click();
}

bool TControl::QueueAccessibleAction() {
  // Posts TM_ACCESSIBLEACTION to the host window, so the action runs later from the message loop
  // rather than inside the accessibility client's call. With no host, or a failed post, it returns
  // false and sets no pending flag.
  HWND host = HostWindow();
  if (!host) return false;
  if (!::PostMessageW(host, TM_ACCESSIBLEACTION, 0, 0)) return false;
  FAccessibleActionPending = true;
  return true;
}

void TControl::RunQueuedAccessibleAction() {
  // std::exchange clears the flag before acting, so a second queued message, or one whose flag
  // SetParent cleared, does nothing.
  if (std::exchange(FAccessibleActionPending, false)) DoAccessibleAction();
}

void TControl::NotifyAccessibleEvent(DWORD Event) {
  // The event names the host window's client object, with this control's child id.
  if (HWND host = HostWindow()) ::NotifyWinEvent(Event, host, OBJID_CLIENT, AccessibleChildId());
}

long TControl::AccessibleChildId() const {
  // The child id is the 1-based position among the parent's controls, so the third control is id
  // 3. Returns 0 without a parent or when not found.
  if (!FParent) return 0;
  for (int i = 0; i < FParent->ControlCount(); ++i) {
    if (FParent->Controls(i) == this) return i + 1;
  }
  return 0;
}

HWND TControl::HostWindow() const { return FParent ? FParent->WindowHandle() : nullptr; }

void TControl::NotifyMouseEnter() {
  // The flag turns repeated enters into no-ops until a leave, and likewise repeated leaves until
  // an enter.
  if (FMouseInControl) return;
  FMouseInControl = true;
  TWeakRef self(this);
  Perform(TM_MOUSEENTER);
  // A hint armed for a control that its enter handler destroyed would outlive it.
  if (self) Application().HintMouseEnter(this);
}

void TControl::NotifyMouseLeave() {
  if (!FMouseInControl) return;
  FMouseInControl = false;
  TWeakRef self(this);
  Perform(TM_MOUSELEAVE);
  if (self) Application().HintMouseLeave(this);
}

void TControl::MouseEnter(TMessage&) {}
void TControl::MouseLeave(TMessage&) {}
void TControl::EnabledChanged(TMessage&) { Invalidate(); }

void TControl::VisibleChanged(TMessage&) {
  if (FParent && FParent->HandleAllocated()) {
    RECT area = BoundsRect();
    ::InvalidateRect(FParent->Handle(), &area, TRUE);
  }
}

void TControl::FontChanged(TMessage&) { Invalidate(); }
void TControl::TextChanged(TMessage&) { Invalidate(); }
void TControl::ColorChanged(TMessage&) { Invalidate(); }

void TControl::ParentColorChanged(TMessage&) {
  if (FParentColor) TakeParentColor();
}

void TControl::ParentFontChanged(TMessage&) {
  if (FParentFont) TakeParentFont();
}

void TControl::DialogKey(TMessage&) {}
void TControl::DialogChar(TMessage&) {}
void TControl::WantSpecialKey(TMessage&) {}

void TControl::Repaint() {
  // Marks the control's area invalid and paints the parent at once. Invalidate only marks it. A
  // csOpaque control's area is not erased first.
  if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
  RECT area = BoundsRect();
  HWND parent = FParent->Handle();
  ::InvalidateRect(parent, &area, (FControlStyle & csOpaque) ? FALSE : TRUE);
  ::UpdateWindow(parent);
}

void TControl::Invalidate() {
  if (!FVisible || !FParent || !FParent->HandleAllocated()) return;
  RECT area = BoundsRect();
  ::InvalidateRect(FParent->Handle(), &area, (FControlStyle & csOpaque) ? FALSE : TRUE);
}

bool TControl::HitTestInParent(POINT point, bool allowDisabled) const {
  // An invisible control never hits. A disabled one hits only with allowDisabled.
  if (!FVisible || (!allowDisabled && !FEnabled)) return false;
  RECT area = BoundsRect();
  return ::PtInRect(&area, point) != FALSE;
}

void TControl::PaintInParent(HDC dc) {
  // Paints a windowless control into its parent's DC. It is skipped when its area lies outside the
  // clip region. The origin moves to the control's top-left and clipping limits drawing to its
  // size, so it paints in its own coordinates. SavedDC restores the DC afterwards, and the DC
  // travels as WM_PAINT's WParam.
  if (!FVisible) return;
  RECT area = BoundsRect();
  if (!::RectVisible(dc, &area)) return;
  SavedDC saved(dc);
  POINT origin;
  ::GetViewportOrgEx(dc, &origin);
  ::SetViewportOrgEx(dc, origin.x + area.left, origin.y + area.top, nullptr);
  ::IntersectClipRect(dc, 0, 0, FWidth, FHeight);
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
}

void TControl::PaintTo(HDC dc, int x, int y) {
  // The same, drawn at any offset (x, y) with no visibility checks.
  SavedDC saved(dc);
  POINT origin;
  ::GetViewportOrgEx(dc, &origin);
  ::SetViewportOrgEx(dc, origin.x + x, origin.y + y, nullptr);
  ::IntersectClipRect(dc, 0, 0, FWidth, FHeight);
  Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
}

}  // namespace zarvo::toolkit
