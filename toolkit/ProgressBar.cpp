// The progress bar.
#include "toolkit/ProgressBar.h"

#include <commctrl.h>

namespace zarvo::toolkit {

// A bar made in code is 150 by 16 until it is given other bounds.
TProgressBar::TProgressBar(TComponent* AOwner) : TWinControl(AOwner) { SetBounds(0, 0, 150, 16); }

void TProgressBar::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass = PROGRESS_CLASSW;
  Params.SystemClass = true;
  // The base style asks for WS_CLIPCHILDREN; the progress window is created without it.
  Params.Style &= ~static_cast<DWORD>(WS_CLIPCHILDREN);
}

// Hands the values set with no window, or kept by SaveWindowState from the old one, to the new
// window. The range goes first because the window limits the position to its current range.
void TProgressBar::WindowCreated() {
  SendRange();
  ::SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(FPosition), 0);
}

void TProgressBar::SaveWindowState() {
  TWinControl::SaveWindowState();
  // Runs while the window is being destroyed, so a re-created window starts at the same position.
  FPosition = Position();
}

void TProgressBar::SendRange() {
  if (HandleAllocated()) ::SendMessageW(Handle(), PBM_SETRANGE32, static_cast<WPARAM>(FMin), static_cast<LPARAM>(FMax));
}

void TProgressBar::SetMin(int value) {
  if (value == FMin) return;
  FMin = value;
  SendRange();
}

void TProgressBar::SetMax(int value) {
  if (value == FMax) return;
  FMax = value;
  SendRange();
}

int TProgressBar::Position() const {
  // With a window the position is read from it, as limited to the range; without one the stored
  // value is used.
  if (HandleAllocated())
    return static_cast<int>(::SendMessageW(WindowHandle(), PBM_GETPOS, 0, 0));
  return FPosition;
}

void TProgressBar::SetPosition(int value) {
  FPosition = value;
  if (HandleAllocated()) ::SendMessageW(Handle(), PBM_SETPOS, static_cast<WPARAM>(value), 0);
}

}  // namespace zarvo::toolkit
