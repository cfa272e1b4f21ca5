// The text boxes.
#include "toolkit/Edit.h"

#include "text/Lines.h"

namespace zarvo::toolkit {

// Wraps the system EDIT window class. TEdit keeps ReadOnly and MaxLength in fields and sends them
// to the window whenever one exists. New windows pick them up from the styles or from
// WindowCreated. EN_CHANGE notifications that reach Command become OnChange. TMemo makes the same
// class multiline; its word-wrap and scroll-bar settings exist only as creation styles, so
// changing them recreates the window. A memo's text is converted to CR LF breaks both at creation
// and on every caption change.
TEdit::TEdit(TComponent* AOwner) : TWinControl(AOwner) {
  SetBounds(0, 0, 121, 21);
  SetTabStop(true);
  SetColor(clWindow);
  SetCursor(crIBeam);
}

void TEdit::CreateParams(TCreateParams& Params) {
  TWinControl::CreateParams(Params);
  Params.WindowClass = L"EDIT";
  Params.SystemClass = true;
  // Drops the base WS_CLIPCHILDREN. ES_AUTOHSCROLL lets typing scroll past the box's width.
  Params.Style = (Params.Style & ~static_cast<DWORD>(WS_CLIPCHILDREN)) | ES_AUTOHSCROLL;
  // SetReadOnly only messages an existing window, so a new window takes the setting from its style
  // here.
  if (FReadOnly) Params.Style |= ES_READONLY;
  Params.ExStyle |= WS_EX_CLIENTEDGE;
}

void TEdit::WindowCreated() {
  // EM_LIMITTEXT is not part of the create params, so a window made after SetMaxLength gets the
  // limit only here. A value of 0 or less sends nothing.
  if (FMaxLength > 0) ::SendMessageW(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(FMaxLength), 0);
}

void TEdit::SetReadOnly(bool value) {
  if (value == FReadOnly) return;
  FReadOnly = value;
  if (HandleAllocated()) ::SendMessageW(Handle(), EM_SETREADONLY, value ? TRUE : FALSE, 0);
}

void TEdit::SetMaxLength(int value) {
  if (value == FMaxLength) return;
  FMaxLength = value;
  if (HandleAllocated()) ::SendMessageW(Handle(), EM_LIMITTEXT, static_cast<WPARAM>(value), 0);
}

void TEdit::Command(TMessage& Message) {
  if (HIWORD(Message.WParam) == EN_CHANGE) Change();
  // Result is 0 for every command, whether or not it was EN_CHANGE.
  Message.Result = 0;
}

void TEdit::Change() { CallEvent(OnChange, this); }

std::wstring WithCrLf(std::wstring_view text) {
  std::wstring result;
  result.reserve(text.size());
  // Every break becomes CR LF, a final one too: the box shows the text, it does not list lines.
  for (std::size_t i = 0; i < text.size();) {
    // Whatever break LineBreakLength reports at i is replaced whole by one CR LF. A one-character
    // break therefore grows the text by one.
    if (const std::size_t length = zarvo::text::LineBreakLength(text, i)) {
      result += L"\r\n";
      i += length;
    } else {
      result += text[i++];
    }
  }
  return result;
}

TMemo::TMemo(TComponent* AOwner) : TEdit(AOwner) { SetBounds(0, 0, 185, 89); }

void TMemo::CreateParams(TCreateParams& Params) {
  TEdit::CreateParams(Params);
  // Clears the ES_AUTOHSCROLL inherited from TEdit so that it comes back only when wrapping is
  // off.
  Params.Style &= ~static_cast<DWORD>(ES_AUTOHSCROLL);
  Params.Style |= ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
  if (!FWordWrap) Params.Style |= ES_AUTOHSCROLL;
  if (FScrollBars == ssVertical || FScrollBars == ssBoth) Params.Style |= WS_VSCROLL;
  if (FScrollBars == ssHorizontal || FScrollBars == ssBoth) Params.Style |= WS_HSCROLL;
  // The creation text is converted too, since TextChanged only covers later changes.
  Params.Caption = WithCrLf(Params.Caption);
}

void TMemo::TextChanged(TMessage& Message) {
  std::wstring& stored = StoredCaption();
  // Converts the stored text before the base handler runs, so the base handler sees the CR LF
  // form.
  stored = WithCrLf(stored);
  TEdit::TextChanged(Message);
}

void TMemo::SetWordWrap(bool value) {
  if (value == FWordWrap) return;
  FWordWrap = value;
  // These settings are creation styles only, so the window has to be made again to apply them.
  RecreateWnd();
}

void TMemo::SetScrollBars(TScrollStyle value) {
  if (value == FScrollBars) return;
  FScrollBars = value;
  RecreateWnd();
}

}  // namespace zarvo::toolkit
