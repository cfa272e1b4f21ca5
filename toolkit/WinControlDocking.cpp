// TWinControl's docking of its children: when it runs; where they go is DockControls's.
#include "toolkit/WinControl.h"

#include <vector>

#include "toolkit/FlagScope.h"

namespace zarvo::toolkit {

// The level never drops below zero, so an unmatched call leaves it at zero. Docking that was held
// runs only when the last level is released.
void TWinControl::EnableAlign() {
  if (FAlignLevel > 0) --FAlignLevel;
  if (FAlignLevel == 0 && FAlignPending) Realign();
}

// While docking is held or the control is loading, the call only marks docking as pending. A call
// made while docking is already running, such as one from a child's SetBounds, is dropped.
void TWinControl::Realign() {
  if (FAlignLevel > 0 || Loading()) {
    FAlignPending = true;
    return;
  }
  if (FAligning) return;
  FlagScope aligning(FAligning);
  FAlignPending = false;
  RECT rect = ClientRect();
  AdjustClientRect(rect);
  AlignControls(rect);
}

// Docking held back while the control was loading runs once, here.
void TWinControl::Loaded() {
  TControl::Loaded();
  if (FAlignPending) Realign();
}

void TWinControl::AdjustClientRect(RECT&) const {}

// The align, visibility and bounds of each child are read in child order, with a weak reference at
// the same index. The callback returns the bounds the child actually took, or the wanted bounds if
// the child was destroyed.
void TWinControl::AlignControls(RECT rect) {
  std::vector<TDockedControl> docked;
  std::vector<TWeakRef<TControl>> controls;
  docked.reserve(FControls.size());
  controls.reserve(FControls.size());
  for (TControl* control : FControls) {
    docked.push_back({control->Align(), control->Visible(),
                      {control->Left(), control->Top(), control->Width(), control->Height()}});
    controls.emplace_back(control);
  }
  DockControls({rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top}, docked,
               [&controls](std::size_t index, const TBounds& wanted) {
                 // A handler run by an earlier move may have destroyed the control.
                 TControl* control = controls[index].Get();
                 if (!control) return wanted;
                 control->SetBounds(wanted.Left, wanted.Top, wanted.Width, wanted.Height);
                 return TBounds{control->Left(), control->Top(), control->Width(), control->Height()};
               });
}

}  // namespace zarvo::toolkit
