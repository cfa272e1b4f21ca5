// The group panel's cascade of the enabled state.
#include "controls/GroupPanel.h"

#include <oleacc.h>

#include "toolkit/ComboBox.h"

namespace zarvo::controls {

using namespace zarvo::toolkit;

namespace {

void Walk(TWinControl& container, bool value) {
  int count = container.ControlCount();
  for (int i = 0; i < count; ++i) {
    TControl* child = container.Controls(i);
    child->SetEnabled(value);
    // On every walk, so a combo box never keeps a colour of its own.
    if (auto* combo = dynamic_cast<TComboBox*>(child)) combo->Font().SetColor(value ? clBtnText : clGrayText);
    // A group panel inside has just walked its own controls.
    if (dynamic_cast<TGroupPanel*>(child)) continue;
    if (auto* windowed = child->AsWinControl()) Walk(*windowed, value);
  }
}

}  // namespace

void TGroupPanel::SetEnabled(bool Value) {
  SetOwnEnabled(Value);
  Walk(*this, Value);
}

void TGroupPanel::GetAccessibleInfo(TAccessibleInfo& Info) const {
  TPanel::GetAccessibleInfo(Info);
  Info.Role = ROLE_SYSTEM_GROUPING;
}

}  // namespace zarvo::controls
