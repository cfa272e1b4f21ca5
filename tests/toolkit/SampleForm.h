// The toolkit's sample window, built from Sample.layout.
#pragma once

#include "toolkit/Bevel.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Edit.h"
#include "toolkit/Form.h"
#include "toolkit/Label.h"
#include "toolkit/LayoutBuilder.h"
#include "toolkit/Panel.h"
#include "toolkit/ProgressBar.h"
#include "toolkit/SpeedButton.h"

namespace zarvo::toolkit {

class TSampleForm : public TForm {
public:
  explicit TSampleForm(TComponent* AOwner);
  // Overridden so the form reports its own class name, not TForm's.
  std::wstring_view ClassName() const override { return L"TSampleForm"; }

private:
  // Private, unlike the public BuildLayout of the layout test forms, so only TSampleForm's own
  // members can call it.
  void BuildLayout(TLayoutBuilder& Layout);
};

}  // namespace zarvo::toolkit
