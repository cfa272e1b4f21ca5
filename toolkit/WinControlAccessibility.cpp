// TWinControl's side of Microsoft Active Accessibility: the window's object (WM_GETOBJECT), the
// name annotated for a system control, events and the default actions a screen reader asked for.
#include "toolkit/WinControl.h"

#include <oleacc.h>

#include "toolkit/Accessibility.h"
#include "toolkit/Application.h"

namespace zarvo::toolkit {

platform::ComPtr<IAccessible> TWinControl::AccessibleObject() {
  if (!FAccessible) FAccessible = MakeAccessibleObject(*this);
  FAccessible->AddRef();
  return platform::ComPtr<IAccessible>(FAccessible.get());
}

void TWinControl::SetAccessibleName(std::wstring_view value) {
  if (value == FAccessibleName) return;
  FAccessibleName = value;
  if (!FHandle) return;
  if (FAccessibleName.empty())
    ClearAccessibleAnnotation();
  else
    AnnotateAccessibleName();
  NotifyAccessibleEvent(EVENT_OBJECT_NAMECHANGE);
}

void TWinControl::AnnotateAccessibleName() {
  if (!FHandle || !FSubclassed || FAccessibleName.empty()) return;
  Application().AnnotateAccessibleName(FHandle.get(), FAccessibleName);
  FAnnotated = true;
}

void TWinControl::ClearAccessibleAnnotation() {
  // The annotation service keeps what it was given for a window until it is cleared.
  if (!FAnnotated || !FHandle) return;
  FAnnotated = false;
  Application().AnnotateAccessibleName(FHandle.get(), L"");
}

void TWinControl::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TControl::GetAccessibleInfo(Info);
  if (!FAccessibleName.empty()) Info.Name = FAccessibleName;
  if (!FTabStop) return;
  if (CanFocus()) Info.State |= STATE_SYSTEM_FOCUSABLE;
  if (Focused()) Info.State |= STATE_SYSTEM_FOCUSED;
}

void TWinControl::GetObject(TMessage& Message) {
  // The object id travels as a 32-bit value, sign-extended or not.
  const auto objectId = static_cast<LONG>(static_cast<DWORD>(Message.LParam));
  if (OwnsAccessibleObject() && objectId == OBJID_CLIENT) {
    platform::ComPtr<IAccessible> object = AccessibleObject();
    LRESULT result = Application().LresultFromObject(IID_IAccessible, Message.WParam, object.get());
    // An object that cannot be handed out leaves the system's own to answer.
    if (result >= 0) {
      Message.Result = result;
      return;
    }
  }
  DefaultHandler(Message);
}

void TWinControl::NotifyAccessibleEvent(DWORD Event) {
  if (FHandle) ::NotifyWinEvent(Event, FHandle.get(), OBJID_CLIENT, CHILDID_SELF);
}

void TWinControl::RunAccessibleActions() {
  TWeakRef self(this);
  TControl::RunQueuedAccessibleAction();
  if (!self) return;
  // A windowed child's actions come through its own window.
  VisitChildren([](TControl& child) {
    child.RunQueuedAccessibleAction();
    return false;
  });
}

}  // namespace zarvo::toolkit
