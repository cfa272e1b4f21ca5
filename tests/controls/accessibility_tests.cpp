// What the own controls tell a screen reader: the check box as a check button whose default
// action clicks it and whose state changes are announced, the styled button as a push button
// (the default one marked), the hyperlink label as a link that jumps, the group panel as a
// grouping.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/EwCheckBox.h"
#include "controls/GroupPanel.h"
#include "controls/Link.h"
#include "controls/SB.h"
#include "controls/ShellOpen.h"
#include "tests/support/AccessibleClient.h"
#include "tests/toolkit/Support.h"

namespace zarvo::controls {
namespace {

using namespace zarvo::toolkit;
using toolkit::testing::PumpFor;
using toolkit::testing::PumpUntil;
using zarvo::testing::ChildId;
using zarvo::testing::ReadElement;
using zarvo::testing::TElement;
using zarvo::testing::TWinEventRecorder;

// Each test builds, on the shared form, a group panel holding a check box, a default button, a
// captionless button with a hint, and a link. TearDown destroys the panel and, with it, the
// controls made with the panel as owner.
class OwnControlsAccessibilityTest : public toolkit::testing::SharedFormTest {
protected:
  void SetUp() override {
    Group = Make<TGroupPanel>(FForm.get());
    Group->SetBounds(0, 0, 380, 280);
    Group->SetParent(FForm.get());
    Box = Make<TEwCheckBox>(Group);
    Box->SetBounds(10, 10, 300, 23);
    Box->SetParent(Group);
    // The '&' makes F the accelerator. It is read back as the "Alt+F" shortcut and does not appear
    // in the name.
    Box->SetCaption(L"&Forced installation");
    Box->OnClick = [this](TObject*) { Log.push_back(Box->Checked() ? L"click checked" : L"click unchecked"); };
    Install = Make<TSB>(Group);
    Install->SetBounds(200, 240, 138, 30);
    Install->SetParent(Group);
    Install->SetCaption(L"Install >>");
    // sbOk makes this the default button. It is reported with STATE_SYSTEM_DEFAULT, and clicking
    // it sets the form's modal result.
    Install->SetSbType(sbOk);
    Install->OnClick = [this](TObject*) { Log.push_back(L"install"); };
    Browse = Make<TSB>(Group);
    Browse->SetBounds(340, 40, 29, 28);
    Browse->SetParent(Group);
    // With no caption, the hint is what gives this button its accessible name.
    Browse->SetHint(L"Select folder");
    Site = Make<TLink>(Group);
    Site->SetBounds(10, 80, 250, 20);
    Site->SetParent(Group);
    Site->SetCaption(L"Official website of the program ");
    Site->SetLink(L"https://www.zarvo.example/desktop/");
    Site->OnClick = [this](TObject*) { Log.push_back(L"link"); };
    // Lets the new windows be created and painted before a test reads them.
    PumpFor(20);
  }
  void TearDown() override {
    FForm->DestroyComponent(Group);
    PumpFor(20);
  }

  TGroupPanel* Group = nullptr;
  TEwCheckBox* Box = nullptr;
  TSB* Install = nullptr;
  TSB* Browse = nullptr;
  TLink* Site = nullptr;
  std::vector<std::wstring> Log;
};

// The box answers through an accessible object of its own. The buttons and the link are read as
// children of the group's object, addressed by their AccessibleChildId.
TEST_F(OwnControlsAccessibilityTest, EachControlSaysWhatItIs) {
  auto group = Group->AccessibleObject();
  EXPECT_EQ(ReadElement(group.get()).Role, ROLE_SYSTEM_GROUPING);

  TElement box = ReadElement(Box->AccessibleObject().get());
  EXPECT_EQ(box.Role, ROLE_SYSTEM_CHECKBUTTON);
  EXPECT_EQ(box.Name, L"Forced installation");
  EXPECT_EQ(box.Shortcut, L"Alt+F");
  EXPECT_EQ(box.DefaultAction, L"Check");
  // The mask keeps two bits, and the expected value requires the box to be focusable and
  // unchecked.
  EXPECT_EQ(box.State & (STATE_SYSTEM_CHECKED | STATE_SYSTEM_FOCUSABLE), STATE_SYSTEM_FOCUSABLE);
  Box->SetChecked(true);
  box = ReadElement(Box->AccessibleObject().get());
  EXPECT_NE(box.State & STATE_SYSTEM_CHECKED, 0);
  EXPECT_EQ(box.DefaultAction, L"Uncheck");
  Box->SetRound(true);
  box = ReadElement(Box->AccessibleObject().get());
  // Making the box round changes its role to a radio button.
  EXPECT_EQ(box.Role, ROLE_SYSTEM_RADIOBUTTON);
  // A checked round box is cleared only by checking another.
  EXPECT_EQ(box.DefaultAction, L"Check");

  struct Expected {
    TControl* Control;
    long Role;
    const wchar_t* Name;
    const wchar_t* Value;
    const wchar_t* Action;
    long State;
  };
  const Expected cases[] = {
      {Install, ROLE_SYSTEM_PUSHBUTTON, L"Install >>", L"", L"Press", STATE_SYSTEM_DEFAULT},
      {Browse, ROLE_SYSTEM_PUSHBUTTON, L"Select folder", L"", L"Press", 0},
      {Site, ROLE_SYSTEM_LINK, L"Official website of the program ", L"https://www.zarvo.example/desktop/", L"Jump",
       STATE_SYSTEM_LINKED},
  };
  for (const Expected& e : cases) {
    SCOPED_TRACE(std::wstring(e.Name));
    TElement element = ReadElement(group.get(), e.Control->AccessibleChildId());
    EXPECT_EQ(element.Role, e.Role);
    EXPECT_EQ(element.Name, e.Name);
    EXPECT_EQ(element.Value, e.Value);
    EXPECT_EQ(element.DefaultAction, e.Action);
    // The whole state is compared, so no bit beyond the expected one may be set.
    EXPECT_EQ(element.State, e.State);
  }
  // The cascade of the group panel shows in every control's state.
  Group->SetEnabled(false);
  // Disabling only the group must show as unavailable both on the box's own object and on a child
  // read through the group.
  EXPECT_NE(ReadElement(Box->AccessibleObject().get()).State & STATE_SYSTEM_UNAVAILABLE, 0);
  EXPECT_NE(ReadElement(group.get(), Install->AccessibleChildId()).State & STATE_SYSTEM_UNAVAILABLE, 0);
}

TEST_F(OwnControlsAccessibilityTest, DefaultActionsClickAsTheMouseDoes) {
  std::vector<std::wstring> opened;
  // Replaces the shell open for the test's lifetime and records the link's target instead of
  // opening it.
  TShellOpenReplacement shell([&](const std::wstring& target) { opened.push_back(target); });
  auto box = Box->AccessibleObject();
  auto group = Group->AccessibleObject();
  const VARIANT self = ChildId(CHILDID_SELF);

  // The default action only queues the click, so the following wait pumps messages until OnClick
  // has run.
  ASSERT_EQ(box->accDoDefaultAction(self), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Log.size() == 1; }));
  EXPECT_TRUE(Box->Checked());
  ASSERT_EQ(box->accDoDefaultAction(self), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Log.size() == 2; }));
  EXPECT_FALSE(Box->Checked());
  // The box changes first, then OnClick runs, as for a mouse click.
  EXPECT_EQ(Log, (std::vector<std::wstring>{L"click checked", L"click unchecked"}));

  // Both actions are requested through the group's object, and one wait then covers both clicks.
  ASSERT_EQ(group->accDoDefaultAction(ChildId(Install->AccessibleChildId())), S_OK);
  ASSERT_EQ(group->accDoDefaultAction(ChildId(Site->AccessibleChildId())), S_OK);
  ASSERT_TRUE(PumpUntil([&] { return Log.size() == 4; }));
  EXPECT_EQ(Log[2], L"install");
  EXPECT_EQ(Log[3], L"link");
  EXPECT_EQ(opened, (std::vector<std::wstring>{L"https://www.zarvo.example/desktop/"}));
  // The default button hands its modal result to the form, as its click does.
  EXPECT_EQ(FForm->ModalResult(), mrOk);
  // Cleared so that a later test using the shared form does not start with a modal result.
  FForm->SetModalResult(mrNone);

  Box->SetEnabled(false);
  // A disabled box refuses with E_FAIL. The pause afterwards shows that no click was queued
  // anyway.
  EXPECT_EQ(box->accDoDefaultAction(self), E_FAIL);
  PumpFor(30);
  EXPECT_EQ(Log.size(), 4u);
  EXPECT_FALSE(Box->Checked());
}

TEST_F(OwnControlsAccessibilityTest, ACheckStateChangeIsAnnouncedOnce) {
  TWinEventRecorder recorder;
  ASSERT_TRUE(recorder.Hooked());
  Box->SetChecked(true);
  // The second call repeats the same value, so the test requires exactly one state-change event
  // for the pair.
  Box->SetChecked(true);
  PumpFor(30);
  const zarvo::testing::TWinEvent change{EVENT_OBJECT_STATECHANGE, Box->Handle(), OBJID_CLIENT, CHILDID_SELF};
  EXPECT_EQ(recorder.Count(EVENT_OBJECT_STATECHANGE), 1);
  EXPECT_TRUE(recorder.Saw(change));

  // The caption that names the box, and the button's caption, are announced when they change.
  recorder.Events.clear();
  // A non-ASCII caption, which must be read back unchanged as the accessible name.
  Box->SetCaption(L"Принудительная установка");
  Install->SetCaption(L"Close");
  PumpFor(30);
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_NAMECHANGE, Box->Handle(), OBJID_CLIENT, CHILDID_SELF}));
  // The button's name change is raised on the group's window, identified by the button's child id
  // rather than by a window of its own.
  EXPECT_TRUE(recorder.Saw({EVENT_OBJECT_NAMECHANGE, Group->Handle(), OBJID_CLIENT, Install->AccessibleChildId()}));
  EXPECT_EQ(ReadElement(Box->AccessibleObject().get()).Name, L"Принудительная установка");
}

}  // namespace
}  // namespace zarvo::controls
