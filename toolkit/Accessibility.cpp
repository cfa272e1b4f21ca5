// The accessible object of a toolkit window. Calls come from screen readers through COM on the
// window's thread; none lets an exception out, and none touches a control that is going.
#include "toolkit/Accessibility.h"

#include <atomic>
#include <new>
#include <string>

#include "platform/SystemLibrary.h"
#include "toolkit/WinControl.h"

namespace zarvo::toolkit {

namespace oleacc {

namespace {

// A function-local static, so the load happens once, on first use; when it fails the handle is
// null and every entry below is missing.
HMODULE Library() {
  // Kept loaded for good: objects it made may be alive anywhere.
  static HMODULE library = platform::LoadSystemLibrary(L"oleacc.dll");
  return library;
}

// Looks up an export by name and casts it through void* to the given pointer type; nullptr when
// the library or the export is absent.
template <class Function>
Function Entry(const char* name) {
  HMODULE library = Library();
  if (!library) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// The thread's last error as an HRESULT, or E_NOTIMPL when it is zero.
HRESULT Missing() {
  DWORD error = ::GetLastError();
  return error ? HRESULT_FROM_WIN32(error) : E_NOTIMPL;
}

}  // namespace

LRESULT LresultFromObject(REFIID riid, WPARAM wParam, IUnknown* object) {
  using Function = LRESULT(WINAPI*)(REFIID, WPARAM, LPUNKNOWN);
  // Resolved once, on the first call; every later call reuses the pointer, or keeps returning
  // Missing if it was null.
  static const auto function = Entry<Function>("LresultFromObject");
  return function ? function(riid, wParam, object) : static_cast<LRESULT>(Missing());
}

HRESULT CreateStdAccessibleObject(HWND window, LONG objectId, REFIID riid, void** object) {
  using Function = HRESULT(WINAPI*)(HWND, LONG, REFIID, void**);
  static const auto function = Entry<Function>("CreateStdAccessibleObject");
  *object = nullptr;
  // The out pointer is already nulled, so a missing entry leaves the caller no object.
  return function ? function(window, objectId, riid, object) : Missing();
}

HRESULT AccessibleObjectFromWindow(HWND window, DWORD objectId, REFIID riid, void** object) {
  using Function = HRESULT(WINAPI*)(HWND, DWORD, REFIID, void**);
  static const auto function = Entry<Function>("AccessibleObjectFromWindow");
  *object = nullptr;
  return function ? function(window, objectId, riid, object) : Missing();
}

// An empty name clears the annotated name of the window's client object; any other name is set on
// it as a string property.
HRESULT AnnotateName(HWND window, const std::wstring& name) {
  // A COM class: the system takes its library by its registered full path.
  platform::ComPtr<IAccPropServices> services;
  HRESULT status = ::CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                      reinterpret_cast<void**>(services.put()));
  if (FAILED(status)) return status;
  if (name.empty()) {
    MSAAPROPID property = PROPID_ACC_NAME;
    return services->ClearHwndProps(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, &property, 1);
  }
  return services->SetHwndPropStr(window, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME,
                                  name.c_str());
}

}  // namespace oleacc

namespace {

// Runs `body`; what it throws becomes an HRESULT.
template <class Body>
HRESULT Guarded(Body body) noexcept {
  // bad_alloc maps to E_OUTOFMEMORY and anything else to E_FAIL; out-parameters the body set
  // before throwing stay as they were.
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_FAIL;
  }
}

// A text for the caller, S_FALSE with no string when empty.
HRESULT ReturnText(const std::wstring& text, BSTR* result) {
  *result = nullptr;
  // Empty text is reported as S_FALSE with a null BSTR, not as an empty string.
  if (text.empty()) return S_FALSE;
  *result = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  // A null BSTR from SysAllocStringLen is taken as out of memory.
  return *result ? S_OK : E_OUTOFMEMORY;
}

// A VT_I4 VARIANT, the form IAccessible uses for child ids, roles and states.
VARIANT Number(long value) {
  VARIANT variant;
  ::VariantInit(&variant);
  variant.vt = VT_I4;
  variant.lVal = value;
  return variant;
}

// The control's bounds on the screen.
RECT ScreenBounds(TControl& control) {
  // A windowed control's window rectangle is already in screen coordinates.
  if (HWND own = control.WindowHandle()) {
    RECT rect;
    ::GetWindowRect(own, &rect);
    return rect;
  }
  // A windowless control's Left and Top are converted through its parent's ClientToScreen; without
  // a parent they are used as they are.
  POINT origin{control.Left(), control.Top()};
  if (control.Parent()) origin = control.Parent()->ClientToScreen(origin);
  return {origin.x, origin.y, origin.x + control.Width(), origin.y + control.Height()};
}

// Serves one TWinControl. Its children are numbered 1 to ControlCount in Controls order:
// windowless ones are answered here as simple elements, and windowed ones through their own
// objects. It holds only a weak reference to the control and the id of the creating thread.
class TAccessibleObject final : public IAccessible {
public:
  explicit TAccessibleObject(TWinControl& control)
      // Made for a control that is already going, the object starts out disconnected.
      : FControl(control.Destroying() ? nullptr : &control), FThread(::GetCurrentThreadId()) {}
  TAccessibleObject(const TAccessibleObject&) = delete;
  TAccessibleObject& operator=(const TAccessibleObject&) = delete;

  // IUnknown
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** object) override {
    // One pointer serves all three interfaces, since IAccessible derives from IDispatch and
    // IUnknown.
    if (!object) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IAccessible) {
      *object = static_cast<IAccessible*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++FReferences; }
  // A COM object owns itself through its reference count: clients hold it past any owner of ours.
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is kept in a local before delete, since the members are gone after it.
    ULONG left = --FReferences;
    if (left == 0) delete this;
    return left;
  }

  // IDispatch: clients call the interface's methods directly; there is no type library.
  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
    if (info) *info = nullptr;
    return E_NOTIMPL;
  }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  // IAccessible
  HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
    if (!parent) return E_POINTER;
    *parent = nullptr;
    return Guarded([&]() -> HRESULT {
      TWinControl* control;
      if (HRESULT status = Connected(control); FAILED(status)) return status;
      // Under a toolkit parent, this object is a child of the parent's object. Without a parent
      // and without a window handle, there is no system object to ask, so the result is S_FALSE
      // with no parent.
      if (TWinControl* up = control->Parent()) return up->AccessibleObject()->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(parent));
      // A top-level window's client object sits in the system's object of the window itself.
      if (!control->HandleAllocated()) return S_FALSE;
      return oleacc::AccessibleObjectFromWindow(control->Handle(), static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                                reinterpret_cast<void**>(parent));
    });
  }

  // Counts every child, windowed or not, so the count matches the ids that ChildOf accepts.
  HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
    if (!count) return E_POINTER;
    *count = 0;
    TWinControl* control;
    if (HRESULT status = Connected(control); FAILED(status)) return status;
    *count = control->ControlCount();
    return S_OK;
  }

  HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** result) override {
    if (!result) return E_POINTER;
    *result = nullptr;
    return Guarded([&]() -> HRESULT {
      TWinControl* control;
      if (HRESULT status = Connected(control); FAILED(status)) return status;
      // A non-VT_I4 or out-of-range id gives null, and so E_INVALIDARG.
      TControl* found = ChildOf(*control, child);
      if (!found) return E_INVALIDARG;
      auto* windowed = found->AsWinControl();
      // A windowless child is a simple element: the caller asks this object about it.
      if (!windowed) return S_FALSE;
      return ObjectOf(*windowed, reinterpret_cast<void**>(result));
    });
  }

  HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
    // Each text getter differs only in the TAccessibleInfo member it reads.
    return Text(child, name, &TAccessibleInfo::Name);
  }
  HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
    return Text(child, value, &TAccessibleInfo::Value);
  }
  HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
    return Text(child, description, &TAccessibleInfo::Description);
  }
  HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
    return Text(child, shortcut, &TAccessibleInfo::KeyboardShortcut);
  }
  HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
    return Text(child, action, &TAccessibleInfo::DefaultAction);
  }

  // Role and State go out as VT_I4 through the member template Number.
  HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
    return Number(child, role, [](const TAccessibleInfo& info) { return info.Role; });
  }
  HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
    return Number(child, state, [](const TAccessibleInfo& info) { return static_cast<long>(info.State); });
  }

  HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
    if (!help) return E_POINTER;
    *help = nullptr;
    // The child id is still checked, so a bad one fails; a good one gets S_FALSE, since there is
    // no help text.
    TControl* target;
    if (HRESULT status = Target(child, target); FAILED(status)) return status;
    return S_FALSE;
  }
  // There are no help topics; the outputs are cleared first whenever they are given.
  HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
    if (file) *file = nullptr;
    if (topic) *topic = 0;
    return DISP_E_MEMBERNOTFOUND;
  }

  HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* focus) override {
    if (!focus) return E_POINTER;
    ::VariantInit(focus);
    return Guarded([&]() -> HRESULT {
      TWinControl* control;
      if (HRESULT status = Connected(control); FAILED(status)) return status;
      // Focus on the control's own window is CHILDID_SELF. Focus on a windowed child's window, or
      // on any window under it, is reported as that child. Windowless children have no window and
      // are skipped.
      HWND focused = ::GetFocus();
      if (!focused || !control->HandleAllocated()) return S_FALSE;
      if (focused == control->Handle()) {
        *focus = zarvo::toolkit::Number(CHILDID_SELF);
        return S_OK;
      }
      for (int i = 0; i < control->ControlCount(); ++i) {
        HWND window = control->Controls(i)->WindowHandle();
        if (!window) continue;
        if (focused != window && !::IsChild(window, focused)) continue;
        return ChildVariant(*control, i, focus);
      }
      // Focus elsewhere, or in a window under none of the children, gives S_FALSE.
      return S_FALSE;
    });
  }

  HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* selection) override {
    if (!selection) return E_POINTER;
    ::VariantInit(selection);
    TWinControl* control;
    if (HRESULT status = Connected(control); FAILED(status)) return status;
    // A selection is never reported; only the connection is checked.
    return S_FALSE;
  }

  HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
    return Guarded([&]() -> HRESULT {
      TControl* target;
      if (HRESULT status = Target(child, target); FAILED(status)) return status;
      // Only a bare SELFLAG_TAKEFOCUS is handled; any other flag or combination of flags is
      // refused.
      if (flags != SELFLAG_TAKEFOCUS) return E_INVALIDARG;
      auto* windowed = target->AsWinControl();
      // A windowless or non-tab-stop target can never take focus. One that is a tab stop but fails
      // CanFocus at this moment gets E_FAIL.
      if (!windowed || !windowed->TabStop()) return DISP_E_MEMBERNOTFOUND;
      if (!windowed->CanFocus()) return E_FAIL;
      windowed->SetFocus();
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height, VARIANT child) override {
    if (!left || !top || !width || !height) return E_POINTER;
    *left = *top = *width = *height = 0;
    // Each failure below leaves the zeros just written.
    return Guarded([&]() -> HRESULT {
      TControl* target;
      if (HRESULT status = Target(child, target); FAILED(status)) return status;
      // Width and height are the differences between the RECT edges.
      RECT bounds = ScreenBounds(*target);
      *left = bounds.left;
      *top = bounds.top;
      *width = bounds.right - bounds.left;
      *height = bounds.bottom - bounds.top;
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
    if (!end) return E_POINTER;
    ::VariantInit(end);
    return Guarded([&]() -> HRESULT {
      TWinControl* control;
      if (HRESULT status = Connected(control); FAILED(status)) return status;
      if (start.vt != VT_I4) return E_INVALIDARG;
      const int count = control->ControlCount();
      // Seen from the control itself, the first and last children are ids 1 and count, while next
      // and previous mean steps among the control's own siblings.
      if (start.lVal == CHILDID_SELF) {
        switch (direction) {
          case NAVDIR_FIRSTCHILD:
            return count > 0 ? ChildVariant(*control, 0, end) : S_FALSE;
          case NAVDIR_LASTCHILD:
            return count > 0 ? ChildVariant(*control, count - 1, end) : S_FALSE;
          case NAVDIR_NEXT:
          case NAVDIR_PREVIOUS:
            // Among its siblings the parent's object knows the way.
            if (TWinControl* up = control->Parent())
              return up->AccessibleObject()->accNavigate(direction, zarvo::toolkit::Number(control->AccessibleChildId()), end);
            // A control without a toolkit parent has no siblings here.
            return S_FALSE;
          default:
            return DISP_E_MEMBERNOTFOUND;
        }
      }
      // A child id runs from 1 to count. With three children, id 3 is index 2, so NEXT gives
      // S_FALSE and PREVIOUS gives child 2.
      if (start.lVal < 1 || start.lVal > count) return E_INVALIDARG;
      const int index = start.lVal - 1;
      switch (direction) {
        case NAVDIR_NEXT:
          return index + 1 < count ? ChildVariant(*control, index + 1, end) : S_FALSE;
        case NAVDIR_PREVIOUS:
          return index > 0 ? ChildVariant(*control, index - 1, end) : S_FALSE;
        case NAVDIR_FIRSTCHILD:
        case NAVDIR_LASTCHILD:
          // A simple element has no children.
          return E_INVALIDARG;
        default:
          return DISP_E_MEMBERNOTFOUND;
      }
    });
  }

  HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* hit) override {
    if (!hit) return E_POINTER;
    ::VariantInit(hit);
    return Guarded([&]() -> HRESULT {
      TWinControl* control;
      if (HRESULT status = Connected(control); FAILED(status)) return status;
      const POINT point{x, y};
      RECT own = ScreenBounds(*control);
      // A point outside the control's own bounds hits nothing here, so the result is S_FALSE.
      if (!::PtInRect(&own, point)) return S_FALSE;
      // The last child lies on top.
      for (int i = control->ControlCount() - 1; i >= 0; --i) {
        TControl* child = control->Controls(i);
        // Hidden children never take a hit.
        if (!child->Visible()) continue;
        RECT area = ScreenBounds(*child);
        if (::PtInRect(&area, point)) return ChildVariant(*control, i, hit);
      }
      *hit = zarvo::toolkit::Number(CHILDID_SELF);
      // A point inside the control but on no visible child hits the control itself.
      return S_OK;
    });
  }

  HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
    return Guarded([&]() -> HRESULT {
      TControl* target;
      if (HRESULT status = Target(child, target); FAILED(status)) return status;
      // The info is filled fresh for each call, so the state and action checked are current.
      TAccessibleInfo info;
      target->GetAccessibleInfo(info);
      if (info.DefaultAction.empty()) return DISP_E_MEMBERNOTFOUND;
      // What the user could not do with the mouse now, a screen reader cannot either.
      if (info.State & (STATE_SYSTEM_UNAVAILABLE | STATE_SYSTEM_INVISIBLE)) return E_FAIL;
      // The result reports only whether QueueAccessibleAction accepted the action.
      return target->QueueAccessibleAction() ? S_OK : E_FAIL;
    });
  }

  // Names and values are read-only through this object.
  HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }
  HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return DISP_E_MEMBERNOTFOUND; }

private:
  // Private, so outside code can neither delete the object nor make one on the stack; Release does
  // the deleting.
  ~TAccessibleObject() = default;

  // The control, while it stands and the call comes on its thread.
  HRESULT Connected(TWinControl*& control) const {
    // The connection is checked before the thread, so a control that is gone reports
    // CO_E_OBJNOTCONNECTED from any thread.
    control = FControl.Get();
    if (!control) return CO_E_OBJNOTCONNECTED;
    if (::GetCurrentThreadId() != FThread) return RPC_E_WRONG_THREAD;
    return S_OK;
  }

  // The child numbered `child` (position + 1), or nullptr.
  static TControl* ChildOf(TWinControl& control, const VARIANT& child) {
    // With three children, id 2 is Controls(1); id 0, id 4 or a non-VT_I4 variant gives nullptr.
    if (child.vt != VT_I4 || child.lVal < 1 || child.lVal > control.ControlCount()) return nullptr;
    return control.Controls(child.lVal - 1);
  }

  // What `child` names for the properties: the control itself or a windowless child. A windowed
  // child is an object of its own (get_accChild).
  HRESULT Target(const VARIANT& child, TControl*& target) const {
    TWinControl* control;
    if (HRESULT status = Connected(control); FAILED(status)) return status;
    // CHILDID_SELF counts only as VT_I4; any other type goes to ChildOf and fails there.
    if (child.vt == VT_I4 && child.lVal == CHILDID_SELF) {
      target = control;
      return S_OK;
    }
    target = ChildOf(*control, child);
    if (!target || target->AsWinControl()) return E_INVALIDARG;
    return S_OK;
  }

  // The object of a windowed child as IDispatch: the toolkit's, or the system's for a system
  // control.
  static HRESULT ObjectOf(TWinControl& child, void** result) {
    // OwnsAccessibleObject selects the toolkit's object; otherwise the system builds a standard
    // one for the child's window.
    if (child.OwnsAccessibleObject()) return child.AccessibleObject()->QueryInterface(IID_IDispatch, result);
    return oleacc::CreateStdAccessibleObject(child.Handle(), OBJID_CLIENT, IID_IDispatch, result);
  }

  // The child at `index` as a navigation result: an object, or the number of a simple element.
  static HRESULT ChildVariant(TWinControl& control, int index, VARIANT* result) {
    TControl* child = control.Controls(index);
    // A windowed child goes out as VT_DISPATCH, holding the reference ObjectOf returned, which the
    // caller then owns. A simple element goes out as its id, index + 1.
    if (auto* windowed = child->AsWinControl()) {
      IDispatch* object = nullptr;
      HRESULT status = ObjectOf(*windowed, reinterpret_cast<void**>(&object));
      if (FAILED(status)) return status;
      // The type is set only after success, so a failure leaves the VARIANT as VariantInit left
      // it.
      result->vt = VT_DISPATCH;
      result->pdispVal = object;
      return S_OK;
    }
    *result = zarvo::toolkit::Number(index + 1);
    return S_OK;
  }

  // Runs Target, then fills a fresh TAccessibleInfo with GetAccessibleInfo and returns the member
  // that `field` points to.
  HRESULT Text(const VARIANT& child, BSTR* result, std::wstring TAccessibleInfo::*field) const {
    if (!result) return E_POINTER;
    *result = nullptr;
    return Guarded([&]() -> HRESULT {
      TControl* target;
      if (HRESULT status = Target(child, target); FAILED(status)) return status;
      TAccessibleInfo info;
      target->GetAccessibleInfo(info);
      return ReturnText(info.*field, result);
    });
  }

  // `read` takes a TAccessibleInfo and returns the long that goes out as VT_I4.
  template <class Read>
  HRESULT Number(const VARIANT& child, VARIANT* result, Read read) const {
    if (!result) return E_POINTER;
    ::VariantInit(result);
    return Guarded([&]() -> HRESULT {
      TControl* target;
      if (HRESULT status = Target(child, target); FAILED(status)) return status;
      TAccessibleInfo info;
      target->GetAccessibleInfo(info);
      *result = zarvo::toolkit::Number(read(info));
      return S_OK;
    });
  }

  // Atomic, so AddRef and Release from different threads keep the count right; it starts at 1 for
  // the creator's reference.
  std::atomic<ULONG> FReferences{1};
  // Turns null when the control's destruction begins.
  TWeakRef<TWinControl> FControl;
  // The thread that built the object; Connected refuses calls from any other thread.
  DWORD FThread;
};

}  // namespace

platform::ComPtr<IAccessible> MakeAccessibleObject(TWinControl& control) {
  // Starts with its one reference, which the result takes.
  return platform::ComPtr<IAccessible>(new TAccessibleObject(control));
}

}  // namespace zarvo::toolkit
