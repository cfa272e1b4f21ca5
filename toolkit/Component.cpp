// Ownership and names of components.
#include "toolkit/Component.h"

#include <windows.h>

#include <algorithm>

#include "base/Error.h"
#include "platform/Text.h"

namespace zarvo::toolkit {

void ThrowComponentError(std::wstring_view name, std::wstring_view problem) {
  // The message reads, for example: duplicate component name: "Button1".
  throw TError(platform::ToUtf8(std::wstring(problem) + L": \"" + std::wstring(name) + L"\""));
}

TComponent::TComponent(TComponent* AOwner) : FOwner(AOwner) {
  // FComponents is the list that FindComponent searches. FOwned, filled separately by
  // InsertComponent, holds what the owner destroys.
  if (FOwner) FOwner->FComponents.push_back(this);
}

// Owned components are destroyed first. Any components still listed lose their owner pointer, and
// this component then leaves its own owner's list.
TComponent::~TComponent() {
  BeginDestruction();
  DestroyComponents();
  for (TComponent* component : FComponents) component->FOwner = nullptr;
  if (FOwner) std::erase(FOwner->FComponents, this);
}

// Destroys from the back, in reverse order of insertion. Each one is marked as being destroyed
// before its destructor runs.
void TComponent::DestroyComponents() {
  while (!FOwned.empty()) {
    // Moved out first so that the destructor sees a consistent owner.
    std::unique_ptr<TComponent> last = std::move(FOwned.back());
    FOwned.pop_back();
    last->BeginDestruction();
    last.reset();
  }
}

void TComponent::DestroyComponent(TComponent* component) {
  // A component that is not in FOwned is ignored.
  auto found = std::find_if(FOwned.begin(), FOwned.end(),
                            [component](const std::unique_ptr<TComponent>& owned) { return owned.get() == component; });
  if (found == FOwned.end()) return;
  std::unique_ptr<TComponent> owned = std::move(*found);
  FOwned.erase(found);
  owned->BeginDestruction();
  owned.reset();
}

void TComponent::SetName(std::wstring_view name) {
  if (name == FName) return;
  // Names must be unique among the owner's components, without regard to case. Empty names may
  // repeat, and re-setting the same name is allowed.
  if (FOwner && !name.empty() && FOwner->FindComponent(name))
    ThrowComponentError(name, L"duplicate component name");
  FName = name;
}

TComponent* TComponent::FindComponent(std::wstring_view name) const {
  if (name.empty()) return nullptr;
  for (TComponent* component : FComponents) {
    // The size check comes first, so CompareStringOrdinal (TRUE ignores case) only compares names
    // of equal length.
    if (component->FName.size() == name.size() &&
        ::CompareStringOrdinal(component->FName.data(), static_cast<int>(name.size()), name.data(),
                               static_cast<int>(name.size()), TRUE) == CSTR_EQUAL)
      return component;
  }
  return nullptr;
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  // Takes ownership only of a component whose constructor was given this owner.
  if (!component || component->FOwner != this)
    throw TError("InsertComponent: the component was made for another owner");
  FOwned.push_back(std::move(component));
}

}  // namespace zarvo::toolkit
