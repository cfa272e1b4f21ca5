// What the setup's start-up, its window and its install run share: one object the program makes and
// hands to the window (tests make their own).
#pragma once

#include <cstdint>
#include <string>

namespace zarvo::ui {

struct TSetupState {
  // This build's edition letter, fixed at program entry; matched against the manifest's letters.
  char16_t Edition = u'F';
  // The system's OEM code page as start-up read it; 0 when it could not be read.
  std::uint16_t OemCodePage = 0;
  // The product's web site, opened by the link at the top of the window.
  std::wstring SiteUrl;
  // The Russian texts are shown.
  bool IsRussian = false;
  // The install run has finished: the main button now closes the window.
  bool Installed = false;
};

}  // namespace zarvo::ui
