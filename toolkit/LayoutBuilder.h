// What the code compiled from a window description (tools/zarvo-layout) builds a form with: the
// scale from design pixels to the screen's, the components in the order written, fonts, the
// module holding the pictures, and the finish.
//
// Components are created in the order written; each gets its parent and then its properties,
// so a parent's properties are set before its children exist. Docking waits until every
// component has its properties (they load until Finish); then each component's Loaded runs,
// in creation order.
#pragma once

#include <windows.h>

#include <string_view>
#include <type_traits>
#include <vector>

#include "toolkit/Component.h"
#include "toolkit/Control.h"
#include "toolkit/Form.h"
#include "toolkit/Graphics.h"
#include "toolkit/WinControl.h"

namespace zarvo::toolkit {

// Descriptions give positions, sizes and font heights at this many pixels per inch.
inline constexpr int DesignPixelsPerInch = 120;

class TLayoutBuilder {
public:
  // pixelsPerInch 0: the screen's; module nullptr: the program's own.
  explicit TLayoutBuilder(TForm& form, int pixelsPerInch = 0, HINSTANCE module = nullptr);
  TLayoutBuilder(const TLayoutBuilder&) = delete;
  TLayoutBuilder& operator=(const TLayoutBuilder&) = delete;

  int PixelsPerInch() const { return FPixelsPerInch; }
  // Design pixels to pixels at PixelsPerInch, rounded.
  int Scale(int designPixels) const { return ::MulDiv(designPixels, FPixelsPerInch, DesignPixelsPerInch); }
  // The module whose resources the description names (pictures).
  HINSTANCE Module() const { return FModule; }

  // The form's own block: its name; it loads from here on.
  void BeginForm(std::wstring_view name);

  // A component owned by the form, named, loading, and (a control) in `parent`.
  template <class T, class P>
  T& Add(std::wstring_view name, P& parent) {
    static_assert(std::is_base_of_v<TComponent, T>, "only components can be described");
    static_assert(std::is_base_of_v<TWinControl, P>, "a parent must be a windowed control");
    T* component = Make<T>(&FForm);
    Added(*component, name);
    if constexpr (std::is_base_of_v<TControl, T>) component->SetParent(&parent);
    return *component;
  }

  // Font = F: a copy of the design font F, its height scaled.
  void AssignFont(TControl& control, const TFont& designFont) const;

  // Runs Loaded on every component, in creation order.
  void Finish();

private:
  void Added(TComponent& component, std::wstring_view name);

  TForm& FForm;
  int FPixelsPerInch;
  HINSTANCE FModule;
  std::vector<TComponent*> FCreated;
};

}  // namespace zarvo::toolkit
