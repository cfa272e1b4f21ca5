// TWinControl's children: joining and leaving, hit testing, visiting them in child order, the
// mouse routed to windowless children, hover tracking and the capture.
#include "toolkit/WinControl.h"

#include <algorithm>
#include <utility>

#include "toolkit/Form.h"

namespace zarvo::toolkit {

namespace {

// Maps a TCursor to the system cursor id that LoadCursorW takes; any value not listed falls back
// to the arrow.
const wchar_t* CursorResource(TCursor cursor) {
  switch (cursor) {
    case crIBeam:
      return IDC_IBEAM;
    case crHourGlass:
      return IDC_WAIT;
    case crHandPoint:
      return IDC_HAND;
    default:
      return IDC_ARROW;
  }
}

}  // namespace

// The newest child goes last, so ControlAtPos, which searches from the back, finds it as the
// topmost, and VisitChildren reaches it last. Only a docked child makes the others move.
void TWinControl::InsertControl(TControl* control) {
  FControls.push_back(control);
  control->InsertedIntoParent();
  if (control->Align() != alNone) Realign();
}

// The child joins the end of the parent's tab list. A tab order asked for before it had a parent
// is applied now, and only once, because FWantedTabOrder is reset to -1. The window is created
// here only if the parent already has one.
void TWinControl::InsertedIntoParent() {
  auto& tabList = Parent()->FTabList;
  tabList.push_back(this);
  if (FWantedTabOrder >= 0) SetTabOrder(std::exchange(FWantedTabOrder, -1));
  if (ParentFont()) TakeParentFont();
  if (ParentColor()) TakeParentColor();
  if (Parent()->HandleAllocated()) HandleNeeded();
}

void TWinControl::RemoveControl(TControl* control) {
  // The leave and exit handlers that run here may destroy the control or this one; a destroyed
  // control has left through its own destructor.
  TWeakRef self(this);
  TWeakRef removed(control);
  // Cleared before LeaveMouse runs, so a handler that reenters this parent sees no hover child and
  // cannot send it a second leave.
  if (FHoverControl == control) FHoverControl = nullptr;
  // Out of its parent the control is no longer under the pointer: it has to hear so now, or it
  // stays hot, keeps its hint armed and takes the pointer's return for no new entry.
  control->LeaveMouse();
  if (!self || !removed) return;
  // A capture taken for the removed child is dropped. The window's capture is released only while
  // the window still holds it.
  if (FCaptureControl == control) {
    FCaptureControl = nullptr;
    if (FHandle && ::GetCapture() == FHandle.get()) ::ReleaseCapture();
  }
  // Invalidated while it is still in FControls and still has this parent.
  control->Invalidate();
  control->RemovingFromParent();
  if (!self || !removed) return;
  std::erase(FControls, control);
  if (control->Align() != alNone) Realign();
}

// If the form's active control is this control or one of its descendants, the form is told that
// focus is gone before the window is destroyed.
void TWinControl::RemovingFromParent() {
  TForm* form = Parent()->ParentForm();
  if (form && form->ActiveControl() && ContainsControl(form->ActiveControl())) form->FocusChanged(nullptr);
  std::erase(Parent()->FTabList, this);
  DestroyWnd();
}

// Walks up the parent chain, so the control itself counts as contained.
bool TWinControl::ContainsControl(const TControl* control) const {
  for (const TControl* up = control; up; up = up->Parent()) {
    if (up == this) return true;
  }
  return false;
}

// Searches from the last child inserted, so the topmost child wins where children overlap.
TControl* TWinControl::ControlAtPos(POINT point, bool allowDisabled) const {
  for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
    if ((*it)->HitTestInParent(point, allowDisabled)) return *it;
  }
  return nullptr;
}

// Weak references to the children present at the start are taken first. A child added during the
// walk is not visited, and one destroyed or moved to another parent is skipped.
bool TWinControl::VisitChildren(const std::function<bool(TControl&)>& visit) {
  TWeakRef self(this);
  std::vector<TWeakRef<TControl>> children;
  children.reserve(FControls.size());
  for (TControl* child : FControls) children.emplace_back(child);
  for (const TWeakRef<TControl>& reference : children) {
    if (!self) return false;
    TControl* child = reference.Get();
    if (!child || child->Parent() != this) continue;
    if (visit(*child)) break;
  }
  return static_cast<bool>(self);
}

// Returns the first non-zero result, or 0 when no child answered or there are no children.
LRESULT TWinControl::Broadcast(UINT Msg, WPARAM WParam, LPARAM LParam) {
  LRESULT result = 0;
  VisitChildren([&](TControl& child) {
    result = child.Perform(Msg, WParam, LParam);
    return result != 0;
  });
  return result;
}

// While FCaptureControl is set, RouteMouse sends every mouse message to it, not to the child under
// the pointer. Releasing for a control that does not hold the capture does nothing.
void TWinControl::CaptureMouseFor(TControl* control, bool capture) {
  if (!FHandle) return;
  if (capture) {
    FCaptureControl = control;
    ::SetCapture(FHandle.get());
  } else if (FCaptureControl == control) {
    FCaptureControl = nullptr;
    if (::GetCapture() == FHandle.get()) ::ReleaseCapture();
  }
}

// The window's own capture; FCaptureControl is left as it is.
void TWinControl::MouseCapture(bool capture) {
  if (!FHandle) return;
  if (capture)
    ::SetCapture(FHandle.get());
  else if (::GetCapture() == FHandle.get())
    ::ReleaseCapture();
}

// FTrackingMouse is set only when TrackMouseEvent succeeds, so a failed request is made again on
// the next move.
void TWinControl::TrackMouse() {
  if (FTrackingMouse || !FHandle) return;
  TRACKMOUSEEVENT track{};
  track.cbSize = sizeof(track);
  track.dwFlags = TME_LEAVE;
  track.hwndTrack = FHandle.get();
  FTrackingMouse = ::TrackMouseEvent(&track) != FALSE;
}

// The hover child is told first, then each child in turn, then this control, and each step runs
// only while this control stands.
void TWinControl::LeaveMouse() {
  TWeakRef self(this);
  if (TControl* hover = std::exchange(FHoverControl, nullptr)) hover->NotifyMouseLeave();
  if (!self) return;
  bool stands = VisitChildren([](TControl& child) {
    child.LeaveMouse();
    return false;
  });
  if (stands) NotifyMouseLeave();
}

// Disabled children take part in hover. FHoverControl is set before the handlers run, and the
// entered child is told only if a leave handler did not change it.
void TWinControl::UpdateHover(POINT point) {
  TControl* now = ControlAtPos(point, true);
  if (now == FHoverControl) return;
  TControl* old = FHoverControl;
  FHoverControl = now;
  // The leave handler may destroy this control or the one the pointer came to.
  TWeakRef self(this);
  TWeakRef entered(now);
  if (old) old->NotifyMouseLeave();
  if (self && entered && FHoverControl == now) now->NotifyMouseEnter();
}

// A captured child takes the message wherever the pointer is. The point is moved into the target's
// coordinates: for example (50,30) over a child at Left 40, Top 10 arrives as (10,20). With no
// target, the message is this control's own.
void TWinControl::RouteMouse(TMessage& Message) {
  POINT point = PointFromLParam(Message.LParam);
  if (Message.Msg == WM_MOUSEMOVE) {
    TrackMouse();
    TWeakRef self(this);
    NotifyMouseEnter();
    if (!self) return;
    UpdateHover(point);
    if (!self) return;
  }
  TControl* target = FCaptureControl ? FCaptureControl : ControlAtPos(point, false);
  if (!target) {
    TControl::WndProc(Message);
    return;
  }
  POINT inTarget{point.x - target->Left(), point.y - target->Top()};
  Message.Result = target->Perform(Message.Msg, Message.WParam, LParamFromPoint(inTarget));
}

// The cursor of the child under the pointer wins unless it is crDefault. The result is false when
// both are crDefault, and then no cursor is set.
bool TWinControl::SetCursorForPoint() {
  POINT point;
  ::GetCursorPos(&point);
  ::ScreenToClient(FHandle.get(), &point);
  TControl* control = ControlAtPos(point, true);
  TCursor cursor = control && control->Cursor() != crDefault ? control->Cursor() : Cursor();
  if (cursor == crDefault) return false;
  ::SetCursor(::LoadCursorW(nullptr, CursorResource(cursor)));
  return true;
}

}  // namespace zarvo::toolkit
