// The temporary folder of a test: made fresh, removed whole.
#include "tests/support/TemporaryFolder.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <stdlib.h>
#endif

#include <stdexcept>
#include <system_error>

namespace zarvo::testing {

// Makes a fresh, uniquely named folder under the system's temporary folder and removes it with
// everything in it on destruction. On Windows the name adds the process id and a counter shared by
// all instances, moving past names already taken. Elsewhere, mkdtemp picks the name.
TemporaryFolder::TemporaryFolder(const std::filesystem::path& prefix) {
#ifdef _WIN32
  wchar_t base[MAX_PATH + 1] = {};
  ::GetTempPathW(MAX_PATH + 1, base);
  static int made = 0;
  // A name left by an earlier run of the same process id is passed over.
  for (int attempt = 0;; ++attempt) {
    path_ = std::filesystem::path(base) / (prefix.wstring() + L"-" + std::to_wstring(::GetCurrentProcessId()) +
                                           L"-" + std::to_wstring(++made));
    if (::CreateDirectoryW(path_.c_str(), nullptr)) break;
    // Any failure other than a taken name gives up, and so does a run of more than about a hundred
    // taken names.
    if (::GetLastError() != ERROR_ALREADY_EXISTS || attempt > 100)
      throw std::runtime_error("cannot make a temporary folder");
  }
#else
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix.string() + "-XXXXXX")).string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
  path_ = pattern;
#endif
}

TemporaryFolder::~TemporaryFolder() {
  std::error_code ignored;
#ifdef _WIN32
  // Read-only entries would stop remove_all on Windows, so each entry is set to normal first.
  // Errors are swallowed so the destructor never throws.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    ::SetFileAttributesW(it->path().c_str(), FILE_ATTRIBUTE_NORMAL);
#endif
  std::filesystem::remove_all(path_, ignored);
}

}  // namespace zarvo::testing
