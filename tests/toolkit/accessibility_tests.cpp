// Accessibility: the toolkit's accessible objects read as a screen reader reads them (names,
// roles, states, locations, children), WM_GETOBJECT handing out exactly that object, default
// actions run after the client's call returns, the WinEvents raised, and objects that outlive
// their control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/AccessibleClient.h"
#include "tests/toolkit/Support.h"
#include "toolkit/Accelerator.h"
#include "toolkit/Accessibility.h"
#include "toolkit/Bevel.h"
#include "toolkit/CustomControl.h"
#include "toolkit/Edit.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/SpeedButton.h"

namespace zarvo::toolkit {
namespace {

using testing::PumpFor;
using testing::PumpUntil;
using zarvo::testing::ChildId;
using zarvo::testing::ChildObject;
using zarvo::testing::Identity;
using zarvo::testing::ReadElement;
using zarvo::testing::TElement;
using zarvo::testing::TWinEvent;
using zarvo::testing::TWinEventRecorder;

struct AcceleratorCase {
  const wchar_t* Caption;
  wchar_t Accelerator;
  const wchar_t* Spoken;
  const wchar_t* Shortcut;
};

TEST(AcceleratorTest, ReadsTheMarkAndTheSpokenCaption) {
  const AcceleratorCase cases[] = {
      {L"", 0, L"", L""},
      {L"Plain", 0, L"Plain", L""},
      {L"&Folder", L'F', L"Folder", L"Alt+F"},
      {L"Create &desktop icon", L'd', L"Create desktop icon", L"Alt+D"},
      {L"R&&D", 0, L"R&D", L""},
      {L"R&&D &now", L'n', L"R&D now", L"Alt+N"},
      {L"Ends with &", 0, L"Ends with &", L""},
      {L"&Пуск", L'П', L"Пуск", L"Alt+П"},
  };
  for (const AcceleratorCase& c : cases) {
    SCOPED_TRACE(c.Caption);
    EXPECT_EQ(AcceleratorOf(c.Caption), c.Accelerator);
    EXPECT_EQ(WithoutAccelerator(c.Caption), c.Spoken);
    EXPECT_EQ(AcceleratorShortcut(c.Caption), c.Shortcut);
  }
  // Either case of the key, and nothing for a caption without one.
  EXPECT_TRUE(IsAccelerator(L'd', L"Create &desktop icon"));
  EXPECT_TRUE(IsAccelerator(L'D', L"Create &desktop icon"));
  EXPECT_TRUE(IsAccelerator(L'п', L"&Пуск"));
  EXPECT_FALSE(IsAccelerator(L'c', L"Create &desktop icon"));
  EXPECT_FALSE(IsAccelerator(L'D', L"R&&D"));
}

// A windowed control that takes the focus.
class TFocusTarget : public TCustomControl {
public:
  explicit TFocusTarget(TComponent* AOwner) : TCustomControl(AOwner) { SetTabStop(true); }
  std::wstring_view ClassName() const override { return L"TFocusTarget"; }
};

class AccessibilityTest : public testing::SharedFormTest {
protected:
  void SetUp() override {
    Panel = Make<TPanel>(FForm.get());
    Panel->SetBounds(10, 20, 300, 200);
    Panel->SetParent(FForm.get());
    Label = Add<TLabel>(5, 5, 80, 20);
    Label->SetAutoSize(false);
    Label->SetCaption(L"&Folder");
    Bevel = Add<TBevel>(5, 30, 200, 2);
    Button = Add<TSpeedButton>(100, 40, 30, 25);
    Button->SetHint(L"Select folder");
    Button->OnClick = [this](TObject*) { ++Clicks; };
    Edit = Add<TEdit>(5, 70, 150, 24);
    Edit->SetText(L"C:\\Folder\\");
    Plain = Add<TLabel>(5, 100, 80, 20);
    Plain->SetShowAccelChar(false);
    Plain->SetCaption(L"R&D");
    Focus = Add<TFocusTarget>(5, 130, 50, 20);
    PumpFor(20);
  }
  void TearDown() override {
    Application().OnLresultFromObject = nullptr;
    Application().OnAnnotateAccessibleName = nullptr;
    if (Panel) FForm->DestroyComponent(Panel);
    PumpFor(20);
  }

  template <class T>
  T* Add(int left, int top, int width, int height) {
    // Owned by the panel: they go with it.
    T* control = Make<T>(Panel);
    control->SetBounds(left, top, width, height);
    control->SetParent(Panel);
    return control;
  }

  // The panel's client area on the screen, the origin of its children.
  RECT OnScreen(const TControl& control) {
    POINT origin{control.Left(), control.Top()};
    ::ClientToScreen(Panel->Handle(), &origin);
    return {origin.x, origin.y, origin.x + control.Width(), origin.y + control.Height()};
  }

  TPanel* Panel = nullptr;
  TLabel* Label = nullptr;
  TBevel* Bevel = nullptr;
  TSpeedButton* Button = nullptr;
  TEdit* Edit = nullptr;
  TLabel* Plain = nullptr;
  TFocusTarget* Focus = nullptr;
  int Clicks = 0;
};

TEST_F(AccessibilityTest, WindowlessChildrenAreSimpleElementsWithTheirRolesNamesAndLocations) {
  auto object = Panel->AccessibleObject();
  long count = 0;
  ASSERT_EQ(object->get_accChildCount(&count), S_OK);
  EXPECT_EQ(count, 6);

  struct Expected {
    TControl* Control;
    long Role;
    const wchar_t* Name;
    const wchar_t* Description;
    const wchar_t* Action;
  };
  const Expected cases[] = {
      {Label, ROLE_SYSTEM_STATICTEXT, L"Folder", L"", L""},
      {Bevel, ROLE_SYSTEM_SEPARATOR, L"", L"", L""},
      {Button, ROLE_SYSTEM_PUSHBUTTON, L"Select folder", L"", L"Press"},
      {Plain, ROLE_SYSTEM_STATICTEXT, L"R&D", L"", L""},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(std::wstring(e.Name));
    const long id = e.Control->AccessibleChildId();
    IDispatch* none = reinterpret_cast<IDispatch*>(1);
    EXPECT_EQ(object->get_accChild(ChildId(id), &none), S_FALSE);
    EXPECT_EQ(none, nullptr);
    TElement element = ReadElement(object.get(), id);
    EXPECT_EQ(element.Role, e.Role);
    EXPECT_EQ(element.Name, e.Name);
    EXPECT_EQ(element.Description, e.Description);
    EXPECT_EQ(element.DefaultAction, e.Action);
    EXPECT_EQ(element.State & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_UNAVAILABLE), 0);
    const RECT expected = OnScreen(*e.Control);
    EXPECT_TRUE(::EqualRect(&element.Location, &expected));
  }
  // A caption names the control; the hint then describes it.
  Button->SetCaption(L"&Browse");
  TElement button = ReadElement(object.get(), Button->AccessibleChildId());
  EXPECT_EQ(button.Name, L"Browse");
  EXPECT_EQ(button.Description, L"Select folder");

  // The panel itself: a client area at its window's place, inside the form's object.
  TElement panel = ReadElement(object.get());
  EXPECT_EQ(panel.Role, ROLE_SYSTEM_CLIENT);
  RECT window;
  ::GetWindowRect(Panel->Handle(), &window);
  EXPECT_TRUE(::EqualRect(&panel.Location, &window));
  platform::ComPtr<IDispatch> parent;
  ASSERT_EQ(object->get_accParent(parent.put()), S_OK);
  EXPECT_EQ(Identity(parent.get()), Identity(FForm->AccessibleObject().get()));
}

TEST_F(AccessibilityTest, WindowedChildrenAreObjectsAndSystemControlsKeepTheSystemsObject) {
  auto object = Panel->AccessibleObject();
  auto own = ChildObject(object.get(), Focus->AccessibleChildId());
  ASSERT_TRUE(own);
  EXPECT_EQ(Identity(own.get()), Identity(Focus->AccessibleObject().get()));

  auto edit = ChildObject(object.get(), Edit->AccessibleChildId());
  ASSERT_TRUE(edit);
  EXPECT_NE(Identity(edit.get()), Identity(Edit->AccessibleObject().get()));
  platform::ComPtr<IAccessible> system;
  ASSERT_EQ(oleacc::CreateStdAccessibleObject(Edit->Handle(), OBJID_CLIENT, IID_IAccessible,
                                              reinterpret_cast<void**>(system.put())),
            S_OK);
  TElement fromTree = ReadElement(edit.get());
  TElement fromSystem = ReadElement(system.get());
  EXPECT_EQ(fromTree.Role, ROLE_SYSTEM_TEXT);
  EXPECT_EQ(fromTree.Role, fromSystem.Role);
  EXPECT_EQ(fromTree.Value, L"C:\\Folder\\");
  // A windowed child is asked through its own object, not by number.
  BSTR name = nullptr;
  EXPECT_EQ(object->get_accName(ChildId(Edit->AccessibleChildId()), &name), E_INVALIDARG);
  EXPECT_EQ(object->get_accName(ChildId(99), &name), E_INVALIDARG);
  EXPECT_EQ(name, nullptr);
}

TEST_F(AccessibilityTest, StatesFollowVisibilityEnabledStateAndFocus) {
  auto object = Panel->AccessibleObject();
  auto focus = Focus->AccessibleObject();
  EXPECT_EQ(ReadElement(focus.get()).State & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED), STATE_SYSTEM_FOCUSABLE);
  Focus->SetFocus();
  PumpFor(20);
  ASSERT_TRUE(Focus->Focused());
  EXPECT_EQ(ReadElement(focus.get()).State & (STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED),
            STATE_SYSTEM_FOCUSABLE | STATE_SYSTEM_FOCUSED);
  VARIANT focused;
  ::VariantInit(&focused);
  ASSERT_EQ(object->get_accFocus(&focused), S_OK);
  ASSERT_EQ(focused.vt, VT_DISPATCH);
  EXPECT_EQ(Identity(focused.pdispVal), Identity(focus.get()));
  ::VariantClear(&focused);
  // Nothing of a window without the focus takes it: a panel is not focusable.
  EXPECT_EQ(ReadElement(object.get()).State & STATE_SYSTEM_FOCUSABLE, 0);

  Label->Hide();
  EXPECT_NE(ReadElement(object.get(), Label->AccessibleChildId()).State & STATE_SYSTEM_INVISIBLE, 0);
  Label->Show();
  Panel->SetEnabled(false);
  EXPECT_NE(ReadElement(object.get(), Label->AccessibleChildId()).State & STATE_SYSTEM_UNAVAILABLE, 0);
  EXPECT_NE(ReadElement(object.get()).State & STATE_SYSTEM_UNAVAILABLE, 0);
  // A control in a hidden parent cannot be seen either, though its own Visible is on.
  Panel->SetEnabled(true);
  Panel->Hide();
  EXPECT_NE(ReadElement(object.get(), Button->AccessibleChildId()).State & STATE_SYSTEM_INVISIBLE, 0);
  EXPECT_NE(ReadElement(focus.get()).State & STATE_SYSTEM_INVISIBLE, 0);
}

TEST_F(AccessibilityTest, GetObjectHandsOutTheControlsObjectForTheClientAreaOnly) {
  struct Call {
    IID Riid;
    WPARAM WParam;
    IUnknown* Object;
  };
  std::vector<Call> calls;
  LRESULT answer = 0x1234;
  Application().OnLresultFromObject = [&](REFIID riid, WPARAM wParam, IUnknown* object) {
    calls.push_back({riid, wParam, Identity(object)});
    return answer;
  };
  HWND panel = Panel->Handle();
  EXPECT_EQ(::SendMessageW(panel, WM_GETOBJECT, 7, static_cast<LPARAM>(OBJID_CLIENT)), 0x1234);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_TRUE(::IsEqualIID(calls[0].Riid, IID_IAccessible));
  EXPECT_EQ(calls[0].WParam, 7u);
  EXPECT_EQ(calls[0].Object, Identity(Panel->AccessibleObject().get()));
  // The object id as a 32-bit value without its sign extended.
  EXPECT_EQ(::SendMessageW(panel, WM_GETOBJECT, 0, static_cast<LPARAM>(static_cast<DWORD>(OBJID_CLIENT))), 0x1234);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].Object, calls[0].Object);

  // Other objects, and every object of a system control, are the system's business.
  const LONG uiaRoot = -25;  // what UI Automation asks for
  for (LONG id : {OBJID_WINDOW, OBJID_VSCROLL, OBJID_CARET, uiaRoot})
    EXPECT_EQ(::SendMessageW(panel, WM_GETOBJECT, 0, static_cast<LPARAM>(id)), 0) << id;
  EXPECT_EQ(::SendMessageW(Edit->Handle(), WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0);
  EXPECT_EQ(calls.size(), 2u);

  // An object that cannot be handed out leaves the default answer.
  answer = E_NOINTERFACE;
  EXPECT_EQ(::SendMessageW(panel, WM_GETOBJECT, 0, static_cast<LPARAM>(OBJID_CLIENT)), 0);
  EXPECT_EQ(calls.size(), 3u);
}

TEST_F(AccessibilityTest, ALabelNamesItsControlAndItsAcceleratorFocusesIt) {
  using Annotation = std::pair<HWND, std::wstring>;
  std::vector<Annotation> annotations;
  Application().OnAnnotateAccessibleName = [&](HWND window, const std::wstring& name) {
    annotations.emplace_back(window, name);
    return S_OK;
  };
  TWinEventRecorder recorder;
  HWND edit = Edit->Handle();
  // The system's edit box cannot see a windowless label: the label's text is annotated on it.
  Label->SetFocusControl(Edit);
  EXPECT_EQ(annotations, (std::vector<Annotation>{{edit, L"Folder"}}));
  Label->SetCaption(L"  Install &folder ");
  EXPECT_EQ(annotations.back(), (Annotation{edit, L"Install folder"}));
  PumpFor(30);
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_NAMECHANGE, edit, OBJID_CLIENT, CHILDID_SELF}));
  // The label's accelerator moves the focus to its control.
  Focus->SetFocus();
  EXPECT_EQ(FForm->Perform(TM_DIALOGCHAR, L'F', 0), 1);
  EXPECT_TRUE(Edit->Focused());
  EXPECT_EQ(FForm->Perform(TM_DIALOGCHAR, L'x', 0), 0);

  // A control of the toolkit's own takes the text as its name, with no annotation.
  const size_t before = annotations.size();
  Plain->SetFocusControl(Focus);
  EXPECT_EQ(ReadElement(Focus->AccessibleObject().get()).Name, L"R&D");
  EXPECT_EQ(annotations.size(), before);

  // A window made again is named again; one that goes takes its annotation with it.
  Edit->RecreateWnd();
  HWND again = Edit->Handle();
  ASSERT_GE(annotations.size(), before + 2);
  EXPECT_EQ(annotations[before], (Annotation{edit, L""}));
  EXPECT_EQ(annotations.back(), (Annotation{again, L"Install folder"}));
  Panel->DestroyComponent(Edit);
  Edit = nullptr;
  EXPECT_EQ(annotations.back(), (Annotation{again, L""}));
  // A label whose control has gone names nothing.
  Label->SetCaption(L"Elsewhere");
  EXPECT_EQ(annotations.back(), (Annotation{again, L""}));
}

TEST_F(AccessibilityTest, DefaultActionRunsAfterTheCallReturns) {
  auto object = Panel->AccessibleObject();
  const long button = Button->AccessibleChildId();
  ASSERT_EQ(object->accDoDefaultAction(ChildId(button)), S_OK);
  EXPECT_EQ(Clicks, 0);
  ASSERT_TRUE(PumpUntil([&] { return Clicks == 1; }));
  PumpFor(20);
  EXPECT_EQ(Clicks, 1);

  // Nothing to do, or nothing a user could do now.
  EXPECT_EQ(object->accDoDefaultAction(ChildId(Label->AccessibleChildId())), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(object->accDoDefaultAction(ChildId(CHILDID_SELF)), DISP_E_MEMBERNOTFOUND);
  Button->SetEnabled(false);
  EXPECT_EQ(object->accDoDefaultAction(ChildId(button)), E_FAIL);
  Button->SetEnabled(true);
  Button->Hide();
  EXPECT_EQ(object->accDoDefaultAction(ChildId(button)), E_FAIL);
  Button->Show();
  PumpFor(20);
  EXPECT_EQ(Clicks, 1);

  // Asked for and then taken out before its turn: the action does not follow it back.
  ASSERT_EQ(object->accDoDefaultAction(ChildId(button)), S_OK);
  Button->SetParent(nullptr);
  Button->SetParent(Panel);
  PumpFor(50);
  EXPECT_EQ(Clicks, 1);

  // Asked for and then destroyed before its turn: nothing runs.
  ASSERT_EQ(object->accDoDefaultAction(ChildId(Button->AccessibleChildId())), S_OK);
  Panel->DestroyComponent(Button);
  Button = nullptr;
  PumpFor(50);
  EXPECT_EQ(Clicks, 1);
}

TEST_F(AccessibilityTest, ChangesAreAnnouncedAsWinEvents) {
  TWinEventRecorder recorder;
  ASSERT_TRUE(recorder.Hooked());
  HWND panel = Panel->Handle();
  const LONG label = Label->AccessibleChildId();
  Label->SetCaption(L"Install folder");
  Label->Hide();
  Label->Show();
  Focus->SetEnabled(false);
  Edit->SetText(L"D:\\");
  PumpFor(50);
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_NAMECHANGE, panel, OBJID_CLIENT, label}));
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_HIDE, panel, OBJID_CLIENT, label}));
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_SHOW, panel, OBJID_CLIENT, label}));
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_STATECHANGE, Focus->Handle(), OBJID_CLIENT, CHILDID_SELF}));
  // The edit box's text is its value, which the system announces by its own rules.
  EXPECT_FALSE(recorder.Saw({EVENT_OBJECT_NAMECHANGE, Edit->Handle(), OBJID_CLIENT, CHILDID_SELF}));

  // Inside a hidden panel a change is nothing anyone could see.
  recorder.Events.clear();
  Panel->Hide();
  PumpFor(20);
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_HIDE, panel, OBJID_CLIENT, CHILDID_SELF}));
  Label->Hide();
  PumpFor(20);
  EXPECT_FALSE(recorder.Saw({EVENT_OBJECT_HIDE, panel, OBJID_CLIENT, label}));

  // Focus moves are announced by the system for the focused window's client object.
  Panel->Show();
  Focus->SetEnabled(true);
  recorder.Events.clear();
  Focus->SetFocus();
  PumpFor(50);
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_FOCUS, Focus->Handle(), OBJID_CLIENT, CHILDID_SELF}));
}

TEST_F(AccessibilityTest, NavigationAndHitTestingFindTheChildren) {
  auto object = Panel->AccessibleObject();
  VARIANT found;
  ::VariantInit(&found);
  ASSERT_EQ(object->accNavigate(NAVDIR_FIRSTCHILD, ChildId(CHILDID_SELF), &found), S_OK);
  EXPECT_EQ(found.vt, VT_I4);
  EXPECT_EQ(found.lVal, Label->AccessibleChildId());
  ASSERT_EQ(object->accNavigate(NAVDIR_NEXT, ChildId(Label->AccessibleChildId()), &found), S_OK);
  EXPECT_EQ(found.lVal, Bevel->AccessibleChildId());
  ASSERT_EQ(object->accNavigate(NAVDIR_PREVIOUS, ChildId(Label->AccessibleChildId()), &found), S_FALSE);
  EXPECT_EQ(found.vt, VT_EMPTY);
  ASSERT_EQ(object->accNavigate(NAVDIR_LASTCHILD, ChildId(CHILDID_SELF), &found), S_OK);
  ASSERT_EQ(found.vt, VT_DISPATCH);
  EXPECT_EQ(Identity(found.pdispVal), Identity(Focus->AccessibleObject().get()));
  ::VariantClear(&found);
  // From a windowed child's own object, its siblings through the parent's.
  ASSERT_EQ(Focus->AccessibleObject()->accNavigate(NAVDIR_PREVIOUS, ChildId(CHILDID_SELF), &found), S_OK);
  EXPECT_EQ(found.vt, VT_I4);
  EXPECT_EQ(found.lVal, Plain->AccessibleChildId());

  RECT button = OnScreen(*Button);
  ASSERT_EQ(object->accHitTest(button.left + 3, button.top + 3, &found), S_OK);
  EXPECT_EQ(found.vt, VT_I4);
  EXPECT_EQ(found.lVal, Button->AccessibleChildId());
  RECT edit = OnScreen(*Edit);
  ASSERT_EQ(object->accHitTest(edit.left + 3, edit.top + 3, &found), S_OK);
  EXPECT_EQ(found.vt, VT_DISPATCH);
  ::VariantClear(&found);
  RECT panel;
  ::GetWindowRect(Panel->Handle(), &panel);
  ASSERT_EQ(object->accHitTest(panel.right - 2, panel.bottom - 2, &found), S_OK);
  EXPECT_EQ(found.vt, VT_I4);
  EXPECT_EQ(found.lVal, CHILDID_SELF);
  EXPECT_EQ(object->accHitTest(panel.right + 5, panel.bottom + 5, &found), S_FALSE);
  EXPECT_EQ(found.vt, VT_EMPTY);
}

TEST_F(AccessibilityTest, AnObjectKeptAfterItsControlIsDestroyedAnswersNotConnected) {
  auto object = Panel->AccessibleObject();
  auto focus = Focus->AccessibleObject();
  // A child that goes takes its number with it.
  const long plain = Plain->AccessibleChildId();
  Panel->DestroyComponent(Plain);
  Plain = nullptr;
  BSTR text = nullptr;
  EXPECT_EQ(object->get_accName(ChildId(plain), &text), E_INVALIDARG);

  FForm->DestroyComponent(Panel);
  Panel = nullptr;
  Focus = nullptr;
  for (IAccessible* gone : {object.get(), focus.get()}) {
    VARIANT self = ChildId(CHILDID_SELF);
    VARIANT result;
    ::VariantInit(&result);
    long number = 0;
    IDispatch* dispatch = nullptr;
    const std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"get_accName", [&] { return gone->get_accName(self, &text); }},
        {"get_accValue", [&] { return gone->get_accValue(self, &text); }},
        {"get_accDefaultAction", [&] { return gone->get_accDefaultAction(self, &text); }},
        {"get_accRole", [&] { return gone->get_accRole(self, &result); }},
        {"get_accState", [&] { return gone->get_accState(self, &result); }},
        {"get_accChildCount", [&] { return gone->get_accChildCount(&number); }},
        {"get_accChild", [&] { return gone->get_accChild(ChildId(1), &dispatch); }},
        {"get_accParent", [&] { return gone->get_accParent(&dispatch); }},
        {"get_accFocus", [&] { return gone->get_accFocus(&result); }},
        {"accLocation", [&] { return gone->accLocation(&number, &number, &number, &number, self); }},
        {"accNavigate", [&] { return gone->accNavigate(NAVDIR_FIRSTCHILD, self, &result); }},
        {"accHitTest", [&] { return gone->accHitTest(0, 0, &result); }},
        {"accSelect", [&] { return gone->accSelect(SELFLAG_TAKEFOCUS, self); }},
        {"accDoDefaultAction", [&] { return gone->accDoDefaultAction(ChildId(1)); }},
    };
    for (const auto& [name, call] : calls) EXPECT_EQ(call(), CO_E_OBJNOTCONNECTED) << name;
    EXPECT_EQ(text, nullptr);
    EXPECT_EQ(dispatch, nullptr);
  }
}

}  // namespace
}  // namespace zarvo::toolkit
