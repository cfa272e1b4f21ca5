// Names of window messages for logs.
#include "toolkit/Messages.h"

#include <cwchar>

namespace zarvo::toolkit {

// Names the toolkit's TM_ messages and a fixed choice of common WM_ messages. Any other value
// comes back as its number in upper-case hex, with at least four digits.
std::wstring MessageName(UINT message) {
  switch (message) {
// Each use becomes a case that returns the message's own name as text: ZARVO_NAME(WM_PAINT)
// expands to case WM_PAINT: return L"WM_PAINT";.
#define ZARVO_NAME(m) \
  case m:             \
    return L## #m;
    ZARVO_NAME(TM_MOUSEENTER)
    ZARVO_NAME(TM_MOUSELEAVE)
    ZARVO_NAME(TM_ENABLEDCHANGED)
    ZARVO_NAME(TM_VISIBLECHANGED)
    ZARVO_NAME(TM_DIALOGKEY)
    ZARVO_NAME(TM_DIALOGCHAR)
    ZARVO_NAME(TM_FONTCHANGED)
    ZARVO_NAME(TM_TEXTCHANGED)
    ZARVO_NAME(TM_COLORCHANGED)
    ZARVO_NAME(TM_PARENTCOLORCHANGED)
    ZARVO_NAME(TM_PARENTFONTCHANGED)
    ZARVO_NAME(TM_WANTSPECIALKEY)
    ZARVO_NAME(TM_KEYPREVIEW)
    ZARVO_NAME(TM_COMMAND)
    ZARVO_NAME(TM_CTLCOLOR)
    ZARVO_NAME(TM_ACCESSIBLEACTION)
    ZARVO_NAME(WM_CREATE)
    ZARVO_NAME(WM_DESTROY)
    ZARVO_NAME(WM_NCCREATE)
    ZARVO_NAME(WM_NCDESTROY)
    ZARVO_NAME(WM_PAINT)
    ZARVO_NAME(WM_ERASEBKGND)
    ZARVO_NAME(WM_SIZE)
    ZARVO_NAME(WM_MOVE)
    ZARVO_NAME(WM_SETFOCUS)
    ZARVO_NAME(WM_KILLFOCUS)
    ZARVO_NAME(WM_KEYDOWN)
    ZARVO_NAME(WM_KEYUP)
    ZARVO_NAME(WM_CHAR)
    ZARVO_NAME(WM_SYSKEYDOWN)
    ZARVO_NAME(WM_SYSCHAR)
    ZARVO_NAME(WM_MOUSEMOVE)
    ZARVO_NAME(WM_MOUSELEAVE)
    ZARVO_NAME(WM_LBUTTONDOWN)
    ZARVO_NAME(WM_LBUTTONUP)
    ZARVO_NAME(WM_LBUTTONDBLCLK)
    ZARVO_NAME(WM_RBUTTONDOWN)
    ZARVO_NAME(WM_RBUTTONUP)
    ZARVO_NAME(WM_COMMAND)
    ZARVO_NAME(WM_ACTIVATE)
    ZARVO_NAME(WM_CLOSE)
    ZARVO_NAME(WM_SETCURSOR)
    ZARVO_NAME(WM_TIMER)
    ZARVO_NAME(WM_GETDLGCODE)
    ZARVO_NAME(WM_CTLCOLOREDIT)
    ZARVO_NAME(WM_CTLCOLORLISTBOX)
    ZARVO_NAME(WM_CTLCOLORSTATIC)
#undef ZARVO_NAME
    default: {
      // By hand: the C library's formatting would bring its whole printf engine into the setup.
      std::wstring text = L"0x";
      constexpr wchar_t digits[] = L"0123456789ABCDEF";
      // Zero digits at the top are skipped from bit 28 down, but never below bit 12, so four
      // digits always remain. 0x0401 stops at shift 12 and gives "0x0401"; 0x12345 stops at shift
      // 16 on its 1 and gives "0x12345".
      int shift = 28;
      while (shift > 12 && ((message >> shift) & 0xF) == 0) shift -= 4;
      // One hex digit per pass, from the highest kept nibble down to the lowest.
      for (; shift >= 0; shift -= 4) text += digits[(message >> shift) & 0xF];
      return text;
    }
  }
}

}  // namespace zarvo::toolkit
