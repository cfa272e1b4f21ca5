// Where the setup window's install run spends its time beyond the file work. The setup window is
// made and shown in this process with the payload of SETUP.exe; the same fresh install into FOLDER
// is then run several ways in turns, each adding one piece of what the window does per file, and
// the window's own run (the main button) last; then single calls are timed on their own.
//   zarvo-window-profile SETUP.exe FOLDER [--rounds N]
// Prints min and median milliseconds of each way, and microseconds a call.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "install/InstallFolder.h"
#include "install/InstallRun.h"
#include "install/Payload.h"
#include "install/Shortcuts.h"
#include "platform/Handles.h"
#include "platform/Text.h"
#include "toolkit/Application.h"
#include "ui/SetupState.h"
#include "ui/Unit1.h"

namespace {

using namespace zarvo;
using Clock = std::chrono::steady_clock;

// Gives the time elapsed on the steady clock as fractional milliseconds, so runs shorter than one
// millisecond still show their fraction.
double MillisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Lets the setup form be made without its usual start: it gets no command-line arguments, the lock
// is always granted, the thread locale is left as it is and the OEM code page is always reported
// as 437.
class TProfileStartup : public ui::TStartup {
public:
  std::vector<std::wstring> Arguments() const override { return {}; }
  bool TakeLock(bool) override { return true; }
  void SetThreadLocale() override {}
  std::uint16_t ReadOemCodePage() override { return 437; }
};

// Runs the toolkit's message loop again and again for at least `milliseconds`, sleeping 5 ms
// between passes, so that showing, layout and painting finish before anything is timed.
void Pump(int milliseconds) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(milliseconds);
  while (Clock::now() < end) {
    toolkit::Application().ProcessMessages();
    Sleep(5);
  }
}

// One way of running the fresh install; Times gets one entry per round, in milliseconds.
struct TWay {
  const char* Name;
  std::function<double()> Run;  // milliseconds of one fresh install
  std::vector<double> Times;
};

// Sorts its own copy and expects at least one time. An even count takes the mean of the two middle
// values: 10, 12, 14 and 20 give a median of 13. A base of zero prints a ratio of 1.0.
void Report(const char* name, std::vector<double> times, double base) {
  std::sort(times.begin(), times.end());
  const std::size_t n = times.size();
  const double median = n % 2 ? times[n / 2] : (times[n / 2 - 1] + times[n / 2]) / 2;
  std::printf("  %-34s min %8.1f  median %8.1f ms   median/base %.3f\n", name, times[0], median,
              base > 0 ? median / base : 1.0);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: zarvo-window-profile SETUP.exe FOLDER [--rounds N]\n");
    return 2;
  }
  int rounds = 5;
  // The round count is read only when exactly these two arguments follow FOLDER; any other tail
  // keeps 5.
  if (argc == 5 && std::wstring(argv[3]) == L"--rounds") rounds = _wtoi(argv[4]);
  std::wstring folder = argv[2];
  // The folder is joined to relative paths as a prefix, so it must end in a backslash.
  if (folder.back() != L'\\') folder += L'\\';
  // Loaded only as data and image resources, so none of SETUP.exe's code runs. Both the form and
  // OpenPayload read from this handle, which is declared before them and so outlives them.
  const platform::UniqueLibrary module(
      LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) return std::fprintf(stderr, "cannot load %ls\n", argv[1]), 1;

  toolkit::TApplication& application = toolkit::Application();
  application.Initialize();
  application.SetTitle(L"Zarvo LITE");
  ui::TSetupState state;
  state.Edition = u'F';
  TProfileStartup startup;
  ui::TZarSetup& form =
      *application.CreateForm<ui::TZarSetup>(startup, state, ui::TSetupOptions{.PayloadModule = module.get()});
  form.Show();
  // Gives the form time to open its payload from the module; Payload().Opened is checked only
  // after this.
  Pump(300);
  if (!form.Payload().Opened) return std::fprintf(stderr, "the payload did not open\n"), 1;

  // A second payload of its own, for the timed runs. Its full line list is kept so that every run
  // can put it back before starting, and no run sees a list an earlier run left.
  install::TPayload payload;
  install::OpenPayload(payload, module.get());
  const payload::ManifestLines allLines = payload.FileList;

  // The window as the run has it: options hidden, the progress box centred and shown.
  auto progressShown = [&] {
    form.GP->Hide();
    form.cbLang->Hide();
    form.Panel3->SetBounds(ui::CentredStart(form.ClientWidth(), form.Panel3->Width()),
                           ui::CentredStart(form.ClientHeight(), form.Panel3->Height()), form.Panel3->Width(),
                           form.Panel3->Height());
    form.Panel3->Show();
    form.PB->SetMin(0);
    // Positions are zero-based line indexes: with 1200 lines the bar runs from 0 to 1199.
    form.PB->SetMax(static_cast<int>(allLines.size()) - 1);
    Pump(50);
  };
  auto fresh = [&] {
    // Errors are ignored, so a folder that is missing, as before the first run, is not a failure.
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  };
  // One fresh install with `observer` per file, and the links when asked.
  auto install = [&](const install::TLineObserver& observer, bool links) {
    progressShown();
    fresh();
    // The clock starts after the window is set up and the old folder is removed. Only folder
    // preparation, recovery, the selection for edition F (the same as state.Edition), the lines
    // and the optional links are timed.
    const Clock::time_point start = Clock::now();
    install::PrepareInstallFolder(folder);
    payload.FileList = allLines;
    install::TInstallRun run(payload, folder);
    run.Recover();
    run.Comp(u'F', false);
    run.Apply(observer);
    if (links) run.CreateShortcut(L"ZarvoF", L"Zarvo Lite", true, true);
    return MillisecondsSince(start);
  };
  auto caption = [&](const std::wstring& path) { form.Label1->SetCaption(path); };
  // Handles waiting messages except painting, so the per-file cost without drawing can be told
  // apart from the cost with it.
  auto pump = [&] { application.ProcessMessagesExceptPaint(); };

  std::vector<TWay> ways;
  ways.push_back({"bare: selection, lines, links", [&] { return install({}, true); }, {}});
  ways.push_back({"+ Label1 caption per file", [&] {
                    install::TLineObserver o;
                    o.FileStarting = caption;
                    return install(o, true);
                  }, {}});
  ways.push_back({"+ pump except paint per file", [&] {
                    install::TLineObserver o;
                    o.FileStarting = [&](const std::wstring&) { pump(); };
                    return install(o, true);
                  }, {}});
  ways.push_back({"+ caption and pump per file", [&] {
                    install::TLineObserver o;
                    o.FileStarting = [&](const std::wstring& path) {
                      caption(path);
                      pump();
                    };
                    return install(o, true);
                  }, {}});
  ways.push_back({"+ box painted before every file", [&] {
                    int line = 0;
                    install::TLineObserver o;
                    // LineStarted gives the index of the current line. FileStarting then moves the
                    // bar to it and runs the full loop, so the box is painted before each file.
                    o.LineStarted = [&](int index, int) { line = index; };
                    o.FileStarting = [&](const std::wstring& path) {
                      caption(path);
                      form.PB->SetPosition(line);
                      application.ProcessMessages();
                    };
                    return install(o, true);
                  }, {}});
  ways.push_back({"the window's run (main button)", [&] {
                    // Puts the window back into the state it has before the main button is
                    // pressed: the options are shown and the progress box is hidden. Installed is
                    // cleared so that the click performs a fresh install, and the time covers the
                    // whole click handler.
                    progressShown();
                    form.GP->Show();
                    form.Panel3->Hide();
                    Pump(50);
                    fresh();
                    form.Edit1->SetText(folder);
                    state.Installed = false;
                    const Clock::time_point start = Clock::now();
                    form.SB1Click(form.SB1);
                    return MillisecondsSince(start);
                  }, {}});

  for (int round = 0; round < rounds; ++round) {
    for (std::size_t k = 0; k < ways.size(); ++k) {
      // Even rounds go forwards and odd rounds backwards. With 6 ways, round 1 starts with index
      // 5, so no way always runs first or last.
      TWay& way = ways[round % 2 ? ways.size() - 1 - k : k];
      way.Times.push_back(way.Run());
    }
    std::fprintf(stderr, "round %d of %d\n", round + 1, rounds);
  }
  // The baseline is the median of the bare way, worked out the same way as in Report.
  std::vector<double> base = ways[0].Times;
  std::sort(base.begin(), base.end());
  const double baseMedian = base.size() % 2 ? base[base.size() / 2] : (base[base.size() / 2 - 1] + base[base.size() / 2]) / 2;
  std::printf("fresh install of %zu lines, %d rounds in turns:\n", allLines.size(), rounds);
  for (const TWay& way : ways) Report(way.Name, way.Times, baseMedian);

  // Single calls, each many times over in the state of the run.
  progressShown();
  // Prints the average cost of one call: 2000 calls that take 10 ms in all come to 5 us a call.
  auto perCall = [&](const char* name, int count, const std::function<void(int)>& call) {
    const Clock::time_point start = Clock::now();
    for (int i = 0; i < count; ++i) call(i);
    std::printf("  %-46s %8.1f us a call\n", name, MillisecondsSince(start) * 1000.0 / count);
  };
  // The two names are used in turns, so each SetCaption really changes the text.
  const std::wstring names[2] = {L"data\\maps\\f1234.map", L"textures\\hi\\f1235.png"};
  std::printf("single calls:\n");
  perCall("Label1 caption (invalidate + name event)", 2000, [&](int i) { form.Label1->SetCaption(names[i % 2]); });
  // Clears the paints and events queued by the previous loop, so the next measurement starts with
  // an empty queue.
  application.ProcessMessages();
  perCall("InvalidateRect of the label's area", 2000, [&](int) {
    const RECT area = form.Label1->BoundsRect();
    InvalidateRect(form.Panel3->Handle(), &area, TRUE);
  });
  application.ProcessMessages();
  perCall("NotifyWinEvent", 2000, [&](int) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, form.Panel3->Handle(), OBJID_CLIENT, 2);
  });
  perCall("pump except paint, nothing waiting", 2000, [&](int) { pump(); });
  perCall("pump, nothing waiting", 2000, [&](int) { application.ProcessMessages(); });
  perCall("PB position", 500, [&](int i) { form.PB->SetPosition(i % 1000); });
  perCall("caption + pump with painting (label painted)", 500, [&](int i) {
    form.Label1->SetCaption(names[i % 2]);
    application.ProcessMessages();
  });
  perCall("PB position + caption + pump with painting", 500, [&](int i) {
    form.Label1->SetCaption(names[i % 2]);
    form.PB->SetPosition(i % 1000);
    application.ProcessMessages();
  });
  perCall("GetQueueStatus, nothing waiting", 2000, [&](int) { GetQueueStatus(QS_ALLINPUT); });
  // RDW_UPDATENOW paints within the call, so the time includes the drawing itself.
  perCall("PB repainted at once, same position", 500, [&](int) {
    RedrawWindow(form.PB->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  });
  // With redraw off, changing the position draws nothing; a single invalidate and pump then paint
  // the bar once.
  perCall("PB position with redraw off, then painted", 500, [&](int i) {
    SendMessageW(form.PB->Handle(), WM_SETREDRAW, FALSE, 0);
    form.PB->SetPosition(i % 1000);
    SendMessageW(form.PB->Handle(), WM_SETREDRAW, TRUE, 0);
    InvalidateRect(form.PB->Handle(), nullptr, TRUE);
    application.ProcessMessages();
  });
  perCall("whole progress box repainted", 200, [&](int) {
    RedrawWindow(form.Panel3->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  });
  perCall("SetWindowTextW of a hidden static window", 2000, [&](int i) {
    // The static window is made once, on the first call, and only that first call pays for it. It
    // has no WS_VISIBLE, so it stays hidden.
    static HWND stat = CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 300, 20, form.Panel3->Handle(), nullptr,
                                       nullptr, nullptr);
    SetWindowTextW(stat, names[i % 2].c_str());
  });
  // Removes the folder left by the last timed run.
  fresh();
  return 0;
}
