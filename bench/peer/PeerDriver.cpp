// Runs one setup under Wine the way a user or an updater does and prints how long it took, in
// milliseconds, for the peer benchmark:
//   zarvo-peer-driver ours SETUP.exe FOLDER         "/update FOLDER", Enter once the window is
//                                                   ready; prints the times from process start
//                                                   to the closing note and to the window ready
//                                                   for Enter, and from Enter to the note; then
//                                                   closes it
//   zarvo-peer-driver silent SETUP.exe FOLDER       ours unattended, "/update FOLDER /silent"; the
//                                                   time to its exit
//   zarvo-peer-driver nsis SETUP.exe FOLDER         "/S /D=FOLDER", silent; the time to its exit
//   zarvo-peer-driver nsis-window SETUP.exe FOLDER  "/D=FOLDER", a setup that shows only its
//                                                   progress page; the time to its finished page,
//                                                   then it is closed
//   zarvo-peer-driver bare SETUP.exe FOLDER         our install run without a window, in this
//                                                   process: the payload read from SETUP.exe's
//                                                   resource, then what Enter starts (leftovers,
//                                                   selection, the lines, the two links); prints
//                                                   the time of that run
// Exit status 0 when the setup finished as expected, 1 otherwise (with a line saying why).
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "install/InstallFolder.h"
#include "install/InstallRun.h"
#include "install/Payload.h"
#include "install/Shortcuts.h"
#include "payload/Manifest.h"
#include "platform/Handles.h"
#include "platform/Text.h"

namespace {

using namespace zarvo;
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
  bool WaitForInputIdle(DWORD milliseconds) const {
    return ::WaitForInputIdle(info_.hProcess, milliseconds) == 0;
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

// A visible top-level window of `process` of the class `className` (ours "TZarSetup", NSIS's the
// dialog class "#32770"). Each poll asks the system as little as it can: every call about another
// process's window is a round trip to the Wine server, which the setup being timed needs for its
// own file work.
HWND ShownWindowOf(DWORD process, const wchar_t* className) {
  for (HWND window = FindWindowExW(nullptr, nullptr, className, nullptr); window;
       window = FindWindowExW(nullptr, window, className, nullptr)) {
    DWORD owner = 0;
    GetWindowThreadProcessId(window, &owner);
    if (owner == process && IsWindowVisible(window)) return window;
  }
  return nullptr;
}

// The closing note: a shown multi-line edit box right inside the options panel, which has no
// other edit box of its own (the folder box sits in a panel of its own).
bool ClosingNoteShown(HWND options) {
  const HWND note = FindWindowExW(options, nullptr, L"Edit", nullptr);
  return note && (GetWindowLongW(note, GWL_STYLE) & ES_MULTILINE) && IsWindowVisible(note);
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
  const auto shown = [&] { return (form = ShownWindowOf(setup.Id(), L"TZarSetup")) != nullptr || !setup.Running(); };
  if (!WaitUntil(shown, 60s) || !form)
    return Fail("no setup window");
  // The window is ready for Enter once its first control has the focus and the setup waits for
  // input: a key pressed earlier would wait in its queue, and the time to the note would count
  // the rest of its start. Wine may report the setup idle while it still shows its window, so it
  // must also answer two messages in a row, which it reads only where it looks at its queue.
  if (!WaitUntil([&] { return setup.Focus() != nullptr; }, 20s)) return Fail("no focus in the setup window");
  if (!setup.WaitForInputIdle(20000)) return Fail("the setup never waited for input");
  for (int answer = 0; answer < 2; ++answer) {
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(form, WM_NULL, 0, 0, SMTO_NORMAL, 20000, &result))
      return Fail("the setup window does not answer");
  }
  const HWND options = FindWindowExW(form, nullptr, L"TGroupPanel", nullptr);
  if (!options) return Fail("no options panel in the setup window");
  const Clock::time_point enter = Clock::now();
  const double toReady = MillisecondsSince(start);
  PostEnter(setup.Focus());
  if (!WaitUntil([&] { return ClosingNoteShown(options) || !setup.Running(); }, 600s) || !setup.Running())
    return Fail("no closing note");
  const double toNote = MillisecondsSince(start);
  const double enterToNote = MillisecondsSince(enter);
  HWND focus = setup.Focus();
  PostEnter(focus ? focus : form);
  DWORD code = 1;
  if (!setup.WaitForExit(30000, code) || code != 0) return Fail("the setup did not close with exit code 0");
  std::printf("%.1f %.1f %.1f\n", toNote, toReady, enterToNote);
  return 0;
}

// NSIS with its window, as a user runs it: timed from start to its finished page (the Close
// button enabled and Cancel no longer), the counterpart of our closing note; then Close.
int RunNsisWindow(const std::wstring& exe, std::wstring folder) {
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  const Clock::time_point start = Clock::now();
  ChildProcess setup(exe, L"/D=" + folder);
  if (!setup.Started()) return Fail("cannot start the setup");
  HWND dialog = nullptr;
  const auto shown = [&] { return (dialog = ShownWindowOf(setup.Id(), L"#32770")) != nullptr || !setup.Running(); };
  if (!WaitUntil(shown, 600s) || !dialog)
    return Fail("no NSIS window");
  const HWND close = GetDlgItem(dialog, IDOK);
  const HWND cancel = GetDlgItem(dialog, IDCANCEL);
  if (!close || !cancel) return Fail("no Close or Cancel button in the NSIS window");
  // Before the files, both buttons are briefly enabled together.
  if (!WaitUntil([&] { return (IsWindowEnabled(close) && !IsWindowEnabled(cancel)) || !setup.Running(); }, 600s) ||
      !setup.Running())
    return Fail("NSIS never finished");
  const double finished = MillisecondsSince(start);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(close));
  DWORD code = 1;
  if (!setup.WaitForExit(30000, code) || code != 0) return Fail("NSIS did not close with exit code 0");
  std::printf("%.1f\n", finished);
  return 0;
}

// A setup that runs without anyone at the screen, timed from its start to its exit with code 0.
int RunToExit(const std::wstring& exe, const std::wstring& arguments) {
  const Clock::time_point start = Clock::now();
  ChildProcess setup(exe, arguments);
  if (!setup.Started()) return Fail("cannot start the setup");
  DWORD code = 1;
  if (!setup.WaitForExit(600000, code)) return Fail("the setup did not end");
  if (code != 0) return Fail("the setup ended with a nonzero exit code");
  std::printf("%.1f\n", MillisecondsSince(start));
  return 0;
}

int RunNsis(const std::wstring& exe, std::wstring folder) {
  // The folder must come last and unquoted.
  if (folder.size() > 3 && folder.back() == L'\\') folder.pop_back();
  return RunToExit(exe, L"/S /D=" + folder);
}

int RunSilent(const std::wstring& exe, const std::wstring& folder) {
  return RunToExit(exe, L"/update \"" + folder + L"\" /silent");
}

// What Enter starts in the window, in the same order, without the window: recovery, selection,
// the lines, then the two links the check boxes ask for by default.
int RunBare(const std::wstring& exe, std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  const platform::UniqueLibrary module(
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return Fail("cannot load the setup as data");
  // The setup's apartment, made before its window shows.
  const platform::ComApartment com;
  install::TPayload payload;
  install::OpenPayload(payload, module.get());
  const Clock::time_point start = Clock::now();
  if (!install::PrepareInstallFolder(folder)) return Fail("cannot make the folder");
  install::TInstallRun run(payload, folder);
  const install::TInstallResult result = run.Run({});
  const double elapsed = MillisecondsSince(start);
  if (!result.Installed || !result.Failures.empty()) return Fail("the install run listed failures");
  std::printf("%.1f\n", elapsed);
  return 0;
}

// The baseline of the same entries: each line's entry inflated whole with zlib and written by a
// plain loop (its folders made, create, one write, close), no links.
int RunPlain(const std::wstring& exe, std::wstring folder) {
  if (folder.empty() || folder.back() != L'\\') folder += L'\\';
  const platform::UniqueLibrary module(
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return Fail("cannot load the setup as data");
  install::TPayload payload;
  install::OpenPayload(payload, module.get());
  const Clock::time_point start = Clock::now();
  if (!install::PrepareInstallFolder(folder)) return Fail("cannot make the folder");
  for (const std::u16string& line : payload.FileList) {
    const std::u16string_view path = payload::CutManifestLine(line).Path;
    if (path.empty() || payload::IsDeletionLine(line)) continue;
    const payload::ArchiveItemLookup entry = install::FindEntry(payload, path);
    if (!entry.Found) return Fail("an entry is missing");
    const std::vector<std::uint8_t> content = payload::InflateArchiveItem(payload.ArchiveStream, entry.Item);
    const std::wstring target = folder + platform::ToWide(path);
    for (std::size_t i = folder.size(); i < target.size(); ++i)
      if (target[i] == L'\\') CreateDirectoryW(target.substr(0, i).c_str(), nullptr);
    const platform::UniqueFile file(
        CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    DWORD written = 0;
    if (!file || (!content.empty() && !WriteFile(file.get(), content.data(), static_cast<DWORD>(content.size()),
                                                 &written, nullptr)))
      return Fail("cannot write a file");
  }
  std::printf("%.1f\n", MillisecondsSince(start));
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: zarvo-peer-driver ours|silent|nsis|nsis-window|bare|plain SETUP.exe FOLDER\n");
    return 2;
  }
  const std::wstring mode = argv[1];
  if (mode == L"ours") return RunOurs(argv[2], argv[3]);
  if (mode == L"silent") return RunSilent(argv[2], argv[3]);
  if (mode == L"nsis") return RunNsis(argv[2], argv[3]);
  if (mode == L"nsis-window") return RunNsisWindow(argv[2], argv[3]);
  if (mode == L"bare") return RunBare(argv[2], argv[3]);
  if (mode == L"plain") return RunPlain(argv[2], argv[3]);
  std::fprintf(stderr, "unknown mode\n");
  return 2;
}
