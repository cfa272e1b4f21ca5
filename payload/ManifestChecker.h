// The packer's checks of manifest lines, before it writes a byte: what the setup would misread,
// refuse to create, or never reach. Portable, so that the rules are tested natively.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/Error.h"
#include "payload/NameComparer.h"
#include "payload/NameIndex.h"

namespace zarvo::payload {

// A manifest line the checker refuses; the text names the line and the reason.
class ManifestLineRefused : public TError {
 public:
  using TError::TError;
};

// The checks of the lines themselves: a refusal throws ManifestLineRefused, a warning goes to
// `warn` (a line the setup reads, though perhaps not as its writer meant).
class ManifestChecker {
 public:
  using TWarn = std::function<void(const std::string& message)>;

  // `prefix` starts each message ("manifest " where the manifest is one entry among others).
  ManifestChecker(std::shared_ptr<const NameComparer> comparer, std::string prefix, TWarn warn);

  // Line `index` (from 0) of the manifest; the line must outlive the checker.
  void Check(std::size_t index, std::u16string_view line);

 private:
  [[noreturn]] void Refuse(std::size_t index, std::u16string_view line, const std::string& problem) const;
  void Warn(std::size_t index, std::u16string_view line, const std::string& problem) const;
  void WarnAboutFlags(std::size_t index, std::u16string_view line, std::u16string_view flags) const;

  // Views into the caller's lines, which outlive the checker.
  struct FileLine {
    std::size_t index;
    std::u16string_view line;
  };

  std::shared_ptr<const NameComparer> comparer_;
  std::string prefix_;
  TWarn warn_;
  std::vector<FileLine> fileLines_;
  std::vector<std::u16string> paths_;  // the file lines' paths, as fileLines_
  NameIndex paths_index_;
};

}  // namespace zarvo::payload
