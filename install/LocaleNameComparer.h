// Entry names compared as Windows compares them for the user: case ignored under the user's
// locale (CompareStringW, LOCALE_USER_DEFAULT, NORM_IGNORECASE), and keyed for an index by the
// locale's sort key under the same flags, which the comparison agrees with.
#pragma once

#include <windows.h>

#include "payload/NameComparer.h"

namespace zarvo::install {

class LocaleNameComparer final : public payload::NameComparer {
 public:
  // Another locale than the user's is for tests.
  explicit LocaleNameComparer(LCID locale = LOCALE_USER_DEFAULT) : locale_(locale) {}
  bool Equal(std::u16string_view left, std::u16string_view right) const override;
  bool MakeKey(std::u16string_view name, std::string& key) const override;

 private:
  LCID locale_;
};

}  // namespace zarvo::install
