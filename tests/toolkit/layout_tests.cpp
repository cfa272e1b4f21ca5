// Building a form from its compiled description (the setup window's, made at build time from
// ui/ZarSetup.layout with toolkit classes standing in for the program's controls, and others):
// creation, properties, docking and scaling from the 120 pixels-per-inch design to the screen, and
// the order of properties and Loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Error.h"
#include "tests/support/SetupBounds.h"
#include "tests/toolkit/LayoutForms.h"
#include "tests/toolkit/Support.h"

namespace zarvo::toolkit {
namespace {

using testing::PumpFor;
using zarvo::testing::Box;
using zarvo::testing::ExpectedBounds;
using zarvo::testing::SetupBounds;

// Builds the compiled description into a new ownerless form at pixelsPerInch (0 takes the
// screen's, as a test below checks), then calls AfterConstruction.
std::unique_ptr<TLayoutForm> LoadSetupLayout(int pixelsPerInch) {
  Application().Initialize();
  auto form = std::make_unique<TLayoutForm>(nullptr);
  TLayoutBuilder layout(*form, pixelsPerInch);
  form->BuildLayout(layout);
  form->AfterConstruction();
  return form;
}

// Compares every listed control with the At120 row when pixelsPerInch is 120, and with the At96
// row otherwise. Callers therefore pass only 96 or 120.
void ExpectBounds(TForm& form, int pixelsPerInch) {
  for (const ExpectedBounds& expected : SetupBounds) {
    // Names the control in every failure message of this iteration.
    SCOPED_TRACE(::testing::PrintToString(std::wstring(expected.Name)));
    auto& control = form.Component<TControl>(expected.Name);
    const Box& bounds = pixelsPerInch == 120 ? expected.At120 : expected.At96;
    EXPECT_EQ(control.Left(), bounds.Left);
    EXPECT_EQ(control.Top(), bounds.Top);
    EXPECT_EQ(control.Width(), bounds.Width);
    // Once it has a window, a drop-down list is as high as its font makes it (it can grow to
    // the designed height, not shrink below its font's).
    auto* combo = dynamic_cast<TComboBox*>(&control);
    if (combo && combo->HandleAllocated())
      EXPECT_GE(control.Height(), bounds.Height);
    else
      EXPECT_EQ(control.Height(), bounds.Height);
  }
}

// The parameter is the pixels per inch at which the layout is built.
class LayoutAtPixelsPerInch : public ::testing::TestWithParam<int> {};

TEST_P(LayoutAtPixelsPerInch, DockingAndScalingGiveThePredictedBounds) {
  int ppi = GetParam();
  auto form = LoadSetupLayout(ppi);
  // At 96 pixels per inch the 120-pixel design scales by 96/120: 550 gives 440, and 299 gives
  // 239.2, which becomes 239.
  EXPECT_EQ(form->ClientWidth(), ppi == 120 ? 550 : 440);
  EXPECT_EQ(form->ClientHeight(), ppi == 120 ? 299 : 239);
  ExpectBounds(*form, ppi);
}

// After Show and a short pump, the client area and every windowed control's real window must match
// the scaled bounds.
TEST_P(LayoutAtPixelsPerInch, WindowsTakeTheBoundsWhenTheFormIsShown) {
  int ppi = GetParam();
  auto form = LoadSetupLayout(ppi);
  Application().SetMainForm(form.get());
  form->Show();
  PumpFor(50);
  RECT client;
  ::GetClientRect(form->Handle(), &client);
  EXPECT_EQ(client.right, ppi == 120 ? 550 : 440);
  EXPECT_EQ(client.bottom, ppi == 120 ? 299 : 239);
  ExpectBounds(*form, ppi);
  // Each windowed control's window lies where its object says.
  for (const ExpectedBounds& expected : SetupBounds) {
    auto* control = dynamic_cast<TWinControl*>(form->FindComponent(expected.Name));
    if (!control || !control->HandleAllocated()) continue;
    SCOPED_TRACE(::testing::PrintToString(std::wstring(expected.Name)));
    RECT window;
    ::GetWindowRect(control->Handle(), &window);
    ::MapWindowPoints(nullptr, control->Parent()->Handle(), reinterpret_cast<POINT*>(&window), 2);
    EXPECT_EQ(window.left, control->Left());
    EXPECT_EQ(window.top, control->Top());
    EXPECT_EQ(window.right - window.left, control->Width());
    EXPECT_EQ(window.bottom - window.top, control->Height());
  }
  Application().SetMainForm(nullptr);
}

// A designed height of 15 scales to 15 × 96 / 120 = 12. The charset, style and colour carry over
// unchanged.
TEST_P(LayoutAtPixelsPerInch, FontHeightsScaleAndTheDefaultFontStays) {
  int ppi = GetParam();
  auto form = LoadSetupLayout(ppi);
  auto& label3 = form->Component<TLabel>(L"Label3");
  EXPECT_EQ(label3.Font().Height(), ppi == 120 ? 15 : 12);
  EXPECT_EQ(label3.Font().Charset(), RUSSIAN_CHARSET);
  EXPECT_EQ(label3.Font().Style(), fsBold);
  EXPECT_EQ(form->Component<TLabel>(L"Link1").Font().Style(), fsBold | fsUnderline);
  EXPECT_EQ(form->Component<TLabel>(L"Link1").Font().Color(), clBlue);
  // Panel1 inherits GP's font F0; Panel3 and Label1 keep the form's own (not scaled).
  EXPECT_EQ(form->Component<TPanel>(L"Panel1").Font().Height(), ppi == 120 ? 15 : 12);
  // A default TFont gives the unscaled default that controls keeping the form's font must show.
  TFont systemFont;
  EXPECT_EQ(form->Component<TPanel>(L"Panel3").Font().Height(), systemFont.Height());
  EXPECT_EQ(form->Component<TLabel>(L"Label1").Font().Name(), systemFont.Name());
}

// Runs every parameterised test at the design density (120) and at 96.
INSTANTIATE_TEST_SUITE_P(DesignAndScreen, LayoutAtPixelsPerInch, ::testing::Values(120, 96));

// ScreenPixelsPerInch must equal the screen DC's LOGPIXELSX. The inner block releases the DC at
// once. Only 96 and 120 have expected bounds, hence the assertion.
TEST(Layout, TheScreensOwnPixelsPerInchIsUsedWhenNoneIsGiven) {
  int ppi = ScreenPixelsPerInch();
  {
    WindowDC screen(nullptr);
    EXPECT_EQ(ppi, ::GetDeviceCaps(screen.get(), LOGPIXELSX));
  }
  ASSERT_TRUE(ppi == 96 || ppi == 120) << ppi;
  auto form = LoadSetupLayout(0);
  ExpectBounds(*form, ppi);
}

// Scalar, list, font, cursor and visibility properties of the description reach the right
// controls. The form owns its components in the written order, from Link1 to PB.
TEST(Layout, PropertiesOfTheDescriptionReachTheControls) {
  auto form = LoadSetupLayout(120);
  EXPECT_EQ(form->Name(), L"ZarSetup");
  EXPECT_EQ(form->BorderStyle(), bsSingle);
  EXPECT_EQ(form->BorderIcons(), biSystemMenu);
  EXPECT_EQ(form->Component<TEdit>(L"Edit1").Text(), L"C:\\!ZarvoNew\\");
  auto& combo = form->Component<TComboBox>(L"cbLang");
  ASSERT_EQ(combo.Items().Count(), 2);
  EXPECT_EQ(combo.Items()[1], L"Russian (\u0420\u0443\u0441\u0441\u043a\u0438\u0439)");
  EXPECT_EQ(form->Component<TLabel>(L"Link1").Cursor(), crHandPoint);
  EXPECT_EQ(form->Component<TLabel>(L"Label13").Alignment(), taCenter);
  EXPECT_FALSE(form->Component<TPanel>(L"Panel3").Visible());
  EXPECT_EQ(form->Component<TPanel>(L"Panel3").BorderWidth(), 5);
  EXPECT_TRUE(form->Component<TSpeedButton>(L"SB2").ShowHint());
  EXPECT_FALSE(form->Component<TSpeedButton>(L"SB2").ParentShowHint());
  EXPECT_EQ(form->Component<TPanel>(L"GP").Color(), clBtnFace);
  // The components belong to the form, in the order written.
  EXPECT_EQ(form->Components(0)->Name(), L"Link1");
  EXPECT_EQ(form->Components(form->ComponentCount() - 1)->Name(), L"PB");
}

// GetTabOrderList lists controls in tab order. Only those with TabStop set are kept for
// comparison.
TEST(Layout, TabOrderFollowsTheDescription) {
  auto form = LoadSetupLayout(120);
  std::vector<TWinControl*> order;
  form->GetTabOrderList(order);
  std::vector<std::wstring> stops;
  for (TWinControl* control : order) {
    if (control->TabStop()) stops.push_back(control->Name());
  }
  EXPECT_EQ(stops, (std::vector<std::wstring>{L"cbLang", L"cbDesktop", L"cbStart", L"cbForce", L"Edit1"}));
}

// Focus arrives through window messages after Show, so the test waits for it rather than checking
// at once.
TEST(Layout, TheFirstFocusableControlGetsTheFocusWhenTheFormIsShown) {
  auto form = LoadSetupLayout(96);
  Application().SetMainForm(form.get());
  form->Show();
  ASSERT_TRUE(testing::PumpUntil([&] { return form->Component<TComboBox>(L"cbLang").Focused(); }));
  EXPECT_EQ(form->ActiveControl(), &form->Component<TComboBox>(L"cbLang"));
  Application().SetMainForm(nullptr);
}

// TMarkedPanel must receive its own property while still loading, before its child exists, and get
// Loaded only after every component. Loading is off afterwards, and a click delivered through
// Perform reaches the form once.
TEST(Layout, OwnClassesGetTheirOwnAndInheritedPropertiesThenLoaded) {
  Application().Initialize();
  auto form = std::make_unique<TMarkedForm>(nullptr);
  TLayoutBuilder layout(*form, 96);
  form->BuildLayout(layout);
  auto& outer = form->Component<TMarkedPanel>(L"Outer");
  // Properties while loading, before the child existed; Loaded after every component.
  EXPECT_EQ(outer.Events, (std::vector<std::wstring>{L"Mark=first loading=1", L"Loaded children=1"}));
  EXPECT_EQ(outer.BevelOuter(), bvNone);
  EXPECT_FALSE(outer.Loading());
  EXPECT_FALSE(form->Loading());
  EXPECT_EQ(form->Component<TLabel>(L"Inner").Parent(), static_cast<TWinControl*>(&outer));
  // Perform delivers directly, without the queue, at a point inside Outer.
  outer.Perform(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 30));
  outer.Perform(WM_LBUTTONUP, 0, MAKELPARAM(150, 30));
  EXPECT_EQ(form->Clicks, 1);
}

// A picture the build cannot find must throw TError naming it. If the build returns normally, the
// test fails.
TEST(Layout, AMissingPictureStopsTheBuildNamingIt) {
  Application().Initialize();
  TMissingPictureForm form(nullptr);
  TLayoutBuilder layout(form, 96);
  try {
    form.BuildLayout(layout);
    FAIL() << "built";
  } catch (const TError& error) {
    EXPECT_NE(std::string(error.what()).find("NOSUCHPICTURE"), std::string::npos) << error.what();
  }
}

// Resizing the client area to 600 by 320 re-runs docking. SB1 keeps its place against the right
// edge (600 - 138 = 462), and Panel1 sits at the bottom of GP (289 - 30 = 259).
TEST(Layout, DockedControlsFollowAResizedParent) {
  auto form = LoadSetupLayout(120);
  auto& gp = form->Component<TPanel>(L"GP");
  form->SetClientSize(600, 320);
  EXPECT_EQ(gp.Width(), 600);
  EXPECT_EQ(gp.Height(), 289);
  EXPECT_EQ(form->Component<TControl>(L"SB1").Left(), 600 - 138);
  EXPECT_EQ(form->Component<TControl>(L"Panel1").Top(), 289 - 30);
  // A hidden docked control leaves its space to the rest.
  form->Component<TControl>(L"Panel4").Hide();
  EXPECT_EQ(form->Component<TControl>(L"Bevel1").Top(), 0);
  EXPECT_EQ(form->Component<TControl>(L"Panel6").Top(), 2);
  // Undocking keeps the bounds the control has.
  auto& label4 = form->Component<TControl>(L"Label4");
  RECT before = label4.BoundsRect();
  // Switching docking off keeps the bounds docking gave the control.
  label4.SetAlign(alNone);
  EXPECT_EQ(label4.BoundsRect().top, before.top);
  EXPECT_EQ(label4.BoundsRect().right, before.right);
}

}  // namespace
}  // namespace zarvo::toolkit
