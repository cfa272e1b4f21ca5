// TForm: the top-level window, its activation, focus and key routing.
#include "toolkit/Form.h"

#include "toolkit/Application.h"

namespace zarvo::toolkit {

// Top-level window. TForm builds its window style from BorderStyle and BorderIcons. Before its
// window exists, it uses the frame size those styles imply to convert between outer bounds and
// client size. WndProc first offers each message to handlers registered with SetMessageHandler,
// then handles activation and WM_CLOSE, and passes the rest to TWinControl. The focused child is
// remembered in FActiveControl and given focus again when the form is activated or focused.
// Closing the main form terminates the application; any other form only hides.
TForm::TForm(TComponent* AOwner) : TWinControl(AOwner) {
  // Forms start hidden; making one visible later shows its window through VisibleChanged.
  SetVisible(false);
  SetColor(clBtnFace);
  FControlStyle |= csAcceptsControls;
}

TForm::~TForm() {
  BeginDestruction();
  // The controls go while the form is still a form, so they can leave it cleanly.
  DestroyComponents();
  // Clears the main form so that Application no longer names this destroyed form.
  if (Application().MainForm() == this) Application().SetMainForm(nullptr);
}

void TForm::AfterConstruction() { DoCreate(); }

void TForm::DoCreate() { CallEvent(OnCreate, this); }

void TForm::Activate() { CallEvent(OnActivate, this); }

DWORD TForm::WindowStyle() const {
  DWORD style = WS_CLIPCHILDREN;
  // bsNone and bsDialog return early, so BorderIcons affect only bsSingle and bsSizeable.
  switch (FBorderStyle) {
    case bsNone:
      return style | WS_POPUP;
    case bsSingle:
      style |= WS_OVERLAPPED | WS_CAPTION;
      break;
    case bsSizeable:
      style |= WS_OVERLAPPED | WS_CAPTION | WS_THICKFRAME;
      break;
    case bsDialog:
      return style | WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  }
  // The minimize and maximize boxes are added only together with the system menu.
  if (FBorderIcons & biSystemMenu) {
    style |= WS_SYSMENU;
    if (FBorderIcons & biMinimize) style |= WS_MINIMIZEBOX;
    if (FBorderIcons & biMaximize) style |= WS_MAXIMIZEBOX;
  }
  return style;
}

DWORD TForm::WindowExStyle() const { return FBorderStyle == bsDialog ? WS_EX_DLGMODALFRAME : 0; }

SIZE TForm::FrameSize() const {
  RECT rect{0, 0, 0, 0};
  ::AdjustWindowRectEx(&rect, WindowStyle(), FALSE, WindowExStyle());
  return {rect.right - rect.left, rect.bottom - rect.top};
}

RECT TForm::ClientRect() const {
  if (HandleAllocated()) return TWinControl::ClientRect();
  SIZE frame = FrameSize();
  // Without a window, the client area is derived from the bounds. For example, width 400 with
  // frame cx 16 gives 384, clamped at 0.
  return {0, 0, std::max(0L, Width() - frame.cx), std::max(0L, Height() - frame.cy)};
}

void TForm::SetClientSize(int width, int height) {
  if (HandleAllocated()) {
    // With a window, its actual styles are used rather than WindowStyle().
    RECT rect{0, 0, width, height};
    ::AdjustWindowRectEx(&rect, static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_STYLE)),
                         FALSE, static_cast<DWORD>(::GetWindowLongPtrW(Handle(), GWL_EXSTYLE)));
    SetBounds(Left(), Top(), rect.right - rect.left, rect.bottom - rect.top);
    return;
  }
  SIZE frame = FrameSize();
  SetBounds(Left(), Top(), width + frame.cx, height + frame.cy);
}

void TForm::SetBorderStyle(TFormBorderStyle value) {
  if (value == FBorderStyle) return;
  SIZE before = FrameSize();
  FBorderStyle = value;
  SIZE after = FrameSize();
  // The client size stays; the outer size follows the frame.
  if (!HandleAllocated()) SetBounds(Left(), Top(), Width() - before.cx + after.cx, Height() - before.cy + after.cy);
  RecreateWnd();
}

void TForm::SetBorderIcons(TBorderIcons value) {
  if (value == FBorderIcons) return;
  FBorderIcons = value;
  RecreateWnd();
}

void TForm::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.Style = WindowStyle();
  Params.ExStyle = WindowExStyle();
  // No owner window; the form is top-level.
  Params.WndParent = nullptr;
  // The taskbar shows the main window's text: without a caption of its own it is the title.
  if (Params.Caption.empty() && Application().MainForm() == this) Params.Caption = Application().Title();
  // Centring uses the current size and stores the bounds without moving anything. For example, a
  // 1920-wide screen and width 400 give left 760.
  if (FPosition == poScreenCenter) {
    int left = (::GetSystemMetrics(SM_CXSCREEN) - Width()) / 2;
    int top = (::GetSystemMetrics(SM_CYSCREEN) - Height()) / 2;
    UpdateBoundsFromWindow(left, top, Width(), Height());
  }
  Params.X = Left();
  Params.Y = Top();
}

void TForm::VisibleChanged(TMessage&) {
  if (Visible()) {
    // Activation runs handlers that may destroy the form or make its window again.
    TWeakRef self(this);
    ::ShowWindow(Handle(), SW_SHOWNORMAL);
    // Showing may activate the form and run handlers that destroy it or recreate its window.
    if (self && HandleAllocated()) ::UpdateWindow(Handle());
  } else if (HandleAllocated()) {
    ::ShowWindow(Handle(), SW_HIDE);
  }
}

void TForm::SetActiveControl(TWinControl* control) {
  FActiveControl = control;
  // Focus is set only when the form is visible and the control can take it. Otherwise the control
  // is just remembered for FocusActiveControl.
  if (control && HandleAllocated() && ::IsWindowVisible(Handle()) && control->CanFocus())
    ::SetFocus(control->Handle());
}

void TForm::FocusChanged(TWinControl* control) { FActiveControl = control; }

void TForm::FocusActiveControl() {
  if (FActiveControl && FActiveControl->CanFocus()) {
    ::SetFocus(FActiveControl->Handle());
    return;
  }
  // With no usable active control, focus goes to the first control in tab order, or to the form
  // itself when there is none.
  if (!SelectNext(nullptr, true, true)) ::SetFocus(Handle());
}

void TForm::WMSetFocus(TMessage& Message) {
  DefaultHandler(Message);
  // Runs the default handling first, then passes focus on to the remembered child.
  if (FActiveControl && FActiveControl->CanFocus()) ::SetFocus(FActiveControl->Handle());
}

void TForm::Close() {
  if (Application().MainForm() == this)
    Application().Terminate();
  else
    Hide();
}

void TForm::BringToFront() {
  if (!HandleAllocated()) return;
  ::SetForegroundWindow(Handle());
  ::BringWindowToTop(Handle());
}

void TForm::SetMessageHandler(UINT message, TMessageHandler handler) {
  if (handler)
    FMessageHandlers[message] = std::move(handler);
  else
    FMessageHandlers.erase(message);
}

void TForm::DialogKey(TMessage& Message) {
  WORD key = static_cast<WORD>(Message.WParam);
  if (key == VK_TAB) {
    TShiftState shift = ShiftStateFromKeyboard();
    // Ctrl+Tab and Alt+Tab are left unhandled.
    if (shift & (ssCtrl | ssAlt)) return;
    // Shift+Tab moves backwards through the tab order.
    SelectNext(FActiveControl, !(shift & ssShift), true);
    Message.Result = 1;
    return;
  }
  TWinControl::DialogKey(Message);
}

void TForm::WndProc(TMessage& Message) {
  if (auto found = FMessageHandlers.find(Message.Msg); found != FMessageHandlers.end()) {
    // Through a copy: the handler may destroy the form and its table of handlers.
    TMessageHandler handler = found->second;
    handler(Message);
    return;
  }
  switch (Message.Msg) {
    case WM_ACTIVATE:
      if (LOWORD(Message.WParam) != WA_INACTIVE) {
        // The focus handlers may destroy the form.
        TWeakRef self(this);
        // A nonzero HIWORD means the form is minimized, so focus is left alone.
        if (!HIWORD(Message.WParam)) FocusActiveControl();
        if (!self) return;
        TWinControl* other = FromHandle(reinterpret_cast<HWND>(Message.LParam));
        // After the first activation, OnActivate fires again only when activation comes from
        // another toolkit form.
        bool fromOtherForm = dynamic_cast<TForm*>(other) && other != this;
        if (!FActivated || fromOtherForm) {
          FActivated = true;
          Activate();
        }
        Message.Result = 0;
        return;
      }
      // Deactivation gets the window class's default handling.
      DefaultHandler(Message);
      return;
    case WM_CLOSE:
      Close();
      // Handled here, so the default procedure does not destroy the window.
      Message.Result = 0;
      return;
    default:
      TWinControl::WndProc(Message);
  }
}

}  // namespace zarvo::toolkit
