// The forms the controls' tests build from their descriptions (*.layout here), compiled into
// BuildLayout at build time.
#pragma once

#include <memory>

#include "controls/EwCheckBox.h"
#include "controls/GroupPanel.h"
#include "controls/Link.h"
#include "controls/SB.h"
#include "toolkit/Application.h"
#include "toolkit/ComboBox.h"
#include "toolkit/Form.h"
#include "toolkit/LayoutBuilder.h"
#include "toolkit/Panel.h"

namespace zarvo::controls {

class TDescribedForm : public toolkit::TForm {
public:
  using TForm::TForm;
  std::wstring_view ClassName() const override { return L"TDescribedForm"; }
  void BuildLayout(toolkit::TLayoutBuilder& Layout);
  void BoxEnter(toolkit::TObject*) { ++Enters; }
  int Enters = 0;
};

class TGroupForm : public toolkit::TForm {
public:
  using TForm::TForm;
  std::wstring_view ClassName() const override { return L"TGroupForm"; }
  void BuildLayout(toolkit::TLayoutBuilder& Layout);
};

class TLinkForm : public toolkit::TForm {
public:
  using TForm::TForm;
  std::wstring_view ClassName() const override { return L"TLinkForm"; }
  void BuildLayout(toolkit::TLayoutBuilder& Layout);
};

class TButtonsForm : public toolkit::TForm {
public:
  using TForm::TForm;
  std::wstring_view ClassName() const override { return L"TButtonsForm"; }
  void BuildLayout(toolkit::TLayoutBuilder& Layout);
};

class TButtonPropertiesForm : public toolkit::TForm {
public:
  using TForm::TForm;
  std::wstring_view ClassName() const override { return L"TButtonPropertiesForm"; }
  void BuildLayout(toolkit::TLayoutBuilder& Layout);
};

// A form of class T, created, then built from its description at 120 pixels per inch.
template <class T>
std::unique_ptr<T> BuildForm() {
  toolkit::Application().Initialize();
  auto form = toolkit::NewForm<T>();
  toolkit::TLayoutBuilder layout(*form, 120);
  form->BuildLayout(layout);
  return form;
}

}  // namespace zarvo::controls
