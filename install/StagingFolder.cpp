// The run's staging folder and where each temporary file goes.
#include "install/StagingFolder.h"

#include <windows.h>

#include "install/Leftovers.h"

namespace zarvo::install {
namespace {

// The folder part of a path, with its separator.
std::wstring FolderOf(const std::wstring& path) {
  const std::size_t slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

const TFileSystem& SystemCalls() {
  static const TFileSystem calls;
  return calls;
}

}  // namespace

TStagingFolder::TStagingFolder(std::wstring installDir) : TStagingFolder(std::move(installDir), SystemCalls()) {}

TStagingFolder::TStagingFolder(std::wstring installDir, const TFileSystem& files)
    : FInstallDir(std::move(installDir)), FFiles(files) {}

TStagingFolder::~TStagingFolder() {
  if (!FPath.empty()) ::RemoveDirectoryW(FPath.c_str());
}

bool TStagingFolder::Make() {
  // A name of a killed run of an earlier process with this id may still be taken: the next one.
  for (int attempt = 0; attempt < 8; ++attempt) {
    const std::wstring path = FInstallDir + OwnTemporaryName();
    if (::CreateDirectoryW(path.c_str(), nullptr)) {
      ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
      FPath = path + L"\\";
      return true;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  FPath.clear();
  FUnusable = true;
  return false;
}

bool TStagingFolder::MakeAgain() {
  if (FUnusable) return false;
  // Gone, or no longer ours to count on: what is left of it is a later run's to remove.
  if (!FPath.empty()) ::RemoveDirectoryW(FPath.c_str());
  return Make();
}

bool TStagingFolder::IsBeside(const std::wstring& folder) {
  if (const auto known = FBeside.find(folder); known != FBeside.end()) return known->second;
  bool beside = false;
  // Each folder from the install folder down, each asked once for the run. One that is not there
  // yet will be made by this run inside the one above it, on the same volume.
  if (folder.size() > FInstallDir.size()) {
    const std::size_t end = folder.size() - 1;
    const std::wstring above = FolderOf(folder.substr(0, end));
    beside = (above.size() >= FInstallDir.size() && IsBeside(above)) || IsLink(FFiles.Attributes(folder.substr(0, end)));
  }
  FBeside.emplace(folder, beside);
  return beside;
}

std::wstring TStagingFolder::TemporaryFor(const std::wstring& target) {
  const std::wstring folder = FolderOf(target);
  if (FUnusable || folder.size() < FInstallDir.size() || IsBeside(folder)) return TemporaryNameBeside(target);
  if (FPath.empty() && !Make()) return TemporaryNameBeside(target);
  return FPath + OwnTemporaryName();
}

bool TStagingFolder::Holds(const std::wstring& temporary) const {
  return !FPath.empty() && temporary.size() > FPath.size() && temporary.compare(0, FPath.size(), FPath) == 0 &&
         temporary.find_first_of(L"\\/", FPath.size()) == std::wstring::npos;
}

void TStagingFolder::Abandon() {
  if (!FPath.empty()) ::RemoveDirectoryW(FPath.c_str());
  FPath.clear();
  FUnusable = true;
}

void TStagingFolder::WriteBesideIn(const std::wstring& target) { FBeside[FolderOf(target)] = true; }

}  // namespace zarvo::install
