// Colour resolution and shift states.
#include "toolkit/Types.h"

namespace zarvo::toolkit {

COLORREF ColorToRGB(TColor color) {
  // A high byte of 0xFF marks a system colour whose low byte is its COLOR_ index. clBtnFace
  // resolves through GetSysColor(COLOR_BTNFACE); any other high byte is dropped.
  if ((color & 0xFF000000) == clSystemColor) return ::GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0x00FFFFFF;
}

TShiftState ShiftStateFromMouse(WPARAM keys) {
  TShiftState shift = 0;
  if (keys & MK_SHIFT) shift |= ssShift;
  if (keys & MK_CONTROL) shift |= ssCtrl;
  if (keys & MK_LBUTTON) shift |= ssLeft;
  if (keys & MK_RBUTTON) shift |= ssRight;
  if (keys & MK_MBUTTON) shift |= ssMiddle;
  // The mouse wParam has no Alt flag, so Alt is read from the key state; a negative GetKeyState
  // means the key is down.
  if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

TShiftState ShiftStateFromKeyboard() {
  TShiftState shift = 0;
  if (::GetKeyState(VK_SHIFT) < 0) shift |= ssShift;
  if (::GetKeyState(VK_CONTROL) < 0) shift |= ssCtrl;
  if (::GetKeyState(VK_MENU) < 0) shift |= ssAlt;
  return shift;
}

}  // namespace zarvo::toolkit
