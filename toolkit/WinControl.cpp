// TWinControl: the window's lifetime (creation, destruction, re-creation), the one window
// procedure of every toolkit window, and the object's state carried to the window.
#include "toolkit/WinControl.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "platform/Text.h"
#include "platform/Win32Error.h"
#include "toolkit/Application.h"
#include "toolkit/FlagScope.h"
#include "toolkit/Form.h"

namespace zarvo::toolkit {

namespace {

// Spans move and the left, right and middle button messages. The wheel messages, numbered after
// WM_MBUTTONDBLCLK, fall to the base handling.
bool IsRoutedMouseMessage(UINT message) {
  return message >= WM_MOUSEFIRST && message <= WM_MBUTTONDBLCLK;
}

// The module's icon "MAINICON" at the size the system shows, or nullptr without one. Shared:
// loaded once, never destroyed, as a class icon must outlive the class.
HICON ModuleIcon(HINSTANCE instance, int widthMetric, int heightMetric) {
  return static_cast<HICON>(::LoadImageW(instance, L"MAINICON", IMAGE_ICON,
                                         ::GetSystemMetrics(widthMetric),
                                         ::GetSystemMetrics(heightMetric), LR_SHARED));
}

}  // namespace

TWinControl::TWinControl(TComponent* AOwner) : TControl(AOwner) {}

TWinControl::~TWinControl() {
  // Marked first, so messages the window gets during teardown receive only the default processing
  // in WindowProcedure.
  BeginDestruction();
  // Leave the parent while this is still a windowed control (tab order, active control).
  if (Parent()) Parent()->RemoveControl(this);
  // Children are told their parent goes but are not destroyed here. The lists are emptied so
  // nothing later reaches them through this object.
  for (TControl* child : FControls) child->ParentDestroyed();
  FControls.clear();
  FTabList.clear();
  FHoverControl = FCaptureControl = nullptr;
  if (FHandle) {
    // Its window's messages no longer reach this object: the annotation goes now.
    ClearAccessibleAnnotation();
    DetachWindow();
    // A handler of the window's own destruction destroyed the control: that DestroyWindow, further
    // up the stack, finishes the window.
    if (FDestroyingWindow)
      FHandle.release();
    else
      FHandle.reset();
  }
}

HWND TWinControl::Handle() {
  // The window is created on first need, parents first.
  HandleNeeded();
  return FHandle.get();
}

void TWinControl::HandleNeeded() {
  if (FHandle) return;
  // The parent's window must exist first, since CreateParams asks for it as WndParent. Creating
  // the parent can already create this window through ParentWindowCreated, hence the second check.
  if (Parent()) Parent()->HandleNeeded();
  if (!FHandle) CreateWnd();
}

void TWinControl::CreateParams(TCreateParams& Params) {
  Params.WindowClass = ClassName();
  Params.Style = WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
  // A control without a parent becomes a popup window.
  Params.Style |= Parent() ? WS_CHILD : WS_POPUP;
  if (Visible()) Params.Style |= WS_VISIBLE;
  if (!Enabled()) Params.Style |= WS_DISABLED;
  if (FTabStop) Params.Style |= WS_TABSTOP;
  Params.X = Left();
  Params.Y = Top();
  Params.Width = Width();
  Params.Height = Height();
  Params.WndParent = Parent() ? Parent()->Handle() : nullptr;
  Params.Caption = StoredCaption();
}

void TWinControl::CreateWnd() {
  TCreateParams params;
  CreateParams(params);
  HINSTANCE instance = ::GetModuleHandleW(nullptr);
  // A system class window is created with its own procedure and then subclassed. This object goes
  // into GWLP_USERDATA, and the old procedure is kept in FDefWndProc for default handling.
  // Messages sent during its creation reach only the system procedure.
  if (params.SystemClass) {
    HWND window = ::CreateWindowExW(params.ExStyle, params.WindowClass.c_str(), params.Caption.c_str(),
                                    params.Style, params.X, params.Y, params.Width, params.Height,
                                    params.WndParent, nullptr, instance, nullptr);
    if (!window) platform::ThrowLastError("CreateWindowExW(" + platform::ToUtf8(params.WindowClass) + ")");
    FHandle.reset(window);
    ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    FDefWndProc = reinterpret_cast<WNDPROC>(
        ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProcedure)));
    FSubclassed = true;
  } else {
    WNDCLASSEXW existing{};
    existing.cbSize = sizeof(existing);
    // The toolkit's class is registered the first time a window of that name is made in this
    // module; later windows reuse it.
    if (!::GetClassInfoExW(instance, params.WindowClass.c_str(), &existing)) {
      WNDCLASSEXW windowClass{};
      windowClass.cbSize = sizeof(windowClass);
      windowClass.style = params.ClassStyle;
      windowClass.lpfnWndProc = &WindowProcedure;
      windowClass.hInstance = instance;
      windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
      // Top-level windows show the program's icon in their caption and on the taskbar.
      if (!(params.Style & WS_CHILD)) {
        windowClass.hIcon = ModuleIcon(instance, SM_CXICON, SM_CYICON);
        windowClass.hIconSm = ModuleIcon(instance, SM_CXSMICON, SM_CYSMICON);
      }
      windowClass.lpszClassName = params.WindowClass.c_str();
      if (!::RegisterClassExW(&windowClass)) platform::ThrowLastError("RegisterClassExW(" + platform::ToUtf8(params.WindowClass) + ")");
    }
    // Set before creation, because messages during CreateWindowExW already reach WndProc and
    // DefaultHandler.
    FDefWndProc = ::DefWindowProcW;
    FSubclassed = false;
    // This object rides as the creation parameter. WM_NCCREATE attaches it, so FHandle is set
    // before CreateWindowExW returns, and the code below reads FHandle for both kinds of window.
    HWND window = ::CreateWindowExW(params.ExStyle, params.WindowClass.c_str(), params.Caption.c_str(),
                                    params.Style, params.X, params.Y, params.Width, params.Height,
                                    params.WndParent, nullptr, instance, this);
    if (!window) platform::ThrowLastError("CreateWindowExW(" + platform::ToUtf8(params.WindowClass) + ")");
  }
  HWND window = FHandle.get();
  ::SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), FALSE);
  // Later siblings lie above earlier ones, as windowless children are painted.
  if (Parent()) ::SetWindowPos(window, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Runs after the font and z-order are set, and before the children's windows are made through
  // ParentWindowCreated.
  WindowCreated();
  AnnotateAccessibleName();
  for (size_t i = 0; i < FControls.size(); ++i) FControls[i]->ParentWindowCreated();
  // A window made again under the pointer: its leaving has to be noticed as the old one's was.
  if (MouseInControl()) TrackMouse();
}

void TWinControl::SaveWindowState() {
  // Called on WM_DESTROY, while the window still holds its text, so the caption survives the
  // window.
  if (FHandle) StoredCaption() = Caption();
}

void TWinControl::DestroyWnd() {
  // Ignores a second request while a DestroyWindow is already in progress.
  if (!FHandle || FDestroyingWindow) return;
  HWND window = FHandle.get();
  ClearAccessibleAnnotation();
  TWeakRef self(this);
  {
    FlagScope destroying(FDestroyingWindow, this);
    // WM_DESTROY keeps the window's state in the objects, WM_NCDESTROY lets the handle go. Exit
    // handlers run first (the focus leaves) and may destroy the control.
    ::DestroyWindow(window);
  }
  // WM_NCDESTROY in WindowProcedure usually lets the handle go already. This runs only for a
  // control that survived and still holds the same window.
  if (self && FHandle.get() == window) {
    DetachWindow();
    FHandle.release();
  }
}

void TWinControl::RecreateWnd() {
  // A window on its way out needs no new style: the next one is made from the object's state.
  if (!FHandle || FRecreating || FDestroyingWindow) return;
  TWeakRef self(this);
  FlagScope recreating(FRecreating, this);
  // Focus on this window or any window inside it is remembered and given to the new window.
  bool focused = Focused() || ::IsChild(FHandle.get(), ::GetFocus());
  DestroyWnd();
  // Exit handlers run by DestroyWnd may have destroyed the control, so each step checks.
  if (self) HandleNeeded();
  if (self && focused && CanFocus()) ::SetFocus(FHandle.get());
}

void TWinControl::AttachWindow(HWND window) {
  FHandle.reset(window);
  ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
}

void TWinControl::DetachWindow() {
  HWND window = FHandle.get();
  if (!window) return;
  ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
  // A subclassed window gets its original procedure back and no longer calls WindowProcedure.
  if (FSubclassed) ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefWndProc));
  FSubclassed = false;
  FDefWndProc = ::DefWindowProcW;
  FTrackingMouse = false;
}

TWinControl* TWinControl::FromHandle(HWND window) {
  if (!window) return nullptr;
  // Only windows whose procedure is WindowProcedure are taken, so the GWLP_USERDATA of other
  // windows is never read as an object.
  if (::GetWindowLongPtrW(window, GWLP_WNDPROC) != reinterpret_cast<LONG_PTR>(&WindowProcedure)) return nullptr;
  return reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK TWinControl::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TWinControl* self = nullptr;
  // Messages before WM_NCCREATE find no pointer in GWLP_USERDATA and go to DefWindowProcW.
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lParam);
    self = static_cast<TWinControl*>(create->lpCreateParams);
    if (self) self->AttachWindow(window);
  } else {
    self = reinterpret_cast<TWinControl*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  if (!self) return ::DefWindowProcW(window, message, wParam, lParam);
  TMessage msg{message, wParam, lParam, 0};
  TWeakRef alive(self);
  try {
    // A control whose destruction has begun is only partly there: its window gets the default
    // processing, and no handler hears of it (no exit for a focused control that goes).
    if (self->Destroying())
      self->TWinControl::DefaultHandler(msg);
    else
      self->WndProc(msg);
  } catch (...) {
    // Nothing crosses into Win32: the error goes to the application's report.
    Application().HandleException(std::current_exception());
    // A failed handler answers 0.
    msg.Result = 0;
  }
  // A handler destroyed the control; its destructor has let the window go.
  if (!alive) return msg.Result;
  // WM_NCDESTROY is the window's last message. The handle is released, not destroyed, as the
  // window is already gone.
  if (message == WM_NCDESTROY && self->FHandle.get() == window) {
    self->DetachWindow();
    self->FHandle.release();
  }
  return msg.Result;
}

void TWinControl::DefaultHandler(TMessage& Message) {
  // With no window, every message answers 0.
  if (!FHandle) {
    Message.Result = 0;
    return;
  }
  Message.Result = ::CallWindowProcW(FDefWndProc, FHandle.get(), Message.Msg, Message.WParam, Message.LParam);
}

void TWinControl::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // Tracking has ended, so TrackMouse must run again to hear the next leave. The hovered
    // windowless child hears of it first, then this control, each only if the control still
    // exists.
    case WM_MOUSELEAVE: {
      FTrackingMouse = false;
      TWeakRef self(this);
      if (TControl* hover = std::exchange(FHoverControl, nullptr)) hover->NotifyMouseLeave();
      if (self) NotifyMouseLeave();
      if (self) DefaultHandler(Message);
      return;
    }
    case WM_CAPTURECHANGED:
      // Losing the capture forgets the child that held it.
      FCaptureControl = nullptr;
      DefaultHandler(Message);
      return;
    case WM_SETFOCUS:
      WMSetFocus(Message);
      return;
    case WM_KILLFOCUS:
      WMKillFocus(Message);
      return;
    case WM_PAINT:
      WMPaint(Message);
      return;
    case WM_PRINTCLIENT:
      // A window of the toolkit's own class paints into the DC given in wParam through WMPaint. A
      // subclassed system window handles it in the base.
      if (!FSubclassed) {
        TMessage paint{WM_PAINT, Message.WParam, 0, 0};
        WMPaint(paint);
        return;
      }
      break;
    case WM_ERASEBKGND:
      WMEraseBkgnd(Message);
      return;
    case WM_WINDOWPOSCHANGED: {
      // The default runs first so the window's new rectangle is in place. The rectangle is taken
      // in the parent's client coordinates, and only a change of size realigns: a pure move does
      // not.
      DefaultHandler(Message);
      auto* position = reinterpret_cast<const WINDOWPOS*>(Message.LParam);
      // Nothing to do when neither position nor size changed.
      if (FHandle && (position->flags & (SWP_NOSIZE | SWP_NOMOVE)) != (SWP_NOSIZE | SWP_NOMOVE)) {
        RECT rect;
        ::GetWindowRect(FHandle.get(), &rect);
        if (Parent() && Parent()->HandleAllocated())
          ::MapWindowPoints(nullptr, Parent()->Handle(), reinterpret_cast<POINT*>(&rect), 2);
        bool resized = rect.right - rect.left != Width() || rect.bottom - rect.top != Height();
        UpdateBoundsFromWindow(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
        if (resized) Realign();
      }
      return;
    }
    case WM_KEYDOWN: {
      WORD key = static_cast<WORD>(Message.WParam);
      TWeakRef self(this);
      KeyDown(key, ShiftStateFromKeyboard());
      // KeyDown may set the key to 0 to swallow it, or change it; the changed key goes on to the
      // default handling.
      if (key == 0 || !self) return;
      Message.WParam = key;
      DefaultHandler(Message);
      return;
    }
    // Control characters (Enter, Escape, Tab, Backspace) are no accelerators. The accelerator's
    // handler may destroy this control.
    case WM_SYSCHAR: {
      TWeakRef self(this);
      // An Alt+character is offered to the form as TM_DIALOGCHAR; a non-zero answer takes it.
      if (TForm* form = ParentForm(); form && Message.WParam >= L' ' &&
                                      form->Perform(TM_DIALOGCHAR, Message.WParam, Message.LParam) != 0)
        return;
      if (self) DefaultHandler(Message);
      return;
    }
    case WM_CHAR: {
      TWeakRef self(this);
      if (TForm* form = ParentForm(); form && FHandle && Message.WParam >= L' ') {
        // A typed character goes to the form only when the control does not ask for characters
        // through WM_GETDLGCODE.
        LRESULT code = ::SendMessageW(FHandle.get(), WM_GETDLGCODE, Message.WParam, 0);
        if (!(code & DLGC_WANTCHARS) && form->Perform(TM_DIALOGCHAR, Message.WParam, Message.LParam) != 0) return;
      }
      if (self) DefaultHandler(Message);
      return;
    }
    case WM_SETCURSOR:
      // Only for the pointer over this window's own client area. When wParam names a child window,
      // the default handling runs.
      if (reinterpret_cast<HWND>(Message.WParam) == FHandle.get() && LOWORD(Message.LParam) == HTCLIENT &&
          SetCursorForPoint()) {
        Message.Result = TRUE;
        return;
      }
      DefaultHandler(Message);
      return;
    case WM_COMMAND:
      // A notification from a child window with an object, such as a button's click, goes to that
      // child's Command as TM_COMMAND.
      if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(Message.LParam)); child && child != this) {
        Message.Result = child->Perform(TM_COMMAND, Message.WParam, Message.LParam);
        return;
      }
      DefaultHandler(Message);
      return;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSCROLLBAR:
      if (TWinControl* child = FromHandle(reinterpret_cast<HWND>(Message.LParam)); child && child != this) {
        // The child gets the original WM_CTLCOLOR* message in lParam, so it knows which kind of
        // control is asking.
        Message.Result = child->Perform(TM_CTLCOLOR, Message.WParam, Message.Msg);
        return;
      }
      DefaultHandler(Message);
      return;
    case WM_DESTROY:
      // The state is saved while the window still exists; DefaultHandler then forwards WM_DESTROY.
      ClearAccessibleAnnotation();
      SaveWindowState();
      DefaultHandler(Message);
      return;
    case TM_KEYPREVIEW:
      KeyPreview(Message);
      return;
    case WM_GETOBJECT:
      GetObject(Message);
      return;
    case TM_ACCESSIBLEACTION:
      RunAccessibleActions();
      return;
    case TM_COMMAND:
      Command(Message);
      return;
    case TM_CTLCOLOR:
      ControlColor(Message);
      return;
    default:
      // Mouse messages go through RouteMouse, which can hand them to windowless children.
      if (IsRoutedMouseMessage(Message.Msg)) {
        RouteMouse(Message);
        return;
      }
      break;
  }
  TControl::WndProc(Message);
}

// A control that handles no notifications answers 0.
void TWinControl::Command(TMessage& Message) { Message.Result = 0; }

std::wstring TWinControl::Caption() const {
  // Without a window the stored caption is the text.
  if (!FHandle) return StoredCaption();
  int length = ::GetWindowTextLengthW(FHandle.get());
  // One more character for the terminating null. The string is cut to the count actually copied,
  // which is empty when GetWindowTextW fails.
  std::wstring text(static_cast<size_t>(length) + 1, L'\0');
  length = ::GetWindowTextW(FHandle.get(), text.data(), length + 1);
  text.resize(static_cast<size_t>(std::max(length, 0)));
  return text;
}

void TWinControl::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // Negative sizes become 0. Unchanged bounds do nothing, not even RequestAlign.
  if (AWidth < 0) AWidth = 0;
  if (AHeight < 0) AHeight = 0;
  if (ALeft == Left() && ATop == Top() && AWidth == Width() && AHeight == Height()) return;
  bool resized = AWidth != Width() || AHeight != Height();
  // The object's bounds change first. The WM_WINDOWPOSCHANGED that SetWindowPos sends then finds
  // the same size and does not realign a second time.
  UpdateBoundsFromWindow(ALeft, ATop, AWidth, AHeight);
  if (FHandle) ::SetWindowPos(FHandle.get(), nullptr, ALeft, ATop, AWidth, AHeight, SWP_NOZORDER | SWP_NOACTIVATE);
  if (resized) Realign();
  RequestAlign();
}

RECT TWinControl::ClientRect() const {
  if (FHandle) {
    RECT rect;
    ::GetClientRect(FHandle.get(), &rect);
    return rect;
  }
  return TControl::ClientRect();
}

void TWinControl::EnabledChanged(TMessage& Message) {
  // A control losing its enabled state while it or a window inside it has the focus first hands
  // the focus to its form, or to no window.
  if (!Enabled() && FHandle && (Focused() || ::IsChild(FHandle.get(), ::GetFocus()))) {
    TWeakRef self(this);
    TForm* form = ParentForm();
    // The exit handlers this runs may destroy the control.
    ::SetFocus(form && form != this && form->HandleAllocated() ? form->Handle() : nullptr);
    if (!self) return;
  }
  // The window is disabled only after the focus has left.
  if (FHandle) ::EnableWindow(FHandle.get(), Enabled() ? TRUE : FALSE);
  TControl::EnabledChanged(Message);
}

void TWinControl::VisibleChanged(TMessage&) {
  if (Visible()) {
    // Showing creates the window only when the parent already has one; SW_SHOWNOACTIVATE leaves
    // the active window as it is.
    if (Parent() && Parent()->HandleAllocated()) HandleNeeded();
    if (FHandle) ::ShowWindow(FHandle.get(), SW_SHOWNOACTIVATE);
  } else if (FHandle) {
    HWND focus = ::GetFocus();
    // Hiding a window that holds the focus first moves the focus to its form.
    if (focus == FHandle.get() || ::IsChild(FHandle.get(), focus)) {
      TWeakRef self(this);
      TForm* form = ParentForm();
      // The exit handlers this runs may destroy the control or take its window.
      if (form && form != this && form->HandleAllocated()) ::SetFocus(form->Handle());
      if (!self || !FHandle) return;
    }
    ::ShowWindow(FHandle.get(), SW_HIDE);
  }
}

void TWinControl::FontChanged(TMessage& Message) {
  if (FHandle) ::SendMessageW(FHandle.get(), WM_SETFONT, reinterpret_cast<WPARAM>(Font().Handle()), TRUE);
  // The window gets the new font before each child hears TM_PARENTFONTCHANGED. The base handler
  // runs only when VisitChildren returns true.
  bool stands = VisitChildren([](TControl& child) {
    child.Perform(TM_PARENTFONTCHANGED);
    return false;
  });
  if (stands) TControl::FontChanged(Message);
}

void TWinControl::TextChanged(TMessage& Message) {
  // The window's text is taken from the stored caption.
  if (FHandle) ::SetWindowTextW(FHandle.get(), StoredCaption().c_str());
  TControl::TextChanged(Message);
}

void TWinControl::ColorChanged(TMessage& Message) {
  // The cached brush is dropped, so the next one is made in the new colour. Then each child hears
  // TM_PARENTCOLORCHANGED.
  FBackgroundBrush.reset();
  bool stands = VisitChildren([](TControl& child) {
    child.Perform(TM_PARENTCOLORCHANGED);
    return false;
  });
  if (stands) TControl::ColorChanged(Message);
}

}  // namespace zarvo::toolkit
