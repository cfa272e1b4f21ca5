// The Windows tests' side of Microsoft Active Accessibility: reading an accessible object as a
// screen reader does, and recording the WinEvents the program raises.
#pragma once

#include <windows.h>
#include <oleacc.h>

#include <string>
#include <vector>

#include "platform/Handles.h"

namespace zarvo::testing {

VARIANT ChildId(long id);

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

// The text of a BSTR the caller owns, freed.
std::wstring TakeText(BSTR text);

TElement ReadElement(IAccessible* object, long child = CHILDID_SELF);

// The object of child `child`, or an empty pointer for a simple element.
platform::ComPtr<IAccessible> ChildObject(IAccessible* object, long child);

// The object's identity for comparisons: its IUnknown.
IUnknown* Identity(IUnknown* object);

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
  TWinEventRecorder();
  ~TWinEventRecorder();
  TWinEventRecorder(const TWinEventRecorder&) = delete;
  TWinEventRecorder& operator=(const TWinEventRecorder&) = delete;

  bool Hooked() const { return FHook != nullptr; }
  std::vector<TWinEvent> Events;
  bool Saw(const TWinEvent& event) const;
  int Count(DWORD event) const;

private:
  static TWinEventRecorder*& Current();
  static void CALLBACK Hook(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD, DWORD);
  HWINEVENTHOOK FHook = nullptr;
};

}  // namespace zarvo::testing
