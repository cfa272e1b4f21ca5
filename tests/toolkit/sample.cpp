// A sample window with every toolkit control, built from its description, for looking at:
//   toolkit_sample.exe [seconds]   (closes itself after that many seconds; 0 or none: stays)
#include <windows.h>

#include <cstdlib>
#include <string>

#include "tests/toolkit/SampleForm.h"
#include "toolkit/Application.h"

namespace zarvo::toolkit {
namespace {

// An open folder on silver, the colour the button leaves out.
void DrawFolderGlyph(TBitmap& glyph) {
  glyph.SetSize(18, 15);
  TCanvas& canvas = glyph.Canvas();
  auto fill = [&](TColor color, RECT rect) {
    canvas.Brush().SetColor(color);
    canvas.FillRect(rect);
  };
  fill(clSilver, {0, 0, 18, 15});
  fill(clBlack, {1, 3, 15, 14});
  fill(clYellow, {2, 4, 14, 13});
  fill(clBlack, {1, 2, 7, 3});
  fill(clWhite, {3, 6, 13, 7});
  fill(static_cast<TColor>(0x008080), {5, 9, 17, 14});
  fill(clBlack, {5, 13, 17, 14});
}

}  // namespace

TSampleForm::TSampleForm(TComponent* AOwner) : TForm(AOwner) {
  TLayoutBuilder layout(*this);
  BuildLayout(layout);
  DrawFolderGlyph(Component<TSpeedButton>(L"SB2").Glyph());
  SetMessageHandler(WM_TIMER, [this](TMessage&) { Close(); });
}

}  // namespace zarvo::toolkit

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR commandLine, int) {
  using namespace zarvo::toolkit;
  Application().Initialize();
  Application().SetTitle(L"Toolkit sample");
  Application().SetHintPause(0);
  auto* form = Application().CreateForm<TSampleForm>();
  int seconds = std::wcstol(commandLine, nullptr, 10);
  if (seconds > 0) ::SetTimer(form->Handle(), 1, static_cast<UINT>(seconds) * 1000, nullptr);
  Application().Run();
  return 0;
}
