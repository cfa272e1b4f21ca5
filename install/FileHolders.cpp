// The Restart Manager's list of a file's holders. rstrtmgr.dll is not a known DLL: imported, it
// would be looked for in the setup's own folder first, so it is loaded from the system folder here.
#include "install/FileHolders.h"

#include <windows.h>

#include <restartmanager.h>

#include <algorithm>

#include "platform/Handles.h"
#include "platform/SystemLibrary.h"

namespace zarvo::install {
namespace {

template <class Function>
Function* Find(HMODULE library, const char* name) {
  return reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(library, name)));
}

// The exe's file name of a process that still is the one the Restart Manager saw; empty otherwise.
std::wstring ExeName(const RM_UNIQUE_PROCESS& process) {
  const platform::UniqueKernelObject handle(
      ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process.dwProcessId));
  FILETIME created{}, exited{}, kernel{}, user{};
  if (!handle || !::GetProcessTimes(handle.get(), &created, &exited, &kernel, &user) ||
      ::CompareFileTime(&created, &process.ProcessStartTime) != 0)
    return {};
  wchar_t path[MAX_PATH];
  DWORD size = MAX_PATH;
  if (!::QueryFullProcessImageNameW(handle.get(), 0, path, &size)) return {};
  const std::wstring full(path, size);
  return full.substr(full.find_last_of(L'\\') + 1);
}

}  // namespace

std::vector<std::wstring> ProgramsHolding(const std::wstring& path) {
  const platform::UniqueLibrary library(platform::LoadSystemLibrary(L"rstrtmgr.dll"));
  if (!library) return {};
  const auto start = Find<decltype(::RmStartSession)>(library.get(), "RmStartSession");
  const auto end = Find<decltype(::RmEndSession)>(library.get(), "RmEndSession");
  const auto registerFiles = Find<decltype(::RmRegisterResources)>(library.get(), "RmRegisterResources");
  const auto getList = Find<decltype(::RmGetList)>(library.get(), "RmGetList");
  if (!start || !end || !registerFiles || !getList) return {};

  DWORD session = 0;
  wchar_t key[CCH_RM_SESSION_KEY + 1] = {};
  if (start(&session, 0, key) != ERROR_SUCCESS) return {};
  struct SessionEnd {
    decltype(::RmEndSession)* End;
    DWORD Session;
    ~SessionEnd() { End(Session); }
  } sessionEnd{end, session};

  LPCWSTR files[] = {path.c_str()};
  if (registerFiles(session, 1, files, 0, nullptr, 0, nullptr) != ERROR_SUCCESS) return {};
  std::vector<RM_PROCESS_INFO> holders;
  DWORD answer = ERROR_MORE_DATA;
  // A program that opens the file between the two calls makes the list longer than first said.
  for (int attempt = 0; attempt < 3 && answer == ERROR_MORE_DATA; ++attempt) {
    UINT needed = 0;
    UINT count = static_cast<UINT>(holders.size());
    DWORD reasons = 0;
    answer = getList(session, &needed, &count, holders.data(), &reasons);
    holders.resize(answer == ERROR_SUCCESS ? count : needed);
  }
  if (answer != ERROR_SUCCESS) return {};

  std::vector<std::wstring> names;
  for (const RM_PROCESS_INFO& holder : holders) {
    std::wstring name = holder.strAppName;
    if (name.empty()) name = ExeName(holder.Process);
    if (!name.empty() && std::find(names.begin(), names.end(), name) == names.end()) names.push_back(std::move(name));
  }
  return names;
}

}  // namespace zarvo::install
