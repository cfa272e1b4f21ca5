// The setup's own temporary and moved-aside files: their names, and their removal.
#include "install/Leftovers.h"

#include <windows.h>

#include <atomic>
#include <cwctype>
#include <iterator>

#include "platform/Text.h"

namespace zarvo::install {
namespace {

// Every name the setup gives its own files starts with Prefix and ends with Suffix, which is what
// ReadLeftoverName checks for.
constexpr std::wstring_view Prefix = L"~zarvo";
constexpr std::wstring_view Suffix = L".tmp";
// A name's longest part on the file systems Windows installs to.
constexpr std::size_t LongestName = 255;

// The counter is shared by every thread of the process and starts at 1, so the third call in
// process 4120 gives "~zarvo4120-3".
std::wstring NextStem() {
  static std::atomic<unsigned> counter{0};
  return std::wstring(Prefix) + platform::Decimal(::GetCurrentProcessId()) + L"-" + platform::Decimal(++counter);
}

std::size_t NameStart(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? 0 : slash + 1;
}

// Only `text` is lowered, so `start` is matched as written; Prefix and Suffix are all lower case.
bool StartsWithIgnoringCase(std::wstring_view text, std::wstring_view start) {
  if (text.size() < start.size()) return false;
  for (std::size_t i = 0; i < start.size(); ++i)
    if (std::towlower(text[i]) != start[i]) return false;
  return true;
}

// Takes one or more decimal digits off the front of `text`.
bool TakeNumber(std::wstring_view& text) {
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= L'0' && text[digits] <= L'9') ++digits;
  text.remove_prefix(digits);
  return digits > 0;
}

}  // namespace


std::wstring OwnTemporaryName() { return NextStem() + std::wstring(Suffix); }

std::wstring TemporaryNameBeside(const std::wstring& target) {
  return target.substr(0, NameStart(target)) + OwnTemporaryName();
}

std::wstring AsideNameFor(const std::wstring& target) {
  const std::size_t start = NameStart(target);
  const std::wstring stem = NextStem();
  const std::wstring_view name = std::wstring_view(target).substr(start);
  const std::wstring folder = target.substr(0, start);
  // The name is dropped when the whole would exceed 255: stem "~zarvo4120-3" (12) plus "-" plus a
  // 240-character name plus ".tmp" is 257, giving "~zarvo4120-3.tmp".
  if (stem.size() + 1 + name.size() + Suffix.size() > LongestName) return folder + stem + std::wstring(Suffix);
  return folder + stem + L"-" + std::wstring(name) + std::wstring(Suffix);
}

TLeftoverName ReadLeftoverName(std::wstring_view name) {
  if (!StartsWithIgnoringCase(name, Prefix)) return {};
  name.remove_prefix(Prefix.size());
  // "~zarvo12-5-a.txt.tmp" is left as "5-a.txt.tmp" here; a name with no digits or no dash after
  // the process number is not the setup's.
  if (!TakeNumber(name) || name.empty() || name.front() != L'-') return {};
  name.remove_prefix(1);
  if (!TakeNumber(name) || name.size() < Suffix.size()) return {};
  const std::wstring_view end = name.substr(name.size() - Suffix.size());
  if (!StartsWithIgnoringCase(end, Suffix)) return {};
  name.remove_suffix(Suffix.size());
  // With nothing between the counter and ".tmp", as in "~zarvo12-5.tmp", it is a temporary file
  // with no original name.
  if (name.empty()) return {true, {}};
  // Whatever follows the counter must be "-" and at least one character, so "~zarvo12-5x.tmp" and
  // "~zarvo12-5-.tmp" are both rejected.
  if (name.front() != L'-' || name.size() == 1) return {};
  return {true, std::wstring(name.substr(1))};
}

}  // namespace zarvo::install
