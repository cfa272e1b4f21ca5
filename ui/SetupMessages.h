// The setup's own window message, between two starts of the setup.
#pragma once

#include <windows.h>

namespace zarvo::ui {

// WM_USER + 3 (1027): a second start posts it to the running setup window, which comes to the
// front.
inline constexpr UINT WM_SETUP_ACTIVATE = WM_USER + 3;

}  // namespace zarvo::ui
