// TWinControl's keyboard side: the order of windowed children, focus, and the routing of Tab,
// Enter, Escape and accelerators as dialog keys.
#include "toolkit/WinControl.h"

#include <algorithm>

#include "toolkit/Form.h"

namespace zarvo::toolkit {

// With no parent this returns the value stored by SetTabOrder; with a parent it is the position of
// this control in the parent's FTabList, or -1 when the control is not in that list.
int TWinControl::TabOrder() const {
  if (!Parent()) return FWantedTabOrder;
  const auto& list = Parent()->FTabList;
  auto found = std::find(list.begin(), list.end(), this);
  return found == list.end() ? -1 : static_cast<int>(found - list.begin());
}

// The control is removed from the parent's list before the new position is clamped against the
// shorter list. With three others left, a value of 10 inserts at position 3 (the end) and -2
// inserts at 0. Without a parent the value is only stored.
void TWinControl::SetTabOrder(int value) {
  if (!Parent()) {
    FWantedTabOrder = value;
    return;
  }
  auto& list = Parent()->FTabList;
  std::erase(list, this);
  int position = std::clamp(value, 0, static_cast<int>(list.size()));
  list.insert(list.begin() + position, this);
}

void TWinControl::SetTabStop(bool value) {
  // Returning on an unchanged value avoids a needless style rewrite.
  if (value == FTabStop) return;
  FTabStop = value;
  // Without a window only the field changes. With one, the WS_TABSTOP style bit is set or cleared
  // to match.
  if (FHandle) {
    LONG_PTR style = ::GetWindowLongPtrW(FHandle.get(), GWL_STYLE);
    style = value ? (style | WS_TABSTOP) : (style & ~static_cast<LONG_PTR>(WS_TABSTOP));
    ::SetWindowLongPtrW(FHandle.get(), GWL_STYLE, style);
  }
}

// The walk is depth-first pre-order: each child is followed by all of its own descendants before
// its next sibling. Entries are appended and the list is never cleared, so callers pass an empty
// vector.
void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const {
  for (TWinControl* child : FTabList) {
    list.push_back(child);
    child->GetTabOrderList(list);
  }
}

// This control and every ancestor must be visible and enabled. One hidden or disabled container
// blocks focus for all controls inside it.
bool TWinControl::CanFocus() const {
  for (const TControl* control = this; control; control = control->Parent()) {
    if (!control->Visible() || !control->Enabled()) return false;
  }
  return true;
}

bool TWinControl::Focused() const { return FHandle && ::GetFocus() == FHandle.get(); }

void TWinControl::SetFocus() {
  // Inside a form other than itself, focus goes through the form's SetActiveControl rather than
  // straight to the window.
  if (TForm* form = ParentForm(); form && form != this) {
    form->SetActiveControl(this);
    return;
  }
  ::SetFocus(Handle());
}

// The search wraps around the flattened tab list and never picks current. With four entries and
// current at index 1 going forward, it tries 2, 3, 0 and then 1, which is skipped. When current is
// not in the list, forward starts from -1 so index 0 is tried first, and backward starts from
// count so the last entry is tried first. It returns false when no candidate can focus or, under
// checkTabStop, has TabStop set.
bool TWinControl::SelectNext(TWinControl* current, bool forward, bool checkTabStop) {
  std::vector<TWinControl*> list;
  GetTabOrderList(list);
  if (list.empty()) return false;
  int count = static_cast<int>(list.size());
  auto found = std::find(list.begin(), list.end(), current);
  int position = found != list.end() ? static_cast<int>(found - list.begin()) : (forward ? -1 : count);
  for (int step = 1; step <= count; ++step) {
    int index = forward ? position + step : position - step;
    // The double modulo maps negative steps into range: with count 4, index -1 becomes ((-1 % 4) +
    // 4) % 4 = 3.
    index = ((index % count) + count) % count;
    TWinControl* candidate = list[static_cast<size_t>(index)];
    if (candidate == current) continue;
    if (!candidate->CanFocus() || (checkTabStop && !candidate->TabStop())) continue;
    candidate->SetFocus();
    return true;
  }
  return false;
}

// Only Tab, Enter and Escape are considered. The control may claim the key through
// TM_WANTSPECIALKEY, then its window through WM_GETDLGCODE; only after both decline does the form
// get it as TM_DIALOGKEY. Result becomes 1 only when the form handles it.
void TWinControl::KeyPreview(TMessage& Message) {
  Message.Result = 0;
  WORD key = static_cast<WORD>(Message.WParam);
  if (key != VK_TAB && key != VK_RETURN && key != VK_ESCAPE) return;
  // Both Perform and SendMessageW run handlers that may destroy this control, so the weak
  // reference is checked after each call before any member is touched again.
  TWeakRef self(this);
  if (Perform(TM_WANTSPECIALKEY, Message.WParam, Message.LParam) != 0 || !self) return;
  if (FHandle) {
    // WM_GETDLGCODE receives a pointer to the key message itself, so the window can decide per
    // key.
    MSG keyMessage{FHandle.get(), WM_KEYDOWN, Message.WParam, Message.LParam, 0, {0, 0}};
    LRESULT code = ::SendMessageW(FHandle.get(), WM_GETDLGCODE, Message.WParam, reinterpret_cast<LPARAM>(&keyMessage));
    if (!self || (code & DLGC_WANTALLKEYS)) return;
    // DLGC_WANTTAB keeps only Tab. Enter and Escape still go to the form.
    if (key == VK_TAB && (code & DLGC_WANTTAB)) return;
  }
  TForm* form = ParentForm();
  if (form && form->Perform(TM_DIALOGKEY, Message.WParam, Message.LParam) != 0) Message.Result = 1;
}

void TWinControl::DialogKey(TMessage& Message) {
  Message.Result = Broadcast(TM_DIALOGKEY, Message.WParam, Message.LParam);
}

void TWinControl::DialogChar(TMessage& Message) {
  Message.Result = Broadcast(TM_DIALOGCHAR, Message.WParam, Message.LParam);
}

void TWinControl::KeyDown(WORD& Key, TShiftState Shift) { CallEvent(OnKeyDown, this, Key, Shift); }

void TWinControl::DoEnter() { CallEvent(OnEnter, this); }

void TWinControl::DoExit() { CallEvent(OnExit, this); }

// A system control tells its parent of the focus change, whose handlers may destroy it.
void TWinControl::WMSetFocus(TMessage& Message) {
  // The form's FocusChanged runs before OnEnter, so the form already knows this control when the
  // handler runs. Both are skipped when the default handling destroyed the control.
  TWeakRef self(this);
  DefaultHandler(Message);
  if (!self) return;
  if (TForm* form = ParentForm(); form && form != this) form->FocusChanged(this);
  DoEnter();
}

void TWinControl::WMKillFocus(TMessage& Message) {
  // OnExit fires only when the control survived the default handling.
  TWeakRef self(this);
  DefaultHandler(Message);
  if (self) DoExit();
}

}  // namespace zarvo::toolkit
