// The styled speed button.
#include "controls/SB.h"

#include <oleacc.h>

#include <exception>

#include "platform/Text.h"
#include "toolkit/Form.h"

namespace zarvo::controls {

using namespace zarvo::toolkit;

namespace {

// Loads the bitmap resource `name` of the program into `glyph` when there is one; false when
// the program has no bitmap of that name. A picture that is there but cannot be loaded leaves
// `glyph` as it was.
bool LoadGlyphIfPresent(TBitmap& glyph, const std::wstring& name) {
  if (name.empty()) return false;
  HMODULE module = ::GetModuleHandleW(nullptr);
  if (!::FindResourceW(module, name.c_str(), MAKEINTRESOURCEW(2))) return false;
  try {
    glyph.LoadFromResourceName(module, name);
  } catch (const std::exception&) {
    // A broken picture is not worth a word: the button keeps the one it had.
  }
  return true;
}

}  // namespace

void TSB::SetMyStyle(bool Value) {
  if (Value == FMyStyle) return;
  FMyStyle = Value;
  if (Value) SetFlat(true);
  Repaint();
}

void TSB::Loaded() {
  TSpeedButton::Loaded();
  if (LoadGlyphIfPresent(Glyph(), FResPict)) return;
  if (FResName != 0) LoadGlyphIfPresent(Glyph(), L"SB" + platform::FromUtf8(std::to_string(FResName)));
}

void TSB::Paint() {
  TSpeedButton::Paint();
  if (!FMyStyle || Down()) return;
  RECT rect{1, 1, Width() - 1, Height() - 1};
  UINT edge = FState == bsDown || FState == bsExclusive ? BDR_SUNKENOUTER : BDR_RAISEDINNER;
  ::DrawEdge(Canvas().Handle(), &rect, edge, BF_RECT);
}

void TSB::DialogKey(TMessage& Message) {
  WORD key = static_cast<WORD>(Message.WParam);
  bool qualifies = (key == VK_ESCAPE && (FsbType == sbCancel || FCancel)) || (key == VK_RETURN && FsbType == sbOk);
  if (qualifies && Enabled()) {
    Click();
    Message.Result = 1;
  }
  TSpeedButton::DialogKey(Message);
}

void TSB::Click() {
  if (!Enabled()) return;
  if (FModalResult > 0) {
    if (TForm* form = ParentForm()) form->SetModalResult(FModalResult);
  } else if (FsbType != sbNone) {
    if (TForm* form = ParentForm()) form->SetModalResult(FsbType == sbOk ? mrOk : mrCancel);
  }
  TSpeedButton::Click();
}

void TSB::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TSpeedButton::GetAccessibleInfo(Info);
  if (FsbType == sbOk) Info.State |= STATE_SYSTEM_DEFAULT;
}

}  // namespace zarvo::controls
