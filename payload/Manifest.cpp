// The manifest text rules and the cutting of a line into path and flags.
#include "payload/Manifest.h"

#include <algorithm>

#include "text/Lines.h"
#include "text/Utf.h"

namespace zarvo::payload {

ManifestLines LoadManifestLines(std::span<const std::uint8_t> text) {
  // Only a byte-order mark at the very start is skipped; one anywhere else is decoded as text.
  static constexpr std::uint8_t byteOrderMark[] = {0xEF, 0xBB, 0xBF};
  if (text.size() >= 3 && std::equal(text.begin(), text.begin() + 3, byteOrderMark))
    text = text.subspan(3);
  // Everything from the first NUL byte on is ignored, so the bytes "a\nb\0c" keep only "a\nb".
  if (const auto nul = std::find(text.begin(), text.end(), 0); nul != text.end())
    text = text.first(static_cast<std::size_t>(nul - text.begin()));
  const std::u16string decoded = zarvo::text::Utf8ToUtf16(text);

  ManifestLines lines;
  // The split yields views into decoded, which dies on return, so each line is copied into an
  // owned string.
  for (const std::u16string_view line : zarvo::text::SplitLines<char16_t>(decoded))
    lines.emplace_back(line);
  return lines;
}

// Example: "dir\a.txt|PO|x" gives Path "dir\a.txt" and Flags "PO". Without a second "|" within
// FlagsWindowLength units after the first, Flags stays empty though Path is set.
ManifestLineParts CutManifestLine(std::u16string_view line) {
  const std::size_t bar = line.find(u'|');
  if (bar == std::u16string_view::npos) return {};
  ManifestLineParts parts;
  parts.Path = line.substr(0, bar);
  // substr clamps the count at the line's end, so a short line needs no length check.
  const std::u16string_view window = line.substr(bar + 1, FlagsWindowLength);
  if (const std::size_t end = window.find(u'|'); end != std::u16string_view::npos)
    parts.Flags = window.substr(0, end);
  return parts;
}

// This matches "|K|" at any position, so "a|PK|K|" counts even though its flags field is "PK".
// HasDeletionFlags is the stricter test.
bool IsDeletionLine(std::u16string_view line) { return line.find(u"|K|") != std::u16string_view::npos; }

namespace {

bool IsParentReference(std::u16string_view part) {
  // This is true only for a part made wholly of dots and blanks that also contains "..": ".." and
  // ". .. " qualify, but ".", ". ." and "a.." do not.
  const std::size_t kept = part.find_last_not_of(u". ");
  return kept == std::u16string_view::npos && part.find(u"..") != std::u16string_view::npos;
}

bool IsWildcard(char16_t unit) { return unit == u'*' || unit == u'?'; }

}  // namespace

std::string UnsafePathProblem(std::u16string_view path) {
  if (path.empty()) return "no path";
  if (path.front() == u'\\' || path.front() == u'/') return "absolute path";
  if (path.find(u':') != std::u16string_view::npos) return "absolute path (drive or stream)";
  std::size_t start = 0;
  // With "<=", a trailing separator yields a final empty part, and the loop ends only once start
  // passes the end. For example, "a\..\b" yields "a", ".." and "b", and the path is refused at
  // "..".
  while (start <= path.size()) {
    std::size_t end = path.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = path.size();
    if (IsParentReference(path.substr(start, end - start))) return "path climbs out with \"..\"";
    start = end + 1;
  }
  return {};
}

// Unlike IsDeletionLine, this looks only at the flags field: "x|K|" qualifies but "x|KO|" does
// not.
bool HasDeletionFlags(std::u16string_view line) { return CutManifestLine(line).Flags == u"K"; }

bool IsDeviceName(std::u16string_view part) {
  // Only the text before the first dot counts, so "com1.txt" reduces to "com1".
  std::u16string_view base = part.substr(0, part.find(u'.'));
  while (!base.empty() && base.back() == u' ') base.remove_suffix(1);
  std::u16string upper(base);
  for (char16_t& unit : upper)
    if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - 32);
  if (upper == u"CON" || upper == u"PRN" || upper == u"AUX" || upper == u"NUL") return true;
  // "COM10" has five units and is not a device; "COM0" fails the digit test below.
  if (upper.size() != 4 || (upper.compare(0, 3, u"COM") != 0 && upper.compare(0, 3, u"LPT") != 0))
    return false;
  const char16_t number = upper[3];
  return (number >= u'1' && number <= u'9') || number == u'\u00B9' || number == u'\u00B2' ||
         number == u'\u00B3';
}

std::string UncreatablePathProblem(std::u16string_view path, bool mask) {
  for (const char16_t unit : path) {
    if (unit < 32) return "control character " + std::to_string(unit) + " in the path";
    if (unit == u'/') return "\"/\" in the path (the manifest separates folders with \"\\\")";
    if (unit == u'<' || unit == u'>' || unit == u'"')
      return "character \"" + zarvo::text::Utf16ToUtf8(std::u16string(1, unit)) + "\" is not allowed in a name";
    if (IsWildcard(unit) && !mask)
      return "wildcard \"" + zarvo::text::Utf16ToUtf8(std::u16string(1, unit)) +
             "\" in a file name: only a deletion line (flags exactly \"K\") takes a mask";
  }
  std::size_t start = 0;
  // Parts are split on "\" only, because "/" was already refused above.
  while (start <= path.size()) {
    std::size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    const bool last = end == path.size();
    std::string quoted(1, '"');
    quoted += zarvo::text::Utf16ToUtf8(part);
    quoted += '"';
    // "a\\b" gives an empty middle part, and "a\" gives an empty last part.
    if (part.empty()) return last ? "path ends with \"\\\"" : "empty folder name (\"\\\\\")";
    if (IsDeviceName(part)) return "path part " + quoted + " is a device name on Windows";
    const bool wild = std::any_of(part.begin(), part.end(), IsWildcard);
    // Only the last part of a mask may hold "*" or "?", so "*\x.txt" is refused while "dir\*.tmp"
    // passes.
    if (wild && !last) return "wildcard in the folder part " + quoted + " of a mask";
    // "*." is the mask of names without an extension; elsewhere Windows drops the dot.
    if (part.back() == u'.' && !wild) return "path part " + quoted + " ends with a dot";
    if (part.back() == u' ') return "path part " + quoted + " ends with a blank";
    start = end + 1;
  }
  return {};
}

std::string DescribeManifestLine(std::size_t index, std::u16string_view line) {
  return "line " + std::to_string(index + 1) + " \"" + zarvo::text::Utf16ToUtf8(line) + "\"";
}

}  // namespace zarvo::payload
