// The application object: message loop, error report and hints.
#include "toolkit/Application.h"

#include <commctrl.h>
#include <oleacc.h>

#include "platform/Text.h"
#include "toolkit/Accessibility.h"
#include "toolkit/CommonControls.h"
#include "toolkit/Form.h"
#include "toolkit/WinControl.h"

namespace zarvo::toolkit {

namespace {
// The ids of the two timers set on the hint window. Its WndProc passes every WM_TIMER id to
// TApplication::HintTimer, which tells the two apart by this id.
constexpr UINT_PTR ShowHintTimer = 1;
constexpr UINT_PTR HideHintTimer = 2;
// How long a shown hint stays up before HideHintTimer cancels it.
constexpr UINT HintShowMilliseconds = 5000;
}  // namespace

// A small top-level window that shows one hint text near the pointer.
class THintWindow : public TWinControl {
public:
  // Built with no owner: TApplication holds it in FHintWindow and destroys it itself. It starts
  // hidden, in the system's tooltip colours.
  THintWindow() : TWinControl(nullptr) {
    SetVisible(false);
    SetColor(clInfoBk);
    Font().SetColor(clInfoText);
  }
  std::wstring_view ClassName() const override { return L"THintWindow"; }

  // Sizes the window to `text` and shows it at `at` in screen coordinates without activating it.
  // DT_CALCRECT with DT_WORDBREAK wraps the text at 400 pixels and returns its height. For
  // example, a 120×16 text gets a 128×20 room, and AdjustWindowRectEx then adds the border on
  // every side.
  void ActivateHint(POINT at, const std::wstring& text) {
    SetCaption(text);
    SIZE size{0, 0};
    {
      WindowDC screen(nullptr);
      SelectedObject font(screen.get(), Font().Handle());
      RECT measure{0, 0, 400, 0};
      ::DrawTextW(screen.get(), text.c_str(), static_cast<int>(text.size()), &measure,
                  DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
      // The text's room inside the padding of PaintWindow and the window's border.
      RECT frame{0, 0, measure.right + 8, measure.bottom + 4};
      ::AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
      size = {frame.right - frame.left, frame.bottom - frame.top};
    }
    // The stored bounds are set before SetWindowPos moves the window, so the toolkit's record and
    // the shown window agree.
    SetBounds(at.x, at.y, size.cx, size.cy);
    ::SetWindowPos(Handle(), HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    // ShownHint and the accessible state read FShown, not the window's own visibility.
    FShown = true;
    NotifyAccessibleEvent(EVENT_OBJECT_SHOW);
  }
  // Hides the window only when it has already been created. The hint counts as not shown either
  // way.
  void ReleaseHint() {
    if (HandleAllocated()) ::ShowWindow(Handle(), SW_HIDE);
    FShown = false;
  }
  bool Shown() const { return FShown; }

  // Screen readers see a tooltip, which is invisible whenever no hint is shown.
  void GetAccessibleInfo(TAccessibleInfo& Info) const override {
    TWinControl::GetAccessibleInfo(Info);
    Info.Role = ROLE_SYSTEM_TOOLTIP;
    if (!FShown) Info.State |= STATE_SYSTEM_INVISIBLE;
  }

  // Timer messages go to the application's hint logic and every other message gets the normal
  // handling.
  void WndProc(TMessage& Message) override {
    if (Message.Msg == WM_TIMER) {
      Application().HintTimer(Message.WParam);
      return;
    }
    // HTTRANSPARENT sends mouse input through to the window underneath, so a hint that covers the
    // pointer never takes the mouse away from the control below.
    if (Message.Msg == WM_NCHITTEST) {
      Message.Result = HTTRANSPARENT;
      return;
    }
    TWinControl::WndProc(Message);
  }

protected:
  // A popup with no parent. WS_EX_TOOLWINDOW gives it no taskbar button, it stays above other
  // windows, and WS_EX_NOACTIVATE keeps a click from activating it.
  void CreateParams(TCreateParams& Params) override {
    TWinControl::CreateParams(Params);
    Params.Style = WS_POPUP | WS_BORDER;
    Params.ExStyle = WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE;
    Params.WndParent = nullptr;
  }
  // Draws inside a padding of 4 pixels across and 2 down. This matches the +8 and +4 that
  // ActivateHint added when it measured.
  void PaintWindow(HDC dc) override {
    RECT rect = ClientRect();
    ::InflateRect(&rect, -4, -2);
    SelectedObject font(dc, Font().Handle());
    ::SetBkMode(dc, TRANSPARENT);
    ::SetTextColor(dc, ColorToRGB(Font().Color()));
    std::wstring text = Caption();
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, DT_NOPREFIX | DT_WORDBREAK);
  }

private:
  bool FShown = false;
};

// A function-local static, built on the first call and destroyed when the process exits.
TApplication& Application() {
  static TApplication application;
  return application;
}

TApplication::TApplication() : TComponent(nullptr) {}

TApplication::~TApplication() {
  // Forms first, while the hint state they report to still exists.
  DestroyComponents();
  FHintControl = nullptr;
  FHintWindow.reset();
}

// A second call makes no second apartment, because FCom is only filled once. The common controls
// are initialised again on every call.
void TApplication::Initialize() {
  if (!FCom) FCom.emplace();
  LoadCommonControls(ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_WIN95_CLASSES);
}

void TApplication::Terminate() {
  FTerminated = true;
  // Wakes a waiting GetMessage so that Run sees the flag.
  ::PostMessageW(nullptr, WM_NULL, 0, 0);
}

// Throwing, rather than exiting at once, lets the stack unwind so that destructors run. Execute or
// HandleException catch it and keep its code.
void TApplication::Halt(int exitCode) { throw TProgramExit(exitCode); }

// Only errors from createForms are caught here. Errors raised while the loop runs go through
// Dispatch and HandleException. If Halt is called during creation, its code is returned and the
// loop never starts.
int TApplication::Execute(const std::function<void()>& createForms) {
  try {
    createForms();
  } catch (const TProgramExit& exit) {
    FExitCode = exit.ExitCode();
    return FExitCode;
  } catch (...) {
    HandleException(std::current_exception());
    return 1;
  }
  Run();
  return FExitCode;
}

// Every message from Run and Pump passes through here. A WM_KEYDOWN is first sent to its target
// control as TM_KEYPREVIEW, and a nonzero answer consumes the key before translation. Any key
// press or mouse-button press cancels a pending or shown hint.
void TApplication::Dispatch(MSG& message) {
  try {
    if (message.message == WM_KEYDOWN) {
      if (TWinControl* control = TWinControl::FromHandle(message.hwnd);
          control && control->Perform(TM_KEYPREVIEW, message.wParam, message.lParam) != 0)
        return;
    }
    if (FHintControl && (message.message == WM_KEYDOWN || message.message == WM_LBUTTONDOWN ||
                         message.message == WM_RBUTTONDOWN || message.message == WM_MBUTTONDOWN))
      CancelHint();
  } catch (...) {
    // If the preview throws, the message is reported and dropped, not dispatched.
    HandleException(std::current_exception());
    return;
  }
  ::TranslateMessage(&message);
  ::DispatchMessageW(&message);
}

// PM_REMOVE alone takes every kind of message, paint included, until the queue is empty.
void TApplication::ProcessMessages() { Pump(PM_REMOVE); }

void TApplication::ProcessMessagesExceptPaint() {
  // One question to the system when nothing waits, as it mostly does between the steps of a run;
  // an empty PeekMessage costs Wine two round trips to its server.
  if (HIWORD(::GetQueueStatus(QS_ALLINPUT & ~QS_PAINT)) == 0) return;
  // The PM_QS filters leave WM_PAINT in the queue, so invalid regions wait for the next full pump.
  Pump(PM_REMOVE | PM_QS_INPUT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE);
}

// WM_QUIT is swallowed but sets FTerminated, so Run's loop stops later. The pump itself still
// drains whatever else is waiting.
void TApplication::Pump(UINT peekFlags) {
  MSG message;
  while (::PeekMessageW(&message, nullptr, 0, 0, peekFlags)) {
    if (message.message == WM_QUIT) {
      FTerminated = true;
      continue;
    }
    Dispatch(message);
  }
}

// With no main form nothing is shown and no loop runs, so Execute returns FExitCode at once.
void TApplication::Run() {
  if (!FMainForm) return;
  // Cleared so that Run can be called again after an earlier Terminate.
  FTerminated = false;
  try {
    // An error while showing the form is reported, but the loop still starts.
    FMainForm->Show();
  } catch (...) {
    HandleException(std::current_exception());
  }
  while (!FTerminated) {
    MSG message;
    BOOL result = ::GetMessageW(&message, nullptr, 0, 0);
    // GetMessageW returns 0 for WM_QUIT and -1 on failure; either one ends the loop.
    if (result == 0 || result == -1) {
      FTerminated = true;
      break;
    }
    Dispatch(message);
  }
  // No hint timer may fire once the loop has ended.
  CancelHint();
}

void TApplication::Restore() {
  if (FMainForm && FMainForm->HandleAllocated() && ::IsIconic(FMainForm->Handle()))
    ::ShowWindow(FMainForm->Handle(), SW_RESTORE);
}

void TApplication::BringToFront() {
  if (FMainForm) FMainForm->BringToFront();
}

void TApplication::HandleException(std::exception_ptr error) {
  std::wstring text;
  try {
    // Rethrowing the pointer is what lets the catch clauses below tell the exception's type.
    std::rethrow_exception(error);
  } catch (const TProgramExit& exit) {
    // Halt from a handler: not an error, the loop ends with its code.
    FExitCode = exit.ExitCode();
    Terminate();
    return;
  } catch (const std::exception& exception) {
    // what() is read as UTF-8.
    text = platform::FromUtf8(exception.what());
  } catch (...) {
    text = L"Unknown error";
  }
  try {
    if (OnException)
      OnException(text);
    else
      ShowException(text);
  } catch (...) {
    // The report itself must not fail into a window procedure.
  }
}

void TApplication::ShowException(const std::wstring& message) {
  // A main form without a window yet gives an unowned box. With no title set, the caption is
  // "Error".
  HWND owner = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr;
  ::MessageBoxW(owner, message.c_str(), FTitle.empty() ? L"Error" : FTitle.c_str(), MB_OK | MB_ICONERROR);
}

int TApplication::MessageBox(const std::wstring& text, const std::wstring& caption, UINT flags) {
  if (OnMessageBox) return OnMessageBox(text, caption, flags);
  HWND owner = FMainForm && FMainForm->HandleAllocated() ? FMainForm->Handle() : nullptr;
  return ::MessageBoxW(owner, text.c_str(), caption.c_str(), flags);
}

LRESULT TApplication::LresultFromObject(REFIID riid, WPARAM wParam, IUnknown* object) {
  if (OnLresultFromObject) return OnLresultFromObject(riid, wParam, object);
  return oleacc::LresultFromObject(riid, wParam, object);
}

HRESULT TApplication::AnnotateAccessibleName(HWND window, const std::wstring& name) {
  if (OnAnnotateAccessibleName) return OnAnnotateAccessibleName(window, name);
  return oleacc::AnnotateName(window, name);
}

// Arms the hint for `control`: when HintPause milliseconds pass, ShowHintTimer reaches HintTimer.
// A negative pause counts as 0. A control with hints off or empty hint text returns before
// CancelHint, so it leaves any current hint as it is. The hint window is created on first use and
// kept from then on.
void TApplication::HintMouseEnter(TControl* control) {
  if (!control->ShowHint() || control->Hint().empty()) return;
  CancelHint();
  if (!FHintWindow) FHintWindow = std::make_unique<THintWindow>();
  FHintControl = control;
  ::SetTimer(FHintWindow->Handle(), ShowHintTimer, static_cast<UINT>(std::max(FHintPause, 0)), nullptr);
}

// Only the control that owns the hint cancels it. A late leave from a control the pointer already
// left for another hinted control does nothing.
void TApplication::HintMouseLeave(TControl* control) {
  if (control == FHintControl) CancelHint();
}

// FHintControl is cleared even when there is no window yet, so a timer that fires later finds no
// control and cancels.
void TApplication::CancelHint() {
  FHintControl = nullptr;
  if (!FHintWindow || !FHintWindow->HandleAllocated()) return;
  ::KillTimer(FHintWindow->Handle(), ShowHintTimer);
  ::KillTimer(FHintWindow->Handle(), HideHintTimer);
  FHintWindow->ReleaseHint();
}

// Called from TControl's destructor, so FHintControl never points at a destroyed control.
void TApplication::ControlDestroyed(TControl* control) {
  if (control == FHintControl) CancelHint();
}

// Each timer is killed as it arrives, so it fires once. The show timer shows the hint only while
// the pointer is still in the control. The hide timer, or a control that was lost, cancels the
// hint. The hint goes 20 pixels below the cursor, and the hide timer is then set for
// HintShowMilliseconds.
void TApplication::HintTimer(UINT_PTR id) {
  if (!FHintWindow) return;
  ::KillTimer(FHintWindow->Handle(), id);
  if (id == HideHintTimer || !FHintControl || !FHintControl->MouseInControl()) {
    CancelHint();
    return;
  }
  POINT cursor;
  ::GetCursorPos(&cursor);
  FHintWindow->ActivateHint({cursor.x, cursor.y + 20}, FHintControl->Hint());
  ::SetTimer(FHintWindow->Handle(), HideHintTimer, HintShowMilliseconds, nullptr);
}

// Returns the hint window's caption only while FShown is set.
std::wstring TApplication::ShownHint() const {
  return FHintWindow && FHintWindow->Shown() ? FHintWindow->Caption() : std::wstring();
}

}  // namespace zarvo::toolkit
