// The access list of a folder the setup makes. A folder made at a drive's root would otherwise
// inherit rights that let every user of the machine change it, and so replace the program that
// the desktop link starts.
#pragma once

#include <windows.h>

#include <optional>

#include "platform/Handles.h"

namespace zarvo::install {

class TFolderSecurity {
public:
  // For the user this process runs as: that user, the administrators and the system may do
  // anything; everyone may read and run; nothing is inherited from the folder above. Nothing
  // when the system cannot make it.
  static std::optional<TFolderSecurity> ForInstallingUser();

  // For CreateDirectoryW; valid while this object lives.
  SECURITY_ATTRIBUTES* Attributes() { return &FAttributes; }

private:
  explicit TFolderSecurity(platform::UniqueLocalMemory descriptor);

  platform::UniqueLocalMemory FDescriptor;
  SECURITY_ATTRIBUTES FAttributes{};
};

}  // namespace zarvo::install
