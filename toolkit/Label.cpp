// The text label.
#include "toolkit/Label.h"

#include <oleacc.h>

#include "toolkit/Accelerator.h"
#include "toolkit/WinControl.h"

namespace zarvo::toolkit {

// Replicatable, 65 by 17 until AutoSize measures its caption, and painted in its parent's colour.
TLabel::TLabel(TComponent* AOwner) : TGraphicControl(AOwner) {
  FControlStyle |= csReplicatable;
  SetBounds(0, 0, 65, 17);
  SetParentColor(true);
}

void TLabel::SetAlignment(TAlignment value) {
  if (value == FAlignment) return;
  FAlignment = value;
  Invalidate();
}

void TLabel::SetLayout(TTextLayout value) {
  if (value == FLayout) return;
  FLayout = value;
  Invalidate();
}

void TLabel::SetAutoSize(bool value) {
  if (value == FAutoSize) return;
  FAutoSize = value;
  // Turning AutoSize on measures the caption at once; turning it off keeps the current size,
  // because AdjustBounds returns early.
  AdjustBounds();
}

void TLabel::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  // Word wrap changes how the caption is measured: wrapped text is measured at the current width,
  // so only the height follows the text.
  AdjustBounds();
  Invalidate();
}

void TLabel::SetTransparent(bool value) {
  if (value == FTransparent) return;
  FTransparent = value;
  Invalidate();
}

void TLabel::SetShowAccelChar(bool value) {
  if (value == FShowAccelChar) return;
  FShowAccelChar = value;
  Invalidate();
}

void TLabel::Loaded() {
  TGraphicControl::Loaded();
  // Sizing is skipped while loading, so a description's caption, font and wrap are measured once,
  // here.
  AdjustBounds();
}

void TLabel::TextChanged(TMessage& Message) {
  AdjustBounds();
  TGraphicControl::TextChanged(Message);
  NameFocusControl();
}

void TLabel::SetFocusControl(TWinControl* control) {
  if (control == FocusControl()) return;
  FFocusControl = TWeakRef<TWinControl>(control);
  NameFocusControl();
}

std::wstring TLabel::SpokenCaption() const {
  // Without accelerators an "&" is shown, so it is said too.
  return FShowAccelChar ? WithoutAccelerator(Caption()) : Caption();
}

void TLabel::NameFocusControl() {
  TWinControl* control = FocusControl();
  if (!control) return;
  // The blanks that place the text on the window are no part of the name.
  std::wstring name = SpokenCaption();
  const size_t first = name.find_first_not_of(L' ');
  // For example "  Name: " becomes "Name:"; a caption of blanks only gives an empty name.
  name = first == std::wstring::npos ? std::wstring() : name.substr(first, name.find_last_not_of(L' ') - first + 1);
  control->SetAccessibleName(name);
}

void TLabel::DialogChar(TMessage& Message) {
  TWinControl* control = FocusControl();
  // The accelerator moves the focus only when the label shows accelerators, has a focus control,
  // and that control can take the focus; otherwise the character goes on to the base handling.
  if (control && FShowAccelChar && IsAccelerator(static_cast<wchar_t>(Message.WParam), Caption()) &&
      control->CanFocus()) {
    control->SetFocus();
    Message.Result = 1;
    return;
  }
  TGraphicControl::DialogChar(Message);
}

void TLabel::FontChanged(TMessage& Message) {
  AdjustBounds();
  TGraphicControl::FontChanged(Message);
}

UINT TLabel::TextFormat() const {
  UINT format = DT_EXPANDTABS;
  if (FWordWrap) format |= DT_WORDBREAK;
  // Example: WordWrap on, ShowAccelChar off and taCenter give DT_EXPANDTABS, DT_WORDBREAK,
  // DT_NOPREFIX and DT_CENTER.
  if (!FShowAccelChar) format |= DT_NOPREFIX;
  if (FAlignment == taRightJustify)
    format |= DT_RIGHT;
  else if (FAlignment == taCenter)
    format |= DT_CENTER;
  return format;
}

void TLabel::AdjustBounds() {
  // An aligned label gets its size from its alignment, so only a free-standing autosized label
  // that isn't loading is measured.
  if (!FAutoSize || Loading() || Align() != alNone) return;
  WindowDC screen(nullptr);
  SelectedObject font(screen.get(), Font().Handle());
  std::wstring text = Caption();
  // An empty caption is measured as one blank, so the label keeps one line's height.
  if (text.empty()) text = L" ";
  // Width 0 without wrap lets DT_CALCRECT widen the rectangle to the longest line.
  RECT rect{0, 0, FWordWrap ? Width() : 0, 0};
  ::DrawTextW(screen.get(), text.c_str(), static_cast<int>(text.size()), &rect, TextFormat() | DT_CALCRECT);
  SetBounds(Left(), Top(), FWordWrap ? Width() : rect.right, rect.bottom);
}

void TLabel::Paint() {
  TCanvas& canvas = Canvas();
  RECT client = ClientRect();
  if (!FTransparent) canvas.FillRect(client);
  canvas.Brush().SetStyle(bsClear);
  std::wstring text = Caption();
  if (text.empty()) return;
  UINT format = TextFormat();
  RECT rect = client;
  if (FLayout != tlTop) {
    RECT measure = client;
    canvas.DrawText(text, measure, format | DT_CALCRECT);
    int textHeight = measure.bottom - measure.top;
    int room = (client.bottom - client.top) - textHeight;
    // Example: client height 40 and text height 16 leave room 24, so tlCenter moves the text down
    // 12 and tlBottom down 24.
    rect.top += FLayout == tlCenter ? room / 2 : room;
  }
  if (!Enabled()) {
    // Disabled text is drawn twice: a highlight copy one pixel down and right, then the
    // shadow-coloured text over it.
    RECT etched = rect;
    ::OffsetRect(&etched, 1, 1);
    canvas.Font().SetColor(clBtnHighlight);
    canvas.DrawText(text, etched, format);
    canvas.Font().SetColor(clBtnShadow);
  }
  canvas.DrawText(text, rect, format);
}

void TLabel::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TGraphicControl::GetAccessibleInfo(Info);
  Info.Role = ROLE_SYSTEM_STATICTEXT;
  Info.State |= STATE_SYSTEM_READONLY;
  if (!Caption().empty()) Info.Name = SpokenCaption();
}

}  // namespace zarvo::toolkit
