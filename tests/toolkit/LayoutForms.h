// The forms the layout tests build from their descriptions (SetupLayout.layout, Marked.layout,
// MissingPicture.layout), compiled into BuildLayout at build time.
#pragma once

#include <string>
#include <vector>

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

class TLayoutForm : public TForm {
public:
  explicit TLayoutForm(TComponent* AOwner) : TForm(AOwner) {}
  std::wstring_view ClassName() const override { return L"TLayoutForm"; }
  void BuildLayout(TLayoutBuilder& Layout);
};

// A control class of the kind another layer adds, with its own property; it records when its
// property and its Loaded come.
class TMarkedPanel : public TPanel {
public:
  explicit TMarkedPanel(TComponent* AOwner) : TPanel(AOwner) {}
  std::wstring_view ClassName() const override { return L"TMarkedPanel"; }
  std::vector<std::wstring> Events;
  void SetMark(const std::wstring& mark) { Events.push_back(L"Mark=" + mark + L" loading=" + (Loading() ? L"1" : L"0")); }
  void Loaded() override {
    Events.push_back(L"Loaded children=" + std::to_wstring(ControlCount()));
    TPanel::Loaded();
  }
};

class TMarkedForm : public TForm {
public:
  explicit TMarkedForm(TComponent* AOwner) : TForm(AOwner) {}
  std::wstring_view ClassName() const override { return L"TMarkedForm"; }
  void BuildLayout(TLayoutBuilder& Layout);
  void PanelClick(TObject*) { ++Clicks; }
  int Clicks = 0;
};

class TMissingPictureForm : public TForm {
public:
  explicit TMissingPictureForm(TComponent* AOwner) : TForm(AOwner) {}
  std::wstring_view ClassName() const override { return L"TMissingPictureForm"; }
  void BuildLayout(TLayoutBuilder& Layout);
};

}  // namespace zarvo::toolkit
