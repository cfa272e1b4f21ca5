// Entry names compared as Windows compares them for the user: case ignored under the user's
// locale (CompareStringW, LOCALE_USER_DEFAULT, NORM_IGNORECASE), and keyed for an index by the
// locale's sort key under the same flags, which the comparison agrees with.
#pragma once

#include "payload/NameComparer.h"

namespace zarvo::install {

class LocaleNameComparer final : public payload::NameComparer {
 public:
  bool Equal(std::u16string_view left, std::u16string_view right) const override;
  bool MakeKey(std::u16string_view name, std::string& key) const override;
};

}  // namespace zarvo::install
