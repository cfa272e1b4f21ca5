// The portable, locale-free case folding of entry names.
#include "payload/NameComparer.h"

namespace zarvo::payload {

char16_t FoldCase(char16_t unit) {
  const auto shift = [unit](int by) { return static_cast<char16_t>(unit + by); };
  // Blocks where upper and lower case alternate: the upper case letter is at even (or odd) units.
  const auto pairedAt = [unit](char16_t first, char16_t last, bool upperIsEven) {
    // For example, pairedAt(0x100, 0x137, true) folds the even unit 0x100 to 0x101 and leaves odd
    // units as they are.
    return unit >= first && unit <= last && (unit % 2 == 0) == upperIsEven;
  };
  // "A" (0x41) plus 32 is "a" (0x61); any other unit below 0x80 is returned unchanged.
  if (unit < 0x80) return unit >= u'A' && unit <= u'Z' ? shift(32) : unit;
  if (unit < 0x100) {
    if (unit == 0xB5) return 0x3BC;  // micro sign folds to Greek mu
    // 0xD7, the multiplication sign, lies inside the shifted range but is returned as it is.
    return unit >= 0xC0 && unit <= 0xDE && unit != 0xD7 ? shift(32) : unit;
  }
  if (unit < 0x180) {
    // These units return before the pairing tests, so those tests never shift them.
    if (unit == 0x130 || unit == 0x131 || unit == 0x138 || unit == 0x149) return unit;
    if (unit == 0x178) return 0xFF;
    if (unit == 0x17F) return u's';
    if (pairedAt(0x100, 0x137, true) || pairedAt(0x139, 0x148, false) ||
        pairedAt(0x14A, 0x177, true) || pairedAt(0x179, 0x17E, false))
      return shift(1);
    return unit;
  }
  if (unit >= 0x370 && unit < 0x400) {
    if (unit == 0x386) return 0x3AC;
    if (unit >= 0x388 && unit <= 0x38A) return shift(37);
    if (unit == 0x38C) return 0x3CC;
    if (unit == 0x38E || unit == 0x38F) return shift(63);
    // The gap at 0x3A2 leaves that unit unchanged.
    if ((unit >= 0x391 && unit <= 0x3A1) || (unit >= 0x3A3 && unit <= 0x3AB)) return shift(32);
    if (unit == 0x3C2) return 0x3C3;  // final sigma
    return unit;
  }
  if (unit >= 0x400 && unit < 0x530) {
    // Units 0x400 to 0x40F shift by 80 and 0x410 to 0x42F by 32; for example, 0x410 becomes 0x430.
    if (unit <= 0x40F) return shift(80);
    if (unit <= 0x42F) return shift(32);
    if (unit == 0x4C0) return 0x4CF;
    if (pairedAt(0x460, 0x481, true) || pairedAt(0x48A, 0x4BF, true) ||
        pairedAt(0x4C1, 0x4CE, false) || pairedAt(0x4D0, 0x52F, true))
      return shift(1);
    return unit;
  }
  if (unit >= 0x531 && unit <= 0x556) return shift(48);
  if (unit >= 0xFF21 && unit <= 0xFF3A) return shift(32);
  return unit;
}

bool CaseFoldingNameComparer::Equal(std::u16string_view left, std::u16string_view right) const {
  // Folding maps one unit to one unit, so names of different lengths are never equal.
  if (left.size() != right.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Identical units skip folding. Otherwise both are folded, so Equal holds exactly when the
    // folded sequences match, which is what MakeKey encodes.
    if (left[i] != right[i] && FoldCase(left[i]) != FoldCase(right[i])) return false;
  }
  return true;
}

bool CaseFoldingNameComparer::MakeKey(std::u16string_view name, std::string& key) const {
  key.clear();
  key.reserve(name.size() * 2);
  for (const char16_t unit : name) {
    const char16_t folded = FoldCase(unit);
    // The low byte comes before the high byte: "A" folds to 0x61 and gives 0x61, 0x00.
    key += static_cast<char>(folded & 0xFF);
    key += static_cast<char>(folded >> 8);
  }
  // Because of this true result, NameIndex never puts a name compared this way in its keyless
  // list.
  return true;
}

}  // namespace zarvo::payload
