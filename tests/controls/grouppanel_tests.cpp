// The group panel: its Enabled reaches every control inside it at any depth and colours the
// combo boxes; the toolkit's plain setter changes only the panel.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "controls/EwCheckBox.h"
#include "controls/GroupPanel.h"
#include "controls/SB.h"
#include "tests/controls/LayoutForms.h"
#include "tests/controls/Support.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"

namespace zarvo::controls {
namespace {

using namespace zarvo::toolkit;
using zarvo::toolkit::testing::MakeTestForm;
using zarvo::toolkit::testing::TTestForm;

// A panel whose own enabled setter counts its calls.
class TCountingPanel : public TPanel {
public:
  using TPanel::TPanel;
  // Runs for every call, whether direct or from a panel's cascade, so Calls counts how often a
  // walk reached this panel. It still forwards to the base setter, so the flag really changes.
  void SetEnabled(bool value) override {
    ++Calls;
    TPanel::SetEnabled(value);
  }
  // The tests take it as 0 once SetUp is done: one GP->SetEnabled makes it 1.
  int Calls = 0;
};

// GP > Outer (counting) > Inner group panel > Combo, Box; GP > Label, Button; GP > Combo2.
class GroupPanelTest : public ::testing::Test {
protected:
  // The combo boxes are made red first, so any grey or button-text colour seen later can only come
  // from a panel's walk. HandleNeeded creates the windows whose state ExpectAll reads with
  // IsWindowEnabled.
  void SetUp() override {
    Form = MakeTestForm();
    GP = Add<TGroupPanel>(Form.get());
    Outer = Add<TCountingPanel>(GP);
    Inner = Add<TGroupPanel>(Outer);
    Combo = Add<TComboBox>(Inner);
    Box = Add<TEwCheckBox>(Inner);
    Text = Add<TLabel>(GP);
    Button = Add<TSB>(GP);
    Combo2 = Add<TComboBox>(GP);
    Combo->Font().SetColor(clRed);
    Combo2->Font().SetColor(clRed);
    Form->HandleNeeded();
  }

  // The form owns every control and frees it. The parent places the control in the tree that the
  // cascade walks, and that parent can be a panel at any depth.
  template <class T>
  T* Add(TWinControl* parent) {
    T* control = Make<T>(Form.get());
    control->SetParent(parent);
    return control;
  }

  // Checks the Enabled flag of all eight controls and names a failing one by its class. It also
  // checks the window state of the six windowed ones. The label and the speed button are judged by
  // their flag alone.
  void ExpectAll(bool enabled) {
    for (TControl* control : std::initializer_list<TControl*>{GP, Outer, Inner, Combo, Box, Text, Button, Combo2})
      EXPECT_EQ(control->Enabled(), enabled) << std::string(control->ClassName().begin(), control->ClassName().end());
    for (TWinControl* windowed : std::initializer_list<TWinControl*>{GP, Outer, Inner, Combo, Box, Combo2})
      EXPECT_EQ(::IsWindowEnabled(windowed->Handle()) != FALSE, enabled);
  }

  std::unique_ptr<TTestForm> Form;
  TGroupPanel* GP = nullptr;
  TCountingPanel* Outer = nullptr;
  TGroupPanel* Inner = nullptr;
  TComboBox* Combo = nullptr;
  TEwCheckBox* Box = nullptr;
  TLabel* Text = nullptr;
  TSB* Button = nullptr;
  TComboBox* Combo2 = nullptr;
};

// Disabling GP reaches Combo and Box through Outer and Inner, two levels down. On the way, the
// walk calls Outer's own setter exactly once.
TEST_F(GroupPanelTest, DisablingReachesEveryControlAtAnyDepthAndGraysTheComboBoxes) {
  GP->SetEnabled(false);
  ExpectAll(false);
  EXPECT_EQ(Combo->Font().Color(), clGrayText);
  EXPECT_EQ(Combo2->Font().Color(), clGrayText);
  EXPECT_EQ(Outer->Calls, 1) << "a control's own setter runs";

  // Enabling walks the same tree and sets every flag and window back to true. Each combo box ends
  // in clBtnText.
  GP->SetEnabled(true);
  ExpectAll(true);
  // Not the colour the combo boxes had before.
  EXPECT_EQ(Combo->Font().Color(), clBtnText);
  EXPECT_EQ(Combo2->Font().Color(), clBtnText);
}

// Box and Button are each disabled on their own, under an enabled GP. The panel's walk still
// enables them again.
TEST_F(GroupPanelTest, EnablingAlsoEnablesAChildThatWasDisabled) {
  Box->SetEnabled(false);
  Button->SetEnabled(false);
  GP->SetEnabled(true);
  ExpectAll(true);
}

// GP is already enabled, yet writing true walks the tree again. Outer's setter runs once per write
// (1, then 2), and the combo's red goes back to clBtnText each time.
TEST_F(GroupPanelTest, WritingTheSameValueWalksAgain) {
  ASSERT_TRUE(GP->Enabled());
  GP->SetEnabled(true);
  EXPECT_EQ(Combo->Font().Color(), clBtnText);
  EXPECT_EQ(Outer->Calls, 1);
  Combo->Font().SetColor(clRed);
  GP->SetEnabled(true);
  EXPECT_EQ(Combo->Font().Color(), clBtnText);
  EXPECT_EQ(Outer->Calls, 2);
}

TEST_F(GroupPanelTest, ThroughAPlainControlReferenceItStillCascades) {
  // SetEnabled is virtual (TCountingPanel overrides it). A call through a TControl pointer
  // therefore still reaches the group panel's cascading setter.
  static_cast<TControl*>(GP)->SetEnabled(false);
  EXPECT_FALSE(GP->Enabled());
  for (TControl* control : std::initializer_list<TControl*>{Outer, Inner, Combo, Box, Text, Button, Combo2})
    EXPECT_FALSE(control->Enabled());
  EXPECT_EQ(Combo->Font().Color(), clGrayText);
  EXPECT_EQ(Outer->Calls, 1);
}

TEST_F(GroupPanelTest, TheOwnSetterChangesOnlyThePanel) {
  // SetOwnEnabled changes only GP's flag. No child changes, the combo keeps its red, and Outer's
  // setter is never called.
  GP->SetOwnEnabled(false);
  EXPECT_FALSE(GP->Enabled());
  for (TControl* control : std::initializer_list<TControl*>{Outer, Inner, Combo, Box, Text, Button, Combo2})
    EXPECT_TRUE(control->Enabled());
  EXPECT_EQ(Combo->Font().Color(), clRed);
  EXPECT_EQ(Outer->Calls, 0);
}

TEST_F(GroupPanelTest, NestedGroupPanelCascadesOnlyBelowItself) {
  // The nested panel's walk covers only Combo and Box. Outer, Text and Combo2 sit above or beside
  // it and keep their flags and colours.
  Inner->SetEnabled(false);
  EXPECT_FALSE(Combo->Enabled());
  EXPECT_FALSE(Box->Enabled());
  EXPECT_TRUE(Outer->Enabled());
  EXPECT_TRUE(Text->Enabled());
  EXPECT_EQ(Combo->Font().Color(), clGrayText);
  EXPECT_EQ(Combo2->Font().Color(), clRed);
}

// With no children the walk has nothing to reach. The form above the panel stays enabled through
// both writes.
TEST(GroupPanelAloneTest, PanelWithoutChildrenChangesOnlyItsOwnFlag) {
  auto form = MakeTestForm();
  auto* panel = Make<TGroupPanel>(form.get());
  panel->SetParent(form.get());
  panel->SetEnabled(false);
  EXPECT_FALSE(panel->Enabled());
  EXPECT_TRUE(form->Enabled());
  panel->SetEnabled(true);
  EXPECT_TRUE(panel->Enabled());
}

TEST(GroupPanelLoadedTest, StoredEnabledChangesOnlyThePanelItself) {
  auto form = BuildForm<TGroupForm>();
  auto& gp = form->Component<TGroupPanel>(L"GP");
  // The stored GP is loaded disabled, yet Panel1 and cbLang are enabled and the combo is still
  // red. The stored value changed the panel alone.
  EXPECT_FALSE(gp.Enabled());
  EXPECT_TRUE(form->Component<TPanel>(L"Panel1").Enabled());
  auto& combo = form->Component<TComboBox>(L"cbLang");
  EXPECT_TRUE(combo.Enabled());
  EXPECT_EQ(combo.Font().Color(), clRed);
  // Once the children exist the stored property's writer reaches them.
  gp.SetEnabled(false);
  EXPECT_FALSE(combo.Enabled());
  EXPECT_EQ(combo.Font().Color(), clGrayText);
}

}  // namespace
}  // namespace zarvo::controls
