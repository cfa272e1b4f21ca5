// The hyperlink label.
#include "controls/Link.h"

#include <oleacc.h>

#include "controls/ShellOpen.h"

namespace zarvo::controls {

using namespace zarvo::toolkit;

TLink::TLink(TComponent* AOwner) : TLabel(AOwner) {
  SetCursor(crHandPoint);
  Font().SetColor(clBlue);
}

void TLink::Loaded() {
  TLabel::Loaded();
  // Runs after TLabel::Loaded has applied the stored properties, so this colour is the one that
  // stays.
  Font().SetColor(clBlue);
}

void TLink::MouseEnter(TMessage&) { Font().SetColor(clRed); }

// Restores blue, not whatever colour the font had before the pointer entered.
void TLink::MouseLeave(TMessage&) { Font().SetColor(clBlue); }

void TLink::Click() {
  if (!fLink.empty()) ShellOpen(fLink);
  TLabel::Click();
}

void TLink::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TLabel::GetAccessibleInfo(Info);
  Info.Role = ROLE_SYSTEM_LINK;
  // Drops the read-only bit the label reports and adds the linked bit.
  Info.State = (Info.State & ~static_cast<DWORD>(STATE_SYSTEM_READONLY)) | STATE_SYSTEM_LINKED;
  Info.Value = fLink;
  Info.DefaultAction = L"Jump";
}

}  // namespace zarvo::controls
