// TWinControl's painting: its window, its windowless children over it, copies into another DC,
// and the background brush.
#include "toolkit/WinControl.h"


namespace zarvo::toolkit {

void TWinControl::Repaint() {
  // UpdateWindow follows the invalidation, so painting happens before return; Invalidate only
  // marks the window and leaves painting for later.
  if (!FHandle) return;
  ::InvalidateRect(FHandle.get(), nullptr, TRUE);
  ::UpdateWindow(FHandle.get());
}

void TWinControl::Invalidate() {
  if (FHandle) ::InvalidateRect(FHandle.get(), nullptr, TRUE);
}

void TWinControl::PaintTo(HDC dc, int x, int y) {
  // SavedDC restores the viewport origin and clip region when PaintTo returns. Shifting the origin
  // by (x, y) and clipping to Width() x Height() makes the control draw at (0, 0) as usual while
  // landing at (x, y) in the target.
  SavedDC saved(dc);
  POINT origin;
  ::GetViewportOrgEx(dc, &origin);
  ::SetViewportOrgEx(dc, origin.x + x, origin.y + y, nullptr);
  ::IntersectClipRect(dc, 0, 0, Width(), Height());
  // Subclassed system windows draw themselves through WM_PRINT. This class's own painting instead
  // receives the DC in WParam through WM_ERASEBKGND and WM_PAINT.
  if (FSubclassed) {
    if (FHandle)
      ::SendMessageW(FHandle.get(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT | PRF_NONCLIENT | PRF_ERASEBKGND);
  } else {
    Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    Perform(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
  }
  // Each entry of FControls then prints into the same shifted DC, so its coordinates are relative
  // to this control.
  for (size_t i = 0; i < FControls.size(); ++i) FControls[i]->PrintInParent(dc);
}

void TWinControl::PrintInParent(HDC dc) {
  // Only visible controls carrying csReplicatable are copied, placed at their Left() and Top()
  // within the parent.
  if (Visible() && (ControlStyle() & csReplicatable)) PaintTo(dc, Left(), Top());
}

void TWinControl::PaintWindow(HDC) {}

void TWinControl::PaintControls(HDC dc) {
  for (size_t i = 0; i < FControls.size(); ++i) FControls[i]->PaintInParent(dc);
}

void TWinControl::WMPaint(TMessage& Message) {
  // Subclassed windows keep their default painting; the path below is only for controls that draw
  // themselves.
  if (FSubclassed) {
    DefaultHandler(Message);
    return;
  }
  auto paint = [this](HDC dc) {
    {
      // The inner SavedDC scope keeps whatever PaintWindow changes in the DC from reaching
      // PaintControls.
      SavedDC saved(dc);
      PaintWindow(dc);
    }
    PaintControls(dc);
  };
  // A nonzero WParam is a DC handed in, as PaintTo does through Perform. Otherwise a PaintDC is
  // made for the window.
  if (Message.WParam) {
    paint(reinterpret_cast<HDC>(Message.WParam));
  } else {
    PaintDC dc(FHandle.get());
    paint(dc.get());
  }
  Message.Result = 0;
}

void TWinControl::WMEraseBkgnd(TMessage& Message) {
  if (FSubclassed) {
    DefaultHandler(Message);
    return;
  }
  RECT rect = ClientRect();
  ::FillRect(reinterpret_cast<HDC>(Message.WParam), &rect, BackgroundBrush());
  // A result of 1 reports that the background has been erased.
  Message.Result = 1;
}

HBRUSH TWinControl::BackgroundBrush() {
  // The brush is cached and rebuilt only when Color() differs from the colour it was made for, so
  // repeated erases and colour queries reuse one brush.
  if (!FBackgroundBrush || FBackgroundBrushColor != Color()) {
    FBackgroundBrush.reset(::CreateSolidBrush(ColorToRGB(Color())));
    FBackgroundBrushColor = Color();
  }
  return FBackgroundBrush.get();
}

void TWinControl::ControlColor(TMessage& Message) {
  HDC dc = reinterpret_cast<HDC>(Message.WParam);
  ::SetTextColor(dc, ColorToRGB(Font().Color()));
  ::SetBkColor(dc, ColorToRGB(Color()));
  // The returned brush is the one held in FBackgroundBrush, not a new one made for each call.
  Message.Result = reinterpret_cast<LRESULT>(BackgroundBrush());
}

}  // namespace zarvo::toolkit
