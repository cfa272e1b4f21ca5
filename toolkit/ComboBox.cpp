// The drop-down list.
#include "toolkit/ComboBox.h"

#include <algorithm>

namespace zarvo::toolkit {

TComboBox::TComboBox(TComponent* AOwner) : TWinControl(AOwner) {
  // The default field is 145×21 in the window colour.
  SetBounds(0, 0, 145, 21);
  SetTabStop(true);
  SetColor(clWindow);
  // When the items change, a stored index past the new end is pulled back to the last item. An
  // empty list gives Count()-1, which is -1. An existing window gets all items again.
  FItems.OnChange = [this] {
    FItemIndex = std::min(ItemIndex(), FItems.Count() - 1);
    if (HandleAllocated()) FillWindow();
  };
}

// A COMBOBOX window's height includes its dropped list, so it is created as field height plus
// ListHeight.
void TComboBox::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass = L"COMBOBOX";
  Params.SystemClass = true;
  Params.Style = (Params.Style & ~static_cast<DWORD>(WS_CLIPCHILDREN)) | CBS_DROPDOWNLIST | WS_VSCROLL;
  Params.Height = Height() + ListHeight();
}

// Each row is the font height plus 6, with a floor of 8. With a font height of 13 and a
// DropDownCount of 8, that is 19*8+2 = 154. A count below 1 counts as 1.
int TComboBox::ListHeight() const {
  int item = std::max(Font().Height() + 6, 8);
  return item * std::max(FDropDownCount, 1) + 2;
}

void TComboBox::WindowCreated() {
  // Filling first means CB_SETCURSEL picks among items that exist. The field height is fitted
  // afterwards.
  FillWindow();
  FitFieldHeight();
}

void TComboBox::FillWindow() {
  HWND window = Handle();
  ::SendMessageW(window, CB_RESETCONTENT, 0, 0);
  for (const std::wstring& item : FItems.Items())
    ::SendMessageW(window, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(item.c_str()));
  ::SendMessageW(window, CB_SETCURSEL, static_cast<WPARAM>(FItemIndex), 0);
}

// The field of a drop-down list follows the height of item -1, the selection field. The gap
// between the wanted height and the window's actual height is applied to that item height. For
// example, if 21 is wanted and the window is 24, the item height shrinks by 3, but never below 1.
void TComboBox::FitFieldHeight() {
  if (!HandleAllocated() || FFieldHeight <= 0) return;
  HWND window = Handle();
  RECT rect;
  ::GetWindowRect(window, &rect);
  int difference = FFieldHeight - (rect.bottom - rect.top);
  if (difference == 0) return;
  LRESULT item = ::SendMessageW(window, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0);
  if (item == CB_ERR) return;
  ::SendMessageW(window, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), std::max<LRESULT>(item + difference, 1));
}

void TComboBox::SetBounds(int ALeft, int ATop, int AWidth, int AHeight) {
  // FFieldHeight keeps the requested height, even if the window ends up with another.
  FFieldHeight = AHeight;
  if (!HandleAllocated()) {
    TWinControl::SetBounds(ALeft, ATop, AWidth, AHeight);
    return;
  }
  ::SetWindowPos(Handle(), nullptr, ALeft, ATop, AWidth, AHeight + ListHeight(), SWP_NOZORDER | SWP_NOACTIVATE);
  FitFieldHeight();
  // The stored bounds come back from the window (its height is the field's).
  RECT rect;
  ::GetWindowRect(Handle(), &rect);
  int height = rect.bottom - rect.top;
  // The record is rewritten only when the window settled on bounds other than those stored.
  if (Left() != ALeft || Top() != ATop || Width() != AWidth || Height() != height) {
    UpdateBoundsFromWindow(ALeft, ATop, AWidth, height);
  }
  // Called in both cases so that an aligned combo box makes its parent lay out again.
  RequestAlign();
}

void TComboBox::FontChanged(TMessage& Message) {
  TWinControl::FontChanged(Message);
  FitFieldHeight();
}

// Reads the window's selection when there is a window, and the stored copy otherwise.
int TComboBox::ItemIndex() const {
  if (HandleAllocated()) {
    LRESULT selected = ::SendMessageW(WindowHandle(), CB_GETCURSEL, 0, 0);
    return selected == CB_ERR ? -1 : static_cast<int>(selected);
  }
  return FItemIndex;
}

void TComboBox::SetItemIndex(int value) {
  // Any value outside -1..Count()-1 becomes -1, which means no selection.
  if (value < -1 || value >= FItems.Count()) value = -1;
  FItemIndex = value;
  // CB_SETCURSEL sends no CBN_SELCHANGE: a selection from code raises no OnChange.
  if (HandleAllocated()) ::SendMessageW(Handle(), CB_SETCURSEL, static_cast<WPARAM>(value), 0);
}

void TComboBox::SetDropDownCount(int value) {
  if (value == FDropDownCount) return;
  FDropDownCount = value;
  // Setting the same bounds again resizes the window to the new list height.
  if (HandleAllocated()) SetBounds(Left(), Top(), Width(), Height());
}

bool TComboBox::DroppedDown() const {
  return HandleAllocated() &&
         ::SendMessageW(WindowHandle(), CB_GETDROPPEDSTATE, 0, 0) != FALSE;
}

void TComboBox::SaveWindowState() {
  TWinControl::SaveWindowState();
  // The selection is kept before the window goes, so that FillWindow restores it in the next
  // window.
  FItemIndex = ItemIndex();
}

void TComboBox::Command(TMessage& Message) {
  // Only a user's choice updates the stored index and raises OnChange.
  if (HIWORD(Message.WParam) == CBN_SELCHANGE) {
    FItemIndex = ItemIndex();
    Change();
  }
  Message.Result = 0;
}

void TComboBox::Change() { CallEvent(OnChange, this); }

void TComboBox::WantSpecialKey(TMessage& Message) {
  // An open list closes on Enter and Escape itself.
  WORD key = static_cast<WORD>(Message.WParam);
  // A result of 1 keeps the key for the control instead of the dialog.
  if ((key == VK_RETURN || key == VK_ESCAPE) && DroppedDown()) Message.Result = 1;
}

void TComboBox::WndProc(TMessage& Message) {
  switch (Message.Msg) {
    // The dropped list asks the combo box itself for its colours.
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
      ControlColor(Message);
      return;
    default:
      TWinControl::WndProc(Message);
  }
}

}  // namespace zarvo::toolkit
