// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the test (read-only files included). Native and Windows tests alike.
#pragma once

#include <filesystem>
#include <string>

namespace zarvo::testing {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::filesystem::path& prefix = "zarvo-test");
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
#ifdef _WIN32
  // The folder as the install run takes it: with a trailing backslash.
  std::wstring Dir() const { return path_.wstring() + L"\\"; }
#endif

 private:
  std::filesystem::path path_;
};

}  // namespace zarvo::testing
