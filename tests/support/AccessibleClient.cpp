// Reading accessible objects and recording WinEvents for the Windows tests.
#include "tests/support/AccessibleClient.h"

namespace zarvo::testing {

// Reads what a screen reader would read of one accessible element, follows a child to its own
// object, and records this process's WinEvents. ReadElement builds a VT_I4 child id with ChildId
// and drains each BSTR through TakeText, which frees it. ChildObject and Identity return COM
// pointers for walking the tree and comparing objects. TWinEventRecorder puts itself in a single
// static slot that the hook callback reads. A second recorder would take that slot over, and
// destroying either one empties it.
VARIANT ChildId(long id) {
  VARIANT variant;
  ::VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = id;
  return variant;
}

std::wstring TakeText(BSTR text) {
  std::wstring result = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
  ::SysFreeString(text);
  return result;
}

TElement ReadElement(IAccessible* object, long child) {
  TElement element;
  VARIANT id = ChildId(child);
  // Each text property is read through a member pointer. The string is taken even when the call
  // fails, so an unset property reads as empty, and only the name's status is kept.
  auto text = [&](HRESULT (STDMETHODCALLTYPE IAccessible::*read)(VARIANT, BSTR*), std::wstring& into) {
    BSTR value = nullptr;
    HRESULT status = (object->*read)(id, &value);
    into = TakeText(value);
    return status;
  };
  element.NameStatus = text(&IAccessible::get_accName, element.Name);
  text(&IAccessible::get_accValue, element.Value);
  text(&IAccessible::get_accDescription, element.Description);
  text(&IAccessible::get_accKeyboardShortcut, element.Shortcut);
  text(&IAccessible::get_accDefaultAction, element.DefaultAction);
  VARIANT result;
  ::VariantInit(&result);
  if (SUCCEEDED(object->get_accRole(id, &result)) && result.vt == VT_I4) element.Role = result.lVal;
  ::VariantClear(&result);
  if (SUCCEEDED(object->get_accState(id, &result)) && result.vt == VT_I4) element.State = result.lVal;
  ::VariantClear(&result);
  long left = 0, top = 0, width = 0, height = 0;
  // accLocation gives a width and height, not a corner. For example, 10, 20, 30, 40 becomes the
  // rectangle 10, 20, 40, 60.
  if (SUCCEEDED(object->accLocation(&left, &top, &width, &height, id)))
    element.Location = {left, top, left + width, top + height};
  return element;
}

platform::ComPtr<IAccessible> ChildObject(IAccessible* object, long child) {
  platform::ComPtr<IDispatch> dispatch;
  if (object->get_accChild(ChildId(child), dispatch.put()) != S_OK || !dispatch) return {};
  platform::ComPtr<IAccessible> accessible;
  dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(accessible.put()));
  return accessible;
}

IUnknown* Identity(IUnknown* object) {
  IUnknown* unknown = nullptr;
  object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
  // The reference is dropped at once, so the pointer serves only to compare identities while the
  // object is held elsewhere.
  if (unknown) unknown->Release();
  return unknown;
}

TWinEventRecorder::TWinEventRecorder() {
  Current() = this;
  // Out of context and limited to this process's id, events are posted to this thread and arrive
  // only as it pumps messages.
  FHook = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &Hook, ::GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
}

TWinEventRecorder::~TWinEventRecorder() {
  if (FHook) ::UnhookWinEvent(FHook);
  Current() = nullptr;
}

bool TWinEventRecorder::Saw(const TWinEvent& event) const {
  for (const TWinEvent& seen : Events)
    if (seen == event) return true;
  return false;
}

int TWinEventRecorder::Count(DWORD event) const {
  int count = 0;
  for (const TWinEvent& seen : Events) count += seen.Event == event;
  return count;
}

TWinEventRecorder*& TWinEventRecorder::Current() {
  static TWinEventRecorder* current = nullptr;
  return current;
}

// Events that arrive after the recorder's destruction find the slot empty and are dropped.
void CALLBACK TWinEventRecorder::Hook(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
  if (Current()) Current()->Events.push_back({event, window, object, child});
}

}  // namespace zarvo::testing
