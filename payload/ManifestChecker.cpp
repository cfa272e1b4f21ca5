// The packer's manifest checks: refusals and warnings, line by line.
#include "payload/ManifestChecker.h"

#include <optional>
#include <utility>

#include "payload/Manifest.h"

namespace zarvo::payload {

namespace {

// How the setup reads the given flags for the edition choice and the user's existing file.
std::string HowTheSetupReads(std::u16string_view flags, bool lowerCaseO) {
  std::string editions;
  for (const char16_t letter : {u'P', u'F', u'L'})
    if (flags.find(letter) != std::u16string_view::npos)
      editions += std::string(editions.empty() ? "" : ", ") + static_cast<char>(letter);
  std::string reading = editions.empty() ? "the setup installs this line for every edition"
                        : editions.size() == 1
                            ? "the setup installs this line only for edition " + editions
                            : "the setup installs this line only for editions " + editions;
  if (flags.find(u'O') != std::u16string_view::npos)
    reading += ", keeping the user's existing file";
  else if (lowerCaseO)
    reading += ", not keeping the user's existing file";
  return reading;
}

}  // namespace

ManifestChecker::ManifestChecker(std::shared_ptr<const NameComparer> comparer, std::string prefix, TWarn warn)
    : comparer_(comparer), prefix_(std::move(prefix)), warn_(std::move(warn)), paths_index_(std::move(comparer)) {}

void ManifestChecker::Check(std::size_t index, std::u16string_view line) {
  if (line.empty()) return;
  const ManifestLineParts parts = CutManifestLine(line);
  const std::u16string_view path = parts.Path;
  const bool deletion = HasDeletionFlags(line);
  if (!deletion && IsDeletionLine(line))
    Refuse(index, line,
           "holds \"|K|\" outside a flags field of exactly \"K\": the setup would take it for a "
           "deletion line and delete the user's file of that name");
  if (deletion && path.empty()) return;
  // A mask that reaches outside the folder would delete the user's other files.
  if (const std::string problem = UnsafePathProblem(path); !problem.empty())
    Refuse(index, line, problem);
  if (const std::string problem = UncreatablePathProblem(path, deletion); !problem.empty())
    Refuse(index, line, problem);
  if (deletion) return;
  // The setup finds the first "list", the manifest: such a line would install the manifest.
  if (comparer_->Equal(path, u"list")) Refuse(index, line, "the name \"list\" is the manifest's");
  // Lookups take the first entry of a name, so a second one could never be read.
  if (const std::optional<std::size_t> earlier = paths_index_.Find(paths_, path))
    Refuse(index, line,
           "names the same entry as " +
               DescribeManifestLine(fileLines_[*earlier].index, fileLines_[*earlier].line) +
               " (letter case ignored); the setup would only ever read that one");
  fileLines_.push_back({index, line});
  paths_.emplace_back(path);
  paths_index_.Add(path);
  WarnAboutFlags(index, line, parts.Flags);
}

void ManifestChecker::Refuse(std::size_t index, std::u16string_view line, const std::string& problem) const {
  throw ManifestLineRefused(prefix_ + DescribeManifestLine(index, line) + ": " + problem);
}

void ManifestChecker::Warn(std::size_t index, std::u16string_view line, const std::string& problem) const {
  if (warn_) warn_(prefix_ + DescribeManifestLine(index, line) + ": " + problem);
}

void ManifestChecker::WarnAboutFlags(std::size_t index, std::u16string_view line,
                                     std::u16string_view flags) const {
  // The field as written: up to the next "|" at any distance, or to the end of the line.
  const std::u16string_view afterBar = line.substr(line.find(u'|') + 1);
  const std::size_t bar = afterBar.find(u'|');
  const std::u16string_view field = afterBar.substr(0, bar);
  if (field.size() >= FlagsWindowLength) {
    Warn(index, line,
         "flags field of " + std::to_string(field.size()) + " characters: the closing \"|\" "
         "is looked for only in the first " + std::to_string(FlagsWindowLength) +
         ", so no flags are read and " + HowTheSetupReads(u"", false));
    return;
  }
  if (bar == std::u16string_view::npos && !field.empty()) {
    Warn(index, line,
         "flags field not closed by \"|\": no flags are read, so " +
             HowTheSetupReads(u"", false));
    return;
  }
  std::string lowerCase;
  bool lowerCaseO = false;
  for (const char16_t letter : std::u16string_view(u"pflo"))
    if (flags.find(letter) != std::u16string_view::npos) {
      lowerCase += std::string(lowerCase.empty() ? "" : ", ") + "\"" +
                   static_cast<char>(letter) + "\"";
      lowerCaseO = lowerCaseO || letter == u'o';
    }
  if (!lowerCase.empty())
    Warn(index, line,
         "lower-case flag letters (" + lowerCase + ") are not read as flags: " +
             HowTheSetupReads(flags, lowerCaseO));
}

}  // namespace zarvo::payload
