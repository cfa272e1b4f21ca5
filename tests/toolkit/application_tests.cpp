// The application object and the form: COM apartment, the error report (through its seam and
// as a real message box), creation and activation handlers, the window class name, user
// messages, closing the main form and the message loop.
#include <gtest/gtest.h>

#include <objbase.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "tests/toolkit/Support.h"
#include "toolkit/Panel.h"
#include "toolkit/SpeedButton.h"

namespace zarvo::toolkit {
namespace {

using testing::PumpFor;
using testing::PumpUntil;

// Initialize must leave the thread in a single-threaded apartment. A second CoInitializeEx with
// the same model returns S_FALSE, and asking for the multithreaded model returns
// RPC_E_CHANGED_MODE; either result would differ if Initialize had chosen another model or none.
TEST(Application, InitializeMakesTheThreadASingleThreadedApartment) {
  Application().Initialize();
  HRESULT again = ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  EXPECT_EQ(again, S_FALSE) << "already initialised, as a single-threaded apartment";
  // S_FALSE still counts as success and adds a reference to the apartment, so it is balanced here
  // to leave the apartment as Initialize set it up.
  if (SUCCEEDED(again)) ::CoUninitialize();
  EXPECT_EQ(::CoInitializeEx(nullptr, COINIT_MULTITHREADED), RPC_E_CHANGED_MODE);
}

// Each test here uses the form shared by SharedFormTest (FForm) as the main form under a known
// title, which the message-box test below looks for.
class ApplicationTest : public testing::SharedFormTest {
protected:
  void SetUp() override {
    Application().SetMainForm(FForm.get());
    Application().SetTitle(L"Toolkit test");
  }
  // Clearing the seam after each test returns error reports to the real message box, so a later
  // test that sets no handler never writes into a vector of a test that has already ended.
  void TearDown() override { Application().OnException = nullptr; }

  // A click on a windowless button, as the mouse makes it.
  static void ClickAt(TControl& button) {
    // The button has no window, so the press goes to its parent's window, in the parent's client
    // coordinates, 2 pixels inside the button's top-left corner.
    LPARAM at = MAKELPARAM(button.Left() + 2, button.Top() + 2);
    HWND parent = button.Parent()->Handle();
    ::PostMessageW(parent, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(parent, WM_LBUTTONUP, 0, at);
    // Dispatches both posted messages, so the click handler has run, and any error has been
    // reported, before ClickAt returns.
    Application().ProcessMessages();
  }

};


// Only the first click throws. One report, a visible form and no termination show that the error
// was caught at the handler. The second click proves the button still works and adds no report.
TEST_F(ApplicationTest, AnExceptionInAHandlerIsReportedAndTheWindowStaysUsable) {
  std::vector<std::wstring> reports;
  Application().OnException = [&](const std::wstring& text) { reports.push_back(text); };
  TSpeedButton button(nullptr);
  button.SetBounds(10, 10, 50, 25);
  button.SetParent(FForm.get());
  int clicks = 0;
  button.OnClick = [&](TObject*) {
    if (++clicks == 1) throw std::runtime_error("Disk full \xd0\x94");  // UTF-8 text
  };
  ClickAt(button);
  // The exception text is UTF-8, and the report must carry it as the matching wide character, not
  // as the two raw bytes.
  ASSERT_EQ(reports, std::vector<std::wstring>{L"Disk full \u0414"});
  EXPECT_TRUE(::IsWindowVisible(FForm->Handle()));
  EXPECT_FALSE(Application().Terminated());
  ClickAt(button);
  EXPECT_EQ(clicks, 2);
  EXPECT_EQ(reports.size(), 1u);
  // Unparents the stack-local button before it is destroyed, because the shared form outlives this
  // test.
  button.SetParent(nullptr);
}

// A thrown value that is not a std::exception is reported as "Unknown error". The sent message is
// handled synchronously and is reported first. The posted one is reported only when
// ProcessMessages dispatches it, so the expected order is sent, then posted.
TEST_F(ApplicationTest, ExceptionsOfAnyKindAndFromMessageHandlersAreReported) {
  std::vector<std::wstring> reports;
  Application().OnException = [&](const std::wstring& text) { reports.push_back(text); };
  FForm->SetMessageHandler(WM_USER + 40, [](TMessage&) { throw 42; });
  FForm->SetMessageHandler(WM_USER + 41, [](TMessage&) { throw std::logic_error("wrong"); });
  // SendMessage still returns 0 after the handler threw, so the exception did not escape into the
  // window procedure's caller.
  EXPECT_EQ(::SendMessageW(FForm->Handle(), WM_USER + 40, 0, 0), 0);
  ::PostMessageW(FForm->Handle(), WM_USER + 41, 0, 0);
  Application().ProcessMessages();
  EXPECT_EQ(reports, (std::vector<std::wstring>{L"Unknown error", L"wrong"}));
  // Removes both handlers so that later tests sharing the form do not trigger them.
  FForm->SetMessageHandler(WM_USER + 40, nullptr);
  FForm->SetMessageHandler(WM_USER + 41, nullptr);
}

// Finds the error box another thread's code is showing, reads its text and presses OK.
std::wstring CloseMessageBox(const wchar_t* title, std::atomic<bool>& stop) {
  // Polls every 20 ms until a box appears or the caller sets stop. The caller must set stop,
  // otherwise a box that never appears keeps this thread looping forever.
  while (!stop) {
    // Looks for a top-level window of the system dialog class that message boxes use, with the
    // given title.
    HWND box = ::FindWindowW(L"#32770", title);
    if (box) {
      wchar_t text[256] = {};
      ::GetDlgItemTextW(box, 0xFFFF, text, 256);
      wchar_t caption[64] = {};
      ::GetWindowTextW(box, caption, 64);
      ::PostMessageW(box, WM_COMMAND, IDOK, 0);
      // Result is "caption|text". Posting IDOK closes the box, which ends the modal loop blocking
      // the other thread.
      return std::wstring(caption) + L"|" + text;
    }
    ::Sleep(20);
  }
  // Returned only when stop was set before any box was found.
  return L"no box";
}

// No OnException is set, so the report is a modal message box titled with the application title.
// The click does not return until that box is closed.
TEST_F(ApplicationTest, WithoutASeamTheReportIsAMessageBoxOwnedByTheMainForm) {
  TSpeedButton button(nullptr);
  button.SetBounds(10, 10, 50, 25);
  button.SetParent(FForm.get());
  button.OnClick = [](TObject*) { throw std::runtime_error("Access denied"); };
  std::atomic<bool> stop{false};
  std::wstring seen;
  // The closer must start before the click, since ClickAt blocks inside the box's modal loop until
  // the thread presses OK.
  std::thread closer([&] { seen = CloseMessageBox(L"Toolkit test", stop); });
  ClickAt(button);  // returns once the box is closed
  // Setting stop after the click ends the thread's polling even if no box ever appeared, so join
  // cannot hang.
  stop = true;
  closer.join();
  EXPECT_EQ(seen, L"Toolkit test|Access denied");
  EXPECT_TRUE(::IsWindowVisible(FForm->Handle()));
  // The form goes on handling messages.
  int handled = 0;
  // Handling a sent message after the box closed shows that the form's window procedure still
  // dispatches.
  FForm->SetMessageHandler(WM_USER + 42, [&](TMessage&) { ++handled; });
  ::SendMessageW(FForm->Handle(), WM_USER + 42, 0, 0);
  EXPECT_EQ(handled, 1);
  FForm->SetMessageHandler(WM_USER + 42, nullptr);
  button.SetParent(nullptr);
}

// The registered window class name must equal the form's class name, and FindWindow by that class
// must find this very window. The Caption property and the window text must agree.
TEST_F(ApplicationTest, TheWindowClassNameIsTheFormsClassName) {
  wchar_t name[64] = {};
  ::GetClassNameW(FForm->Handle(), name, 64);
  EXPECT_STREQ(name, L"TToolkitTestForm");
  EXPECT_EQ(::FindWindowW(L"TToolkitTestForm", nullptr), FForm->Handle());
  EXPECT_EQ(FForm->Caption(), L"Toolkit test");
  wchar_t text[64] = {};
  ::GetWindowTextW(FForm->Handle(), text, 64);
  EXPECT_STREQ(text, L"Toolkit test");
}

// The handler records each delivery and passes it on. One posted message (dispatched by
// ProcessMessages) plus one sent message gives two entries. The send returns 0 after
// DefaultHandler.
TEST_F(ApplicationTest, AUserMessageReachesItsHandlerWhichCanPassItOn) {
  // A program's own message, as the setup's hand-over (WM_USER + 3) is.
  constexpr UINT UserMessage = WM_USER + 3;
  std::vector<std::pair<WPARAM, LPARAM>> seen;
  FForm->SetMessageHandler(UserMessage, [&](TMessage& message) {
    seen.emplace_back(message.WParam, message.LParam);
    FForm->DefaultHandler(message);
  });
  ::PostMessageW(FForm->Handle(), UserMessage, 0, 0);
  Application().ProcessMessages();
  EXPECT_EQ(::SendMessageW(FForm->Handle(), UserMessage, 0, 0), 0);
  EXPECT_EQ(seen.size(), 2u);
  FForm->SetMessageHandler(UserMessage, nullptr);
}

// PumpFor lets the minimise take effect before it is checked. Restore must then bring the main
// form out of the iconic state.
TEST_F(ApplicationTest, RestoreBringsAMinimisedMainFormBack) {
  ::ShowWindow(FForm->Handle(), SW_MINIMIZE);
  PumpFor(50);
  ASSERT_TRUE(::IsIconic(FForm->Handle()));
  Application().Restore();
  PumpFor(50);
  EXPECT_FALSE(::IsIconic(FForm->Handle()));
  Application().BringToFront();
  EXPECT_TRUE(::IsWindowVisible(FForm->Handle()));
}

// A form whose handlers record what they see.
class TRecordingForm : public TForm {
public:
  // A fixed 200 by 100 client area with only the system menu. Its handlers append to Events in the
  // order they fire.
  explicit TRecordingForm(TComponent* AOwner) : TForm(AOwner) {
    SetClientSize(200, 100);
    SetBorderStyle(bsSingle);
    SetBorderIcons(biSystemMenu);
    OnCreate = [this](TObject* sender) {
      // Records whether OnCreate ran before the window existed, and whether the sender was the
      // form itself.
      Events.push_back(std::wstring(L"create") + (HandleAllocated() ? L" with window" : L" without window") +
                       (sender == this ? L"" : L" other sender"));
    };
    OnActivate = [this](TObject*) { Events.push_back(L"activate"); };
  }
  // This name also becomes the window class name, as the test on class names checks for the shared
  // form.
  std::wstring_view ClassName() const override { return L"TRecordingForm"; }
  std::vector<std::wstring> Events;
};

// OnCreate runs while the form is being made, so there is no window yet. Show leads to one
// activation. A modal box owned by the form must not add a second activation, but returning from
// another form of the program must. That makes exactly three events.
TEST(Form, OnCreateRunsBeforeTheWindowExistsAndOnActivateOnFirstActivation) {
  Application().Initialize();
  auto form = NewForm<TRecordingForm>();
  EXPECT_EQ(form->Events, std::vector<std::wstring>{L"create without window"});
  EXPECT_FALSE(form->HandleAllocated());
  Application().SetMainForm(form.get());
  form->Show();
  EXPECT_TRUE(PumpUntil([&] { return form->Events.size() == 2; }));
  EXPECT_EQ(form->Events.back(), L"activate");
  // Another window of the program coming and going is not a new activation of the form...
  std::thread closer;
  std::atomic<bool> stop{false};
  // The box below blocks this thread, so another thread has to close it.
  closer = std::thread([&] { CloseMessageBox(L"Question", stop); });
  ::MessageBoxW(form->Handle(), L"?", L"Question", MB_OK);
  stop = true;
  closer.join();
  // Gives any late activation time to arrive; none may, so the count stays at 2.
  PumpFor(100);
  EXPECT_EQ(form->Events.size(), 2u);
  // ...but coming back from another form is.
  auto other = NewForm<TRecordingForm>();
  other->Show();
  // A slow desktop may activate the new form late; wait for it rather than guess a delay.
  EXPECT_TRUE(PumpUntil([&] { return ::GetActiveWindow() == other->Handle(); }));
  ::SetActiveWindow(form->Handle());
  // Waits for the third event, then pumps a while longer, so the next check also catches a
  // duplicate activation.
  EXPECT_TRUE(PumpUntil([&] { return form->Events.size() >= 3; }));
  PumpFor(100);
  EXPECT_EQ(form->Events.size(), 3u);
  // Destroys the second form before clearing the main form, leaving no window of this test behind.
  other.reset();
  Application().SetMainForm(nullptr);
}

// bsSingle with biSystemMenu gives a caption and a close box, but no sizing frame and no minimise
// or maximise box. The client area stays 200 by 100.
TEST(Form, AFixedSingleBorderWithOnlyTheCloseBox) {
  Application().Initialize();
  auto form = NewForm<TRecordingForm>();
  form->SetPosition(poScreenCenter);
  HWND window = form->Handle();
  LONG_PTR style = ::GetWindowLongPtrW(window, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  RECT client;
  ::GetClientRect(window, &client);
  EXPECT_EQ(client.right, 200);
  EXPECT_EQ(client.bottom, 100);
  // Centred on the screen.
  RECT outer;
  ::GetWindowRect(window, &outer);
  // poScreenCenter centres the outer rectangle with integer division. For example, a 1920-pixel
  // screen and a 216-pixel-wide window give a left edge of (1920 - 216) / 2 = 852.
  EXPECT_EQ(outer.left, (::GetSystemMetrics(SM_CXSCREEN) - (outer.right - outer.left)) / 2);
  EXPECT_EQ(outer.top, (::GetSystemMetrics(SM_CYSCREEN) - (outer.bottom - outer.top)) / 2);
}

// A main form with an empty Caption shows the application title in its window text, while the
// property itself stays empty. Other forms are not affected, and a caption of its own replaces the
// title.
TEST(Form, AMainFormWithoutACaptionShowsTheApplicationTitle) {
  Application().Initialize();
  Application().SetTitle(L"Zarvo LITE");
  auto form = NewForm<TRecordingForm>();
  auto other = NewForm<TRecordingForm>();
  Application().SetMainForm(form.get());
  EXPECT_EQ(form->Caption(), L"");
  wchar_t text[64] = {};
  ::GetWindowTextW(form->Handle(), text, 64);
  EXPECT_STREQ(text, L"Zarvo LITE");
  ::GetWindowTextW(other->Handle(), text, 64);
  EXPECT_STREQ(text, L"");
  form->SetCaption(L"Own caption");
  ::GetWindowTextW(form->Handle(), text, 64);
  EXPECT_STREQ(text, L"Own caption");
  Application().SetMainForm(nullptr);
}

// Run must show the hidden main form, handle the WM_CLOSE already waiting in the queue, mark the
// application terminated and return. The window is not destroyed, and the form was activated on
// the way.
TEST(Form, RunShowsTheMainFormAndReturnsWhenItIsClosed) {
  Application().Initialize();
  auto form = NewForm<TRecordingForm>();
  Application().SetMainForm(form.get());
  ASSERT_FALSE(form->Visible());
  // The close request waits in the queue until Run handles it.
  HWND window = form->Handle();
  ::PostMessageW(window, WM_CLOSE, 0, 0);
  Application().Run();
  EXPECT_TRUE(Application().Terminated());
  EXPECT_TRUE(form->Visible());
  EXPECT_TRUE(::IsWindow(window)) << "the window stays until the program ends";
  EXPECT_EQ(form->Events.back(), L"activate");
  Application().SetMainForm(nullptr);
}

// The close arrives in a nested ProcessMessages inside a click handler. It sets Terminated at once
// but leaves the form shown, and Run returns only after the handler has finished.
TEST(Form, ClosingTheMainFormDuringAHandlerEndsTheLoopOnlyAfterIt) {
  Application().Initialize();
  auto form = NewForm<TRecordingForm>();
  Application().SetMainForm(form.get());
  TSpeedButton button(nullptr);
  button.SetBounds(0, 0, 20, 20);
  button.SetParent(form.get());
  std::vector<std::wstring> steps;
  button.OnClick = [&](TObject*) {
    steps.push_back(L"start");
    ::PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
    Application().ProcessMessages();  // the close arrives while the handler works
    steps.push_back(Application().Terminated() ? L"asked to end" : L"not asked");
    steps.push_back(::IsWindowVisible(form->Handle()) ? L"still shown" : L"hidden");
  };
  ::PostMessageW(form->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
  ::PostMessageW(form->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
  // The posted press and release at (5,5) fall inside the 20 by 20 button, so Run dispatches the
  // click that posts the close.
  Application().Run();
  EXPECT_EQ(steps, (std::vector<std::wstring>{L"start", L"asked to end", L"still shown"}));
  button.SetParent(nullptr);
  Application().SetMainForm(nullptr);
}

// A form whose creation handler ends the program, as a setup that finds another one running does.
class THaltingForm : public TForm {
public:
  // OnCreate calls Halt during construction. The destructor logs whether a window had been made by
  // then, into a log that must outlive the form.
  explicit THaltingForm(TComponent* AOwner, int code, std::vector<std::wstring>& log) : TForm(AOwner), FLog(log) {
    OnCreate = [code](TObject*) { Application().Halt(code); };
  }
  ~THaltingForm() override { FLog.push_back(HandleAllocated() ? L"destroyed with a window" : L"destroyed"); }
  std::wstring_view ClassName() const override { return L"THaltingForm"; }

private:
  std::vector<std::wstring>& FLog;
};

// Halt inside a creation handler must leave Execute with its code without returning to
// CreateForm's caller. The half-made form is destroyed without a window, never becomes the main
// form, and the application's component count returns to what it was.
TEST(Halt, FromACreationHandlerItEndsExecuteWithItsCodeAndNoWindowEverExists) {
  Application().Initialize();
  std::vector<std::wstring> log;
  const int components = Application().ComponentCount();
  int after = -1;
  int code = Application().Execute([&] {
    // The extra arguments follow the owner and are passed on to the THaltingForm constructor.
    Application().CreateForm<THaltingForm>(7, log);
    after = 0;  // never reached
  });
  EXPECT_EQ(code, 7);
  EXPECT_EQ(Application().ExitCode(), 7);
  EXPECT_EQ(after, -1);
  EXPECT_EQ(log, std::vector<std::wstring>{L"destroyed"});
  EXPECT_EQ(Application().MainForm(), nullptr);
  EXPECT_EQ(Application().ComponentCount(), components);
  EXPECT_EQ(::FindWindowW(L"THaltingForm", nullptr), nullptr);
}

// Halt called from a message handler inside Execute's loop ends the loop with code 4 and sets
// Terminated, and it is not reported as an error.
TEST(Halt, FromAHandlerInTheLoopItEndsTheLoopWithItsCodeAndIsNoError) {
  Application().Initialize();
  std::vector<std::wstring> errors;
  Application().OnException = [&](const std::wstring& text) { errors.push_back(text); };
  TRecordingForm* created = nullptr;
  int code = Application().Execute([&] {
    created = Application().CreateForm<TRecordingForm>();
    created->SetMessageHandler(WM_USER + 9, [](TMessage&) { Application().Halt(4); });
    ::PostMessageW(created->Handle(), WM_USER + 9, 0, 0);
  });
  Application().OnException = nullptr;
  EXPECT_EQ(code, 4);
  EXPECT_TRUE(Application().Terminated());
  EXPECT_TRUE(errors.empty()) << ::testing::PrintToString(errors);
  // The created form is unset as the main form before it is destroyed through the application, its
  // owner.
  Application().SetMainForm(nullptr);
  Application().DestroyComponent(created);
}

// An exception thrown while the forms are created is reported once through OnException, and
// Execute returns 1.
TEST(Halt, AnErrorWhileTheFormsAreCreatedIsReportedAndGivesOne) {
  Application().Initialize();
  std::vector<std::wstring> errors;
  Application().OnException = [&](const std::wstring& text) { errors.push_back(text); };
  int code = Application().Execute([] { throw std::runtime_error("no window today"); });
  Application().OnException = nullptr;
  EXPECT_EQ(code, 1);
  EXPECT_EQ(errors, std::vector<std::wstring>{L"no window today"});
}

// ProcessMessages must notice WM_QUIT and set Terminated, even outside Run.
TEST(Form, ProcessMessagesSeesAQuitRequest) {
  Application().Initialize();
  ::PostQuitMessage(0);
  Application().ProcessMessages();
  EXPECT_TRUE(Application().Terminated());
}

// ParentForm walks up through the panel to the form. SetModalResult on it stores mrOk, which
// equals 1. A button under a panel that has no form gets nullptr.
TEST(Form, AModalResultFieldAndTheOutermostForm) {
  auto form = NewForm<TRecordingForm>();
  TPanel panel(nullptr);
  panel.SetParent(form.get());
  TSpeedButton button(nullptr);
  button.SetParent(&panel);
  EXPECT_EQ(button.ParentForm(), form.get());
  EXPECT_EQ(form->ModalResult(), mrNone);
  button.ParentForm()->SetModalResult(mrOk);
  EXPECT_EQ(form->ModalResult(), 1);
  TPanel loose(nullptr);
  button.SetParent(&loose);
  EXPECT_EQ(button.ParentForm(), nullptr);
  // Unparents in reverse order of building, before the stack objects are destroyed.
  button.SetParent(nullptr);
  panel.SetParent(nullptr);
}

}  // namespace
}  // namespace zarvo::toolkit
