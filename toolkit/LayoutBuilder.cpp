// Building a form from its compiled description.
#include "toolkit/LayoutBuilder.h"

namespace zarvo::toolkit {

TLayoutBuilder::TLayoutBuilder(TForm& form, int pixelsPerInch, HINSTANCE module)
    : FForm(form),
      FPixelsPerInch(pixelsPerInch > 0 ? pixelsPerInch : ScreenPixelsPerInch()),
      FModule(module ? module : ::GetModuleHandleW(nullptr)) {}

void TLayoutBuilder::BeginForm(std::wstring_view name) {
  FForm.SetName(name);
  FForm.BeginLoading();
  FCreated.push_back(&FForm);
}

void TLayoutBuilder::Added(TComponent& component, std::wstring_view name) {
  component.SetName(name);
  component.BeginLoading();
  FCreated.push_back(&component);
}

void TLayoutBuilder::AssignFont(TControl& control, const TFont& designFont) const {
  TFont scaled;
  scaled.Assign(designFont);
  // A copy is scaled, so the design font stays unchanged for other controls; e.g. height 20 at 144
  // pixels per inch gives 24.
  scaled.SetHeight(Scale(scaled.Height()));
  control.Font().Assign(scaled);
}

void TLayoutBuilder::Finish() {
  // The form comes first when BeginForm ran before any Add.
  for (TComponent* component : FCreated) component->Loaded();
}

}  // namespace zarvo::toolkit
