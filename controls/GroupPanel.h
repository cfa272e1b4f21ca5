// A container panel whose Enabled switches everything inside it at once: every control at any
// depth gets the same state, and every combo box inside a text colour that matches it.
#pragma once

#include <string_view>

#include "toolkit/Panel.h"

namespace zarvo::controls {

class TGroupPanel : public toolkit::TPanel {
public:
  using TPanel::TPanel;
  std::wstring_view ClassName() const override { return L"TGroupPanel"; }

  // The panel's own flag; the children are not looked at.
  bool Enabled() const { return TPanel::Enabled(); }
  // Sets the panel's own state and then, even when it had that state already, every control
  // inside it, whatever the reference it is called through.
  void SetEnabled(bool Value) override;
  // Only the panel's own flag; the controls inside keep theirs.
  void SetOwnEnabled(bool Value) { TPanel::SetEnabled(Value); }
  // A grouping of the controls inside it.
  void GetAccessibleInfo(toolkit::TAccessibleInfo& Info) const override;
};

}  // namespace zarvo::controls
