// The form the layout compile-error cases describe: a handler of each kind to bind.
#pragma once

#include "controls/EwCheckBox.h"
#include "controls/GroupPanel.h"
#include "controls/Link.h"
#include "controls/SB.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Form.h"
#include "toolkit/Label.h"
#include "toolkit/LayoutBuilder.h"
#include "toolkit/Panel.h"

namespace probe {

class TProbeForm : public zarvo::toolkit::TForm {
public:
  using TForm::TForm;
  void BuildLayout(zarvo::toolkit::TLayoutBuilder& Layout);
  void Clicked(zarvo::toolkit::TObject*) {}
  void Moved(zarvo::toolkit::TObject*, zarvo::toolkit::TShiftState, int, int) {}
};

}  // namespace probe
