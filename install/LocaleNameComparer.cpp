// The locale-aware name comparison.
#include "install/LocaleNameComparer.h"

#include <limits>
#include <string>

namespace zarvo::install {

bool LocaleNameComparer::Equal(std::u16string_view left, std::u16string_view right) const {
  constexpr std::size_t maxLength = static_cast<std::size_t>(std::numeric_limits<int>::max());
  if (left.size() > maxLength || right.size() > maxLength) return false;
  if (left.empty() || right.empty()) return left.empty() && right.empty();
  return CompareStringW(locale_, NORM_IGNORECASE,
                        reinterpret_cast<const wchar_t*>(left.data()),
                        static_cast<int>(left.size()),
                        reinterpret_cast<const wchar_t*>(right.data()),
                        static_cast<int>(right.size())) == CSTR_EQUAL;
}

bool LocaleNameComparer::MakeKey(std::u16string_view name, std::string& key) const {
  key.clear();
  // Equal takes an empty name for no other, not even one the locale ignores whole ("\u00AD"); its
  // key is empty, and a sort key never is (it holds its level separators at least).
  if (name.empty()) return true;
  if (name.size() > static_cast<std::size_t>(std::numeric_limits<int>::max() / 8)) return false;
  constexpr DWORD flags = LCMAP_SORTKEY | NORM_IGNORECASE;
  const auto source = reinterpret_cast<const wchar_t*>(name.data());
  const int length = static_cast<int>(name.size());
  // Most keys fit in a few bytes a character; a longer one is asked for its size first.
  key.resize(name.size() * 6 + 16);
  const auto mapInto = [&] {
    return LCMapStringW(locale_, flags, source, length, reinterpret_cast<wchar_t*>(key.data()),
                        static_cast<int>(key.size()));
  };
  int bytes = mapInto();
  if (bytes == 0) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) return false;
    const int needed = LCMapStringW(locale_, flags, source, length, nullptr, 0);
    if (needed <= 0) return false;
    key.resize(static_cast<std::size_t>(needed));
    bytes = mapInto();
    if (bytes == 0) return false;
  }
  key.resize(static_cast<std::size_t>(bytes));
  return true;
}

}  // namespace zarvo::install
