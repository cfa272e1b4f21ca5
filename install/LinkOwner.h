// Whether a folder link may be followed: only one that the installing user, the administrators or
// the system made. Another user's link could lead the run's writes anywhere that user chooses.
#pragma once

#include <windows.h>

#include <string>

namespace zarvo::install {

// True when `owner` is `user`, the Administrators group or the Local System account; false for
// a null owner. `user` may be null (an unknown user is nobody's match).
bool IsTrustedOwner(PSID owner, PSID user);

// Whether the owner of the link object itself at `linkPath` (not what it leads to) is trusted,
// for the user this process runs as; false when the owner cannot be read.
bool IsTrustedLinkOwner(const std::wstring& linkPath);

}  // namespace zarvo::install
