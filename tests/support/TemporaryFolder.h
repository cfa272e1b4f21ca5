// A fresh folder under the system's temporary folder, removed with everything in it at the end
// of the test (read-only files included). Native and Windows tests alike.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace zarvo::testing {

class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::filesystem::path& prefix = "zarvo-test") {
#ifdef _WIN32
    wchar_t base[MAX_PATH + 1] = {};
    ::GetTempPathW(MAX_PATH + 1, base);
    static int made = 0;
    // A name left by an earlier run of the same process id is passed over.
    for (int attempt = 0;; ++attempt) {
      path_ = std::filesystem::path(base) / (prefix.wstring() + L"-" + std::to_wstring(::GetCurrentProcessId()) +
                                             L"-" + std::to_wstring(++made));
      if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
      if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100)
        throw std::runtime_error("cannot make a temporary folder");
    }
#else
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix.string() + "-XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
#endif
  }
  ~TemporaryFolder() {
    std::error_code ignored;
#ifdef _WIN32
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
         it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
      ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
    std::filesystem::remove_all(path_, ignored);
  }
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
