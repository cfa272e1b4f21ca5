// The Windows tests' side of Microsoft Active Accessibility: reading an accessible object as a
// screen reader does, and recording the WinEvents the program raises.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "platform/Handles.h"

namespace zarvo::testing {

inline VARIANT ChildId(long id) {
  VARIANT variant;
  ::VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = id;
  return variant;
}

// What a client reads of one element (an object with CHILDID_SELF, or a simple element).
struct TElement {
  HRESULT NameStatus = E_FAIL;
  std::wstring Name;
  std::wstring Value;
  std::wstring Description;
  std::wstring Shortcut;
  std::wstring DefaultAction;
  long Role = -1;
  long State = -1;
  RECT Location{0, 0, 0, 0};
};

inline std::wstring TakeText(BSTR text) {
  std::wstring result = text ? std::wstring(text, ::SysStringLen(text)) : std::wstring();
  ::SysFreeString(text);
  return result;
}

inline TElement ReadElement(IAccessible* object, long child = CHILDID_SELF) {
  TElement element;
  VARIANT id = ChildId(child);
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
  if (SUCCEEDED(object->accLocation(&left, &top, &width, &height, id)))
    element.Location = {left, top, left + width, top + height};
  return element;
}

// The object of child `child`, or an empty pointer for a simple element.
inline platform::ComPtr<IAccessible> ChildObject(IAccessible* object, long child) {
  platform::ComPtr<IDispatch> dispatch;
  if (object->get_accChild(ChildId(child), dispatch.put()) != S_OK || !dispatch) return {};
  platform::ComPtr<IAccessible> accessible;
  dispatch->QueryInterface(IID_IAccessible, reinterpret_cast<void**>(accessible.put()));
  return accessible;
}

// The object's identity for comparisons: its IUnknown.
inline IUnknown* Identity(IUnknown* object) {
  IUnknown* unknown = nullptr;
  object->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&unknown));
  if (unknown) unknown->Release();
  return unknown;
}

struct TWinEvent {
  DWORD Event;
  HWND Window;
  LONG Object;
  LONG Child;
  bool operator==(const TWinEvent&) const = default;
};

// Records the WinEvents of this process while it lives. They arrive through the message queue:
// pump messages before reading Events.
class TWinEventRecorder {
public:
  TWinEventRecorder() {
    Current() = this;
    FHook = ::SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, &Hook, ::GetCurrentProcessId(), 0,
                              WINEVENT_OUTOFCONTEXT);
  }
  ~TWinEventRecorder() {
    if (FHook) ::UnhookWinEvent(FHook);
    Current() = nullptr;
  }
  TWinEventRecorder(const TWinEventRecorder&) = delete;
  TWinEventRecorder& operator=(const TWinEventRecorder&) = delete;

  bool Hooked() const { return FHook != nullptr; }
  std::vector<TWinEvent> Events;
  bool Saw(const TWinEvent& event) const {
    for (const TWinEvent& seen : Events)
      if (seen == event) return true;
    return false;
  }
  int Count(DWORD event) const {
    int count = 0;
    for (const TWinEvent& seen : Events) count += seen.Event == event;
    return count;
  }

private:
  static TWinEventRecorder*& Current() {
    static TWinEventRecorder* current = nullptr;
    return current;
  }
  static void CALLBACK Hook(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD) {
    if (Current()) Current()->Events.push_back({event, window, object, child});
  }
  HWINEVENTHOOK FHook = nullptr;
};

}  // namespace zarvo::testing
