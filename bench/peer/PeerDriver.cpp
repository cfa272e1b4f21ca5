// Runs one setup under Wine the way a user or an updater does and prints how long it took, in
// milliseconds, for the peer benchmark:
//   zarvo-peer-driver ours SETUP.exe FOLDER   "/update FOLDER", Enter once the window is ready;
//                                             prints the time from process start to the closing
//                                             note and from Enter to the note, then closes it
//   zarvo-peer-driver nsis SETUP.exe FOLDER   "/S /D=FOLDER"; prints the time to its exit
//   zarvo-peer-driver bare SETUP.exe FOLDER   our install run without a window, in this process:
//                                             the payload read from SETUP.exe's resource, then
//                                             what Enter starts (leftovers, selection, the lines);
//                                             prints the time of that run
// Exit status 0 when the setup finished as expected, 1 otherwise (with a line saying why).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "install/InstallFolder.h"
#include "install/InstallRun.h"
#include "install/Leftovers.h"
#include "install/Payload.h"
#include "platform/Handles.h"
#include "platform/Text.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

class ChildProcess {
 public:
  ChildProcess(const std::wstring& exe, const std::wstring& arguments) {
    std::wstring commandLine = L"\"" + exe + L"\" " + arguments;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (!CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &info_))
      info_ = {};
  }
  ~ChildProcess() {
    if (!info_.hProcess) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(info_.hProcess, 99);
      WaitForSingleObject(info_.hProcess, 10000);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return info_.hProcess != nullptr; }
  DWORD Id() const { return info_.dwProcessId; }
  bool Running() const { return WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }
  bool WaitForExit(DWORD milliseconds, DWORD& code) const {
    if (WaitForSingleObject(info_.hProcess, milliseconds) != WAIT_OBJECT_0) return false;
    return GetExitCodeProcess(info_.hProcess, &code) != 0;
  }
  HWND Focus() const {
    GUITHREADINFO thread{};
    thread.cbSize = sizeof(thread);
    return GetGUIThreadInfo(info_.dwThreadId, &thread) ? thread.hwndFocus : nullptr;
  }

 private:
  PROCESS_INFORMATION info_{};
};

// Polls without sleeping long: the times measured are a few hundred milliseconds and up.
template <typename Ready>
bool WaitUntil(Ready ready, std::chrono::milliseconds limit) {
  const Clock::time_point end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (ready()) return true;
    Sleep(2);
  }
  return ready();
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct Search {
  DWORD Process = 0;
  HWND Found = nullptr;
};

BOOL CALLBACK CollectSetupWindow(HWND window, LPARAM data) {
  auto& search = *reinterpret_cast<Search*>(data);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search.Process && IsWindowVisible(window) && ClassOf(window) == L"TZarSetup") search.Found = window;
  return search.Found == nullptr;
}

HWND SetupWindow(DWORD process) {
  Search search{process, nullptr};
  EnumWindows(CollectSetupWindow, reinterpret_cast<LPARAM>(&search));
  return search.Found;
}

// The closing note: a shown multi-line edit box on the options panel.
BOOL CALLBACK FindClosingNote(HWND child, LPARAM data) {
  if (_wcsicmp(ClassOf(child).c_str(), L"EDIT") == 0 && (GetWindowLongW(child, GWL_STYLE) & ES_MULTILINE) &&
      IsWindowVisible(child) && ClassOf(GetParent(child)) == L"TGroupPanel") {
    *reinterpret_cast<bool*>(data) = true;
    return FALSE;
  }
  return TRUE;
}

bool ClosingNoteShown(HWND form) {
  bool shown = false;
  EnumChildWindows(form, FindClosingNote, reinterpret_cast<LPARAM>(&shown));
  return shown;
}

void PostEnter(HWND window) {
  const LPARAM scan = static_cast<LPARAM>(MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC)) << 16;
  PostMessageW(window, WM_KEYDOWN, VK_RETURN, scan | 1);
  PostMessageW(window, WM_KEYUP, VK_RETURN, scan | 1 | 0xC0000000);
}

int Fail(const char* why) {
  std::printf("failed: %s\n", why);
  return 1;
}

int RunOurs(const std::wstring& exe, std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  const Clock::time_point start = Clock::now();
  ChildProcess setup(exe, L"/update \"" + folder + L"\"");
  if (!setup.Started()) return Fail("cannot start the setup");
  HWND form = nullptr;
  if (!WaitUntil([&] { return (form = SetupWindow(setup.Id())) != nullptr || !setup.Running(); }, 60s) || !form)
    return Fail("no setup window");
  // The window is ready for Enter once its first control has the focus.
  if (!WaitUntil([&] { return setup.Focus() != nullptr; }, 20s)) return Fail("no focus in the setup window");
  const Clock::time_point enter = Clock::now();
  PostEnter(setup.Focus());
  if (!WaitUntil([&] { return ClosingNoteShown(form) || !setup.Running(); }, 600s) || !setup.Running())
    return Fail("no closing note");
  const double toNote = MillisecondsSince(start);
  const double enterToNote = MillisecondsSince(enter);
  HWND focus = setup.Focus();
  PostEnter(focus ? focus : form);
  DWORD code = 1;
  if (!setup.WaitForExit(30000, code) || code != 0) return Fail("the setup did not close with exit code 0");
  std::printf("%.1f %.1f\n", toNote, enterToNote);
  return 0;
}

int RunNsis(const std::wstring& exe, std::wstring folder) {
  // The folder must come last and unquoted.
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  const Clock::time_point start = Clock::now();
  ChildProcess setup(exe, L"/S /D=" + folder);
  if (!setup.Started()) return Fail("cannot start the setup");
  DWORD code = 1;
  if (!setup.WaitForExit(600000, code)) return Fail("the setup did not end");
  if (code != 0) return Fail("the setup ended with a nonzero exit code");
  std::printf("%.1f\n", MillisecondsSince(start));
  return 0;
}

int RunBare(const std::wstring& exe, std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  const HMODULE module = LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  if (!module) return Fail("cannot load the setup as data");
  zarvo::install::TPayload payload;
  zarvo::install::OpenPayload(payload, module);
  const Clock::time_point start = Clock::now();
  if (!zarvo::install::PrepareInstallFolder(folder)) return Fail("cannot make the folder");
  zarvo::install::RemoveLeftovers(folder);
  zarvo::install::SelectLines(payload, payload.FileList, zarvo::platform::FromWide(folder), u'F', false);
  const zarvo::install::TInstallFailures failures = zarvo::install::ProcessLines(payload, folder, payload.FileList);
  const double elapsed = MillisecondsSince(start);
  if (!failures.empty()) return Fail("the install run listed failures");
  std::printf("%.1f\n", elapsed);
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zarvo-peer-driver ours|nsis|bare SETUP.exe FOLDER\n");
    return 2;
  }
  const std::wstring mode = argv[1];
  if (mode == L"ours") return RunOurs(argv[2], argv[3]);
  if (mode == L"nsis") return RunNsis(argv[2], argv[3]);
  if (mode == L"bare") return RunBare(argv[2], argv[3]);
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
