// Painting: Repaint paints at once and Invalidate later, for windowed and windowless controls;
// painting into a memory device context; the canvas; the picture object and its resource
// loader.
#include <gtest/gtest.h>

#include "platform/Win32Error.h"
#include <algorithm>
#include <thread>
#include <vector>

#include "tests/support/WinTestSupport.h"
#include "tests/toolkit/Support.h"
#include "toolkit/Bevel.h"
#include "toolkit/CustomControl.h"
#include "toolkit/GraphicControl.h"
#include "toolkit/Label.h"
#include "toolkit/Panel.h"
#include "toolkit/SpeedButton.h"

namespace zarvo::toolkit {
namespace {

using testing::PumpFor;

// Counts the calls the toolkit makes to Paint on any control base that offers Canvas, ClientRect
// and a virtual Paint; the fill uses whatever brush the canvas holds when Paint runs.
template <class Base>
class TPaintCounter : public Base {
public:
  explicit TPaintCounter(TComponent* AOwner) : Base(AOwner) {}
  std::wstring_view ClassName() const override { return L"TPaintCounter"; }
  // Only ever incremented, so a test reads it before and after a step and compares the difference.
  int Paints = 0;

protected:
  // The counter is bumped before drawing, so each call is counted even if filling the client
  // rectangle were to fail.
  void Paint() override {
    ++Paints;
    Base::Canvas().FillRect(Base::ClientRect());
  }
};

// The fixture's shared form, FForm, outlives each test, so every test detaches its control again
// before the control goes out of scope.
class PaintTest : public testing::SharedFormTest {};

// Needs a control already parented to a shown form. Trace: with Paints at n, Repaint gives n+1,
// two Invalidates leave n+1, and one pump gives n+2, because both invalidations merge into a
// single pending paint.
template <class Control>
void ExpectRepaintAtOnceInvalidateLater(Control& control) {
  // Lets the paints from parenting and showing finish first, so that `before` does not miss a
  // paint still waiting in the queue.
  PumpFor(100);
  int before = control.Paints;
  control.Repaint();
  EXPECT_EQ(control.Paints, before + 1) << "Repaint paints before it returns";
  control.Invalidate();
  control.Invalidate();
  EXPECT_EQ(control.Paints, before + 1) << "Invalidate does not paint at once";
  Application().ProcessMessages();
  EXPECT_EQ(control.Paints, before + 2) << "two invalidations, one paint";
}

TEST_F(PaintTest, AWindowedControlRepaintsAtOnceAndInvalidatesForLater) {
  TPaintCounter<TCustomControl> control(nullptr);
  control.SetBounds(10, 10, 100, 50);
  control.SetParent(FForm.get());
  ExpectRepaintAtOnceInvalidateLater(control);
  // Detaches from the shared form before the control on the stack is destroyed.
  control.SetParent(nullptr);
}

// A control that notes the messages its window procedure sees.
class TMessageNoter : public TPaintCounter<TCustomControl> {
public:
  using TPaintCounter::TPaintCounter;
  // Every message the window procedure receives, in arrival order, so a test can look for one by
  // value.
  std::vector<UINT> Seen;
  // Logs the message, then forwards it, so it is still handled as usual.
  void WndProc(TMessage& Message) override {
    Seen.push_back(Message.Msg);
    TPaintCounter::WndProc(Message);
  }
};

struct WaitingCase {
  const char* Case;
  // Leaves one message of its kind waiting for the control's window; returns the message.
  UINT (*Leave)(HWND window, std::thread& sender);
};

// RegisterWindowMessageW returns the same value for the same string throughout the session, so the
// cases and the check compare one value.
const UINT TestMessage = ::RegisterWindowMessageW(L"ZarvoPaintTestMessage");

class PumpingExceptPaint : public testing::SharedFormTest, public ::testing::WithParamInterface<WaitingCase> {};

// A long run pumps between its steps without painting: whatever waits is handled, and what the
// run left invalid is painted later.
TEST_P(PumpingExceptPaint, HandlesWhatWaitsAndLeavesThePaintForLater) {
  TMessageNoter control(nullptr);
  control.SetBounds(10, 10, 100, 50);
  control.SetParent(FForm.get());
  PumpFor(100);
  const int before = control.Paints;
  // The invalidation comes before the message is left waiting, so a paint and the other message
  // are pending together when the pump runs.
  control.Invalidate();
  std::thread sender;
  const UINT message = GetParam().Leave(control.Handle(), sender);
  // Clears what was seen while parenting and pumping, so the check below covers only what
  // ProcessMessagesExceptPaint handled.
  control.Seen.clear();
  Application().ProcessMessagesExceptPaint();
  // The sender thread ends once its message is answered or its 5000 ms timeout runs out, so the
  // join cannot wait forever.
  if (sender.joinable()) sender.join();
  EXPECT_NE(std::find(control.Seen.begin(), control.Seen.end(), message), control.Seen.end()) << "handled";
  EXPECT_EQ(control.Paints, before) << "nothing painted";
  // GetUpdateRect returns nonzero while the window's update region is not empty.
  EXPECT_TRUE(::GetUpdateRect(control.Handle(), nullptr, FALSE)) << "still invalid";
  Application().ProcessMessages();
  EXPECT_EQ(control.Paints, before + 1);
  EXPECT_FALSE(::GetUpdateRect(control.Handle(), nullptr, FALSE));
  ::KillTimer(control.Handle(), 1);
  control.SetParent(nullptr);
}

// Three ways a message can be waiting: one posted to the queue, one sent from another thread
// (delivered only while this thread retrieves messages), and a timer that has run out.
INSTANTIATE_TEST_SUITE_P(
    Kinds, PumpingExceptPaint,
    ::testing::Values(
        WaitingCase{"posted",
                    [](HWND window, std::thread&) {
                      ::PostMessageW(window, TestMessage, 0, 0);
                      return TestMessage;
                    }},
        WaitingCase{"sent from another thread",
                    [](HWND window, std::thread& sender) {
                      // SendMessageTimeoutW blocks the sender until this thread handles the
                      // message or 5000 ms pass.
                      sender = std::thread([window] {
                        ::SendMessageTimeoutW(window, TestMessage, 0, 0, SMTO_NORMAL, 5000, nullptr);
                      });
                      // The sender waits for the reply once the message is in this thread's queue.
                      const DWORD start = ::GetTickCount();
                      // The high word of GetQueueStatus shows the kinds of message now in the
                      // queue. Polling every millisecond, for at most 5 seconds, keeps the case
                      // from returning before the sent message has arrived.
                      while (!(HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) &&
                             ::GetTickCount() - start < 5000)
                        ::Sleep(1);
                      return TestMessage;
                    }},
        WaitingCase{"a timer that has run out",
                    [](HWND window, std::thread&) {
                      ::SetTimer(window, 1, USER_TIMER_MINIMUM, nullptr);
                      ::Sleep(50);
                      // The 50 ms sleep outlasts the USER_TIMER_MINIMUM interval, so a WM_TIMER is
                      // due. Timer 1 keeps running until the test kills it.
                      return static_cast<UINT>(WM_TIMER);
                    }}),
    zarvo::testing::CaseName());

TEST_F(PaintTest, AWindowlessControlRepaintsAtOnceAndInvalidatesForLater) {
  TPaintCounter<TGraphicControl> control(nullptr);
  control.SetBounds(150, 10, 100, 50);
  control.SetParent(FForm.get());
  ExpectRepaintAtOnceInvalidateLater(control);
  // Hidden, it is not painted.
  control.Hide();
  // Lets the repaint of the area the hidden control left behind run before counting.
  PumpFor(50);
  int before = control.Paints;
  control.Repaint();
  Application().ProcessMessages();
  // Neither the direct Repaint nor the pump paints a hidden control.
  EXPECT_EQ(control.Paints, before);
  control.SetParent(nullptr);
}

// A 24-bit picture to paint into, white.
void WhiteBitmap(TBitmap& bitmap, int width, int height) {
  bitmap.SetSize(width, height);
  bitmap.Canvas().Brush().SetColor(clWhite);
  // Untouched pixels read back as clWhite, which the tests use to tell painted pixels from
  // unpainted ones.
  bitmap.Canvas().FillRect({0, 0, width, height});
}

TEST(PaintTo, PaintsAControlAndItsChildrenIntoAMemoryContextWithoutAWindow) {
  TPanel panel(nullptr);
  panel.SetBounds(0, 0, 60, 40);
  panel.SetBevelOuter(bvNone);
  panel.SetColor(clRed);
  TLabel label(nullptr);
  label.SetAutoSize(false);
  label.SetBounds(10, 10, 20, 20);
  label.SetParent(&panel);
  label.SetColor(clLime);
  TPanel inner(nullptr);
  inner.SetBevelOuter(bvNone);
  inner.SetBounds(40, 0, 20, 20);
  inner.SetColor(clBlue);
  inner.SetParent(&panel);
  // The panel has no window, so the check below shows that painting works without one.
  ASSERT_FALSE(panel.HandleAllocated());

  TBitmap bitmap;
  WhiteBitmap(bitmap, 80, 60);
  // The offset (5, 5) maps panel pixel (x, y) to bitmap pixel (x+5, y+5). Trace: (16, 16) is panel
  // (11, 11), inside the label's 10..30 square; (50, 10) is panel (45, 5), inside the inner
  // panel's 40..60 by 0..20.
  panel.PaintTo(bitmap.Canvas().Handle(), 5, 5);
  EXPECT_EQ(bitmap.Pixel(6, 6), clRed);
  EXPECT_EQ(bitmap.Pixel(16, 16), clLime);     // the windowless child, over the panel
  EXPECT_EQ(bitmap.Pixel(50, 10), clBlue);     // the windowed child that can be painted so
  EXPECT_EQ(bitmap.Pixel(70, 50), clWhite);    // outside the panel: untouched
  EXPECT_EQ(bitmap.Pixel(2, 2), clWhite);
  // Painting into a context did not create a window either.
  EXPECT_FALSE(panel.HandleAllocated());
}

TEST(PaintTo, ABevelLineLiesAlongItsBottomEdge) {
  TBevel bevel(nullptr);
  bevel.SetShape(bsBottomLine);
  bevel.SetBounds(0, 0, 10, 4);
  TBitmap bitmap;
  WhiteBitmap(bitmap, 10, 4);
  bitmap.Canvas().Brush().SetColor(clBlack);
  // Black covers the white, so a row the bevel leaves untouched reads black and cannot be mistaken
  // for a light highlight.
  bitmap.Canvas().FillRect({0, 0, 10, 4});
  bevel.PaintTo(bitmap.Canvas().Handle(), 0, 0);
  // In this 4-pixel-high bevel the bottom line takes only the last two rows: 2 in shadow and 3 in
  // highlight. Row 1 stays black.
  EXPECT_EQ(bitmap.Pixel(5, 1), clBlack);
  EXPECT_EQ(ColorToRGB(bitmap.Pixel(5, 2)), ColorToRGB(clBtnShadow));
  EXPECT_EQ(ColorToRGB(bitmap.Pixel(5, 3)), ColorToRGB(clBtnHighlight));
}

TEST(PaintTo, APanelDrawsItsBevelsAroundItsBorder) {
  TPanel panel(nullptr);
  panel.SetBounds(0, 0, 20, 20);
  panel.SetBevelOuter(bvLowered);
  panel.SetBevelInner(bvRaised);
  panel.SetBorderWidth(2);
  panel.SetColor(clYellow);
  TBitmap bitmap;
  WhiteBitmap(bitmap, 20, 20);
  panel.PaintTo(bitmap.Canvas().Handle(), 0, 0);
  // Pixels read back as plain RGB, while clBtnShadow and clBtnHighlight are system colours, so
  // both sides are converted before comparing.
  COLORREF shadow = ColorToRGB(clBtnShadow);
  COLORREF highlight = ColorToRGB(clBtnHighlight);
  EXPECT_EQ(ColorToRGB(bitmap.Pixel(0, 5)), shadow);      // outer, lowered: dark top-left
  EXPECT_EQ(ColorToRGB(bitmap.Pixel(19, 5)), highlight);  // and light bottom-right
  EXPECT_EQ(bitmap.Pixel(1, 5), clYellow);                // the border in the panel's colour
  EXPECT_EQ(bitmap.Pixel(2, 5), clYellow);
  EXPECT_EQ(ColorToRGB(bitmap.Pixel(3, 5)), highlight);   // inner, raised: light top-left
  // Counting in from the right: column 19 is the outer bevel and columns 18 and 17 are the border,
  // so the inner bevel's dark edge falls on column 16.
  EXPECT_EQ(ColorToRGB(bitmap.Pixel(16, 5)), shadow);
  EXPECT_EQ(bitmap.Pixel(10, 10), clYellow);
  RECT client = panel.ClientRect();
  // The client rectangle still spans the full 20 pixels; bevels and border do not shrink it.
  EXPECT_EQ(client.right, 20);
}

// The rows of `bitmap` that hold a pixel of `color`: first and last, -1 when none.
std::pair<int, int> RowsWith(TBitmap& bitmap, TColor color) {
  int first = -1, last = -1;
  for (int y = 0; y < bitmap.Height(); ++y) {
    for (int x = 0; x < bitmap.Width(); ++x) {
      if (bitmap.Pixel(x, y) == color) {
        if (first < 0) first = y;
        last = y;
        break;
      }
    }
  }
  return {first, last};
}

// The same scan with columns in place of rows: the first and last columns holding `color`, or -1
// for both when none does.
std::pair<int, int> ColumnsWith(TBitmap& bitmap, TColor color) {
  int first = -1, last = -1;
  for (int x = 0; x < bitmap.Width(); ++x) {
    for (int y = 0; y < bitmap.Height(); ++y) {
      if (bitmap.Pixel(x, y) == color) {
        if (first < 0) first = x;
        last = x;
        break;
      }
    }
  }
  return {first, last};
}

struct LabelCase {
  const char* Case;
  TAlignment Alignment;
  TTextLayout Layout;
  const wchar_t* Caption;
};

class LabelPainting : public ::testing::TestWithParam<LabelCase> {};

TEST_P(LabelPainting, PlacesItsTextByAlignmentAndLayout) {
  const LabelCase& c = GetParam();
  TLabel label(nullptr);
  // With AutoSize off, the label keeps the 200 x 80 bounds that the position checks below measure
  // against.
  label.SetAutoSize(false);
  label.SetBounds(0, 0, 200, 80);
  label.SetColor(clWhite);
  label.Font().SetColor(clBlack);
  label.Font().SetHeight(16);
  label.SetAlignment(c.Alignment);
  label.SetLayout(c.Layout);
  label.SetCaption(c.Caption);
  TBitmap bitmap;
  WhiteBitmap(bitmap, 200, 80);
  label.PaintTo(bitmap.Canvas().Handle(), 0, 0);
  auto [top, bottom] = RowsWith(bitmap, clBlack);
  auto [left, right] = ColumnsWith(bitmap, clBlack);
  ASSERT_GE(top, 0) << "no text drawn";
  // A caption with a CR counts as two lines, since a lone CR starts a second line.
  int lines = std::wstring(c.Caption).find(L'\r') == std::wstring::npos ? 1 : 2;
  int textHeight = bottom - top + 1;
  // With a 16-pixel font, one line's ink is under 20 rows high; two lines are over 20 but under
  // 40.
  EXPECT_LT(textHeight, 20 * lines);
  EXPECT_GT(textHeight, lines == 2 ? 20 : 0) << "a carriage return starts a second line";
  switch (c.Layout) {
    case tlTop:
      EXPECT_LT(top, 8);
      break;
    case tlCenter:
      // The label is 80 high, so centred ink should have its middle within 6 rows of 40.
      EXPECT_NEAR((top + bottom) / 2, 40, 6);
      break;
    case tlBottom:
      // Ink ending below row 72 of 80 shows the text sits at the bottom.
      EXPECT_GT(bottom, 72);
      break;
  }
  switch (c.Alignment) {
    case taLeftJustify:
      EXPECT_LT(left, 4);
      break;
    case taCenter:
      EXPECT_NEAR((left + right) / 2, 100, 6);
      break;
    case taRightJustify:
      // Ink reaching past column 195 of 200 shows the text is pushed to the right edge.
      EXPECT_GT(right, 195);
      break;
  }
}

// Each case is named by its Case field, so a failing placement names the case in the test name.
INSTANTIATE_TEST_SUITE_P(
    Cases, LabelPainting,
    ::testing::Values(LabelCase{"TopLeft", taLeftJustify, tlTop, L"Install folder"},
                      LabelCase{"CentreBoth", taCenter, tlCenter, L"Copy new files"},
                      LabelCase{"BottomRight", taRightJustify, tlBottom, L"Creating icons"},
                      LabelCase{"TwoLinesAtTheBottom", taLeftJustify, tlBottom, L"first line\rsecond line"},
                      LabelCase{"TwoLinesCentred", taLeftJustify, tlCenter, L"first line\rsecond line"}),
    [](const ::testing::TestParamInfo<LabelCase>& info) { return info.param.Case; });

TEST(SpeedButtonPainting, TheGlyphLeavesOutTheColourOfItsBottomLeftPixel) {
  TSpeedButton button(nullptr);
  button.SetFlat(true);
  // A 9 x 8 button with the 3 x 2 glyph puts the glyph at ((9-3)/2, (8-2)/2), that is (3, 3).
  button.SetBounds(0, 0, 9, 8);
  button.Glyph().LoadFromResourceName(::GetModuleHandleW(nullptr), L"PIXELS");
  TBitmap bitmap;
  WhiteBitmap(bitmap, 9, 8);
  button.PaintTo(bitmap.Canvas().Handle(), 0, 0);
  // Centred: the 3 x 2 picture at (3, 3).
  EXPECT_EQ(bitmap.Pixel(3, 3), RGB(255, 0, 0));
  EXPECT_EQ(bitmap.Pixel(5, 3), RGB(0, 0, 255));
  // Glyph pixel (0, 1) is the bottom-left one, magenta, so it is left out and the white beneath
  // shows.
  EXPECT_EQ(bitmap.Pixel(3, 4), clWhite) << "transparent";
  // Glyph pixel (2, 1) lands at (3+2, 3+1).
  EXPECT_EQ(bitmap.Pixel(5, 4), RGB(10, 20, 30));
  // Flat, up and not under the pointer: no edge, the parent shows through.
  EXPECT_EQ(bitmap.Pixel(0, 0), clWhite);
  EXPECT_EQ(bitmap.Pixel(8, 7), clWhite);
}

// ---- the picture object

TEST(Bitmap, LoadsANamedResourcePictureIgnoringCaseAndReadsItsPixels) {
  TBitmap bitmap;
  // The lower-case name finds the resource other tests load as "PIXELS", because Win32 matches
  // string resource names without regard to case.
  bitmap.LoadFromResourceName(::GetModuleHandleW(nullptr), L"pixels");
  ASSERT_FALSE(bitmap.Empty());
  EXPECT_EQ(bitmap.Width(), 3);
  EXPECT_EQ(bitmap.Height(), 2);
  struct {
    int X, Y;
    TColor Color;
  } const pixels[] = {
      {0, 0, RGB(255, 0, 0)},   {1, 0, RGB(0, 255, 0)},     {2, 0, RGB(0, 0, 255)},
      {0, 1, RGB(255, 0, 255)}, {1, 1, RGB(255, 255, 255)}, {2, 1, RGB(10, 20, 30)},
  };
  // The stream names the pixel's coordinates when it fails.
  for (const auto& pixel : pixels) EXPECT_EQ(bitmap.Pixel(pixel.X, pixel.Y), pixel.Color) << pixel.X << "," << pixel.Y;
}

TEST(Bitmap, AMissingResourceThrowsAndKeepsThePictureItHad) {
  TBitmap bitmap;
  bitmap.LoadFromResourceName(::GetModuleHandleW(nullptr), L"PIXELS");
  HBITMAP held = bitmap.Handle();
  // The load fails with a Win32Error, and the picture loaded before is kept: same handle, same
  // width.
  EXPECT_THROW(bitmap.LoadFromResourceName(::GetModuleHandleW(nullptr), L"NOSUCHPICTURE"), platform::Win32Error);
  EXPECT_EQ(bitmap.Handle(), held);
  EXPECT_EQ(bitmap.Width(), 3);
}

TEST(Bitmap, TakingAHandleReleasesThePictureHeldBefore) {
  TBitmap bitmap;
  bitmap.LoadFromResourceName(::GetModuleHandleW(nullptr), L"PIXELS");
  ASSERT_EQ(bitmap.Pixel(0, 0), RGB(255, 0, 0));  // selected into the picture's own canvas
  HBITMAP old = bitmap.Handle();
  HBITMAP fresh = ::LoadBitmapW(::GetModuleHandleW(nullptr), L"Pixels");
  ASSERT_NE(fresh, nullptr);
  bitmap.SetHandle(fresh);
  // GetObjectType returns 0 for a handle that no longer names a GDI object.
  EXPECT_EQ(::GetObjectType(old), 0u) << "the old picture is deleted";
  EXPECT_EQ(bitmap.Handle(), fresh);
  EXPECT_EQ(bitmap.Pixel(2, 1), RGB(10, 20, 30));
  EXPECT_EQ(bitmap.Height(), 2);
}

// ---- the canvas

TEST(Canvas, BrushCopyLeavesOutTheTransparentColourOrFillsItWithTheBrush) {
  TBitmap picture;
  picture.LoadFromResourceName(::GetModuleHandleW(nullptr), L"PIXELS");
  // The bottom-left pixel, (0, 1), is the picture's magenta.
  TColor transparent = picture.Pixel(0, picture.Height() - 1);
  ASSERT_EQ(transparent, RGB(255, 0, 255));
  TBitmap target;
  WhiteBitmap(target, 8, 4);
  TCanvas& canvas = target.Canvas();
  // With a clear brush, transparent pixels leave what is already in the target.
  canvas.Brush().SetStyle(bsClear);
  // The target and source rectangles are both 3 x 2, so target (1+x, 1+y) takes source (x, y)
  // without stretching.
  canvas.BrushCopy({1, 1, 4, 3}, picture, {0, 0, 3, 2}, transparent);
  EXPECT_EQ(target.Pixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(target.Pixel(3, 1), RGB(0, 0, 255));
  EXPECT_EQ(target.Pixel(1, 2), clWhite) << "the transparent pixel shows what was there";
  EXPECT_EQ(target.Pixel(3, 2), RGB(10, 20, 30));
  canvas.Brush().SetStyle(bsSolid);
  canvas.Brush().SetColor(clNavy);
  // With a solid navy brush, transparent pixels are filled with navy instead.
  canvas.BrushCopy({5, 1, 8, 3}, picture, {0, 0, 3, 2}, transparent);
  EXPECT_EQ(target.Pixel(5, 2), clNavy);
  // Target (6, 2) takes source (1, 1), the picture's own white, which is not the transparent
  // colour and so is copied.
  EXPECT_EQ(target.Pixel(6, 2), clWhite);
}

// PIXELS is red, lime, blue over magenta, white, (10, 20, 30); each case fills a yellow target.
TEST(Canvas, BrushCopyOfAPartOrAStretchedPictureLeavesOutExactlyTheTransparentPixels) {
  TBitmap picture;
  picture.LoadFromResourceName(::GetModuleHandleW(nullptr), L"PIXELS");
  constexpr TColor kDark = static_cast<TColor>(RGB(10, 20, 30));
  struct Case {
    const char* name;
    RECT dest;
    RECT source;
    TColor transparent;
    std::vector<std::vector<TColor>> expected;  // rows of the 6 x 4 target
  };
  const Case cases[] = {
      {"the right two columns, white left out", {1, 1, 3, 3}, {1, 0, 3, 2}, clWhite,
       {{clYellow, clYellow, clYellow, clYellow, clYellow, clYellow},
        {clYellow, clLime, clBlue, clYellow, clYellow, clYellow},
        {clYellow, clYellow, kDark, clYellow, clYellow, clYellow},
        {clYellow, clYellow, clYellow, clYellow, clYellow, clYellow}}},
      {"twice the size, magenta left out", {0, 0, 6, 4}, {0, 0, 3, 2}, clFuchsia,
       {{clRed, clRed, clLime, clLime, clBlue, clBlue},
        {clRed, clRed, clLime, clLime, clBlue, clBlue},
        {clYellow, clYellow, clWhite, clWhite, kDark, kDark},
        {clYellow, clYellow, clWhite, clWhite, kDark, kDark}}},
  };
  for (const Case& c : cases) {
    TBitmap target;
    // A fresh yellow target for each case keeps one case's pixels from showing in the next.
    target.SetSize(6, 4);
    target.Canvas().Brush().SetColor(clYellow);
    target.Canvas().FillRect({0, 0, 6, 4});
    target.Canvas().Brush().SetStyle(bsClear);
    target.Canvas().BrushCopy(c.dest, picture, c.source, c.transparent);
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 6; ++x) {
        EXPECT_EQ(target.Pixel(x, y), c.expected[y][x]) << c.name << " at " << x << ", " << y;
      }
    }
  }
}

TEST(Canvas, AChangedFontIsDeletedOnlyAfterTheContextLetsItGo) {
  TBitmap target;
  WhiteBitmap(target, 4, 4);
  TCanvas canvas;
  UniqueDC dc(::CreateCompatibleDC(nullptr));
  // The canvas draws into a memory context that UniqueDC owns and later deletes.
  canvas.SetHandle(dc.get());
  canvas.Font().SetHeight(20);
  // Handle() is where the pending font is selected into the context, as the checks that follow
  // show.
  HDC handle = canvas.Handle();
  HGDIOBJ selected = ::GetCurrentObject(handle, OBJ_FONT);
  canvas.Font().SetHeight(30);
  // Changing the height while the old font is still selected must not delete it.
  EXPECT_EQ(::GetObjectType(selected), static_cast<DWORD>(OBJ_FONT)) << "still selected, still alive";
  // Calling Handle() again selects the new font, after which the old one can be deleted.
  canvas.Handle();
  EXPECT_NE(::GetCurrentObject(handle, OBJ_FONT), selected);
  EXPECT_EQ(::GetObjectType(selected), 0u) << "deselected, deleted";
  canvas.SetHandle(nullptr);
  // Detaching restores the context's first font, which is SYSTEM_FONT for a new memory context.
  EXPECT_EQ(::GetCurrentObject(dc.get(), OBJ_FONT), ::GetStockObject(SYSTEM_FONT)) << "the context's own font is back";
}

TEST(Canvas, TextMeasuresFollowTheFontAndPixelsReadBack) {
  TBitmap target;
  WhiteBitmap(target, 40, 40);
  TCanvas& canvas = target.Canvas();
  canvas.Font().SetHeight(10);
  SIZE small = canvas.TextExtent(L"Install");
  canvas.Font().SetHeight(20);
  SIZE large = canvas.TextExtent(L"Install");
  EXPECT_GT(large.cx, small.cx);
  EXPECT_GT(large.cy, small.cy);
  // An empty string measures 0 wide.
  EXPECT_EQ(canvas.TextWidth(L""), 0);
  canvas.SetPixels(3, 4, clMaroon);
  EXPECT_EQ(canvas.Pixels(3, 4), clMaroon);
  canvas.DrawFocusRect({10, 10, 30, 30});
  int dotted = 0;
  // Counts changed pixels on the focus rectangle's top edge across 20 columns. A dotted line
  // changes about every other one, giving roughly 10, hence the bounds 5 to 15.
  for (int x = 10; x < 30; ++x) dotted += canvas.Pixels(x, 10) != clWhite;
  EXPECT_GE(dotted, 5) << "a dotted top edge";
  EXPECT_LE(dotted, 15);
  // The focus rectangle draws only its outline; the inside stays white.
  EXPECT_EQ(canvas.Pixels(20, 20), clWhite);
}

TEST(Canvas, PaintStartsWithTheControlsFontAndColour) {
  // Records the canvas's font height and brush colour as they are when Paint starts, so the test
  // can read them after PaintTo returns.
  struct TProbe : TGraphicControl {
    explicit TProbe(TComponent* AOwner) : TGraphicControl(AOwner) {}
    int Height = 0;
    TColor Brush = 0;
    void Paint() override {
      Height = Canvas().Font().Height();
      Brush = Canvas().Brush().Color();
    }
  } probe(nullptr);
  probe.Font().SetHeight(17);
  probe.SetColor(static_cast<TColor>(0x808000));
  TBitmap target;
  WhiteBitmap(target, 10, 10);
  probe.SetBounds(0, 0, 10, 10);
  // PaintTo calls the probe's Paint, which fills Height and Brush. Both fields start at 0, so a
  // skipped Paint fails both checks.
  probe.PaintTo(target.Canvas().Handle(), 0, 0);
  EXPECT_EQ(probe.Height, 17);
  EXPECT_EQ(probe.Brush, static_cast<TColor>(0x808000));
}

}  // namespace
}  // namespace zarvo::toolkit
