// The setup window: creation and start-up, the first activation, the language, the folder
// browser, the web link and the main button.
#include "ui/Unit1.h"

#include <oleacc.h>

#include <cmath>
#include <exception>

#include "controls/ShellOpen.h"
#include "install/InstallFolder.h"
#include "platform/Text.h"
#include "toolkit/Application.h"
#include "toolkit/Messages.h"
#include "ui/ClosingNote.h"
#include "ui/CommandLine.h"
#include "ui/ExitCodes.h"
#include "ui/FolderBrowser.h"
#include "ui/PaintPacer.h"
#include "ui/SetupMessages.h"
#include "ui/Texts.h"

namespace zarvo::ui {

using namespace toolkit;

namespace {

constexpr std::uint16_t RussianOemCodePage = 866;
constexpr int EnglishItem = 0;
constexpr int RussianItem = 1;

}  // namespace

std::wstring FolderBoxText(const std::wstring& chosenPath) { return chosenPath + L"\\ZarvoNew\\"; }

int CentredStart(int room, int size) {
  // Halves are exact in a double, and nearbyint rounds them to even.
  return static_cast<int>(std::nearbyint(room / 2.0 - size / 2.0));
}

TZarSetup::TZarSetup(TComponent* AOwner, TStartup& startup, TSetupState& state, const TSetupOptions& options)
    : TForm(AOwner), FStartup(startup), FState(state), FPayloadModule(options.PayloadModule) {
  TLayoutBuilder layout(*this, options.PixelsPerInch);
  BuildLayout(layout);
  // The folder box and the progress bar are the system's own, which cannot see the windowless
  // labels above them: each label names its control for screen readers.
  Label3->SetFocusControl(Edit1);
  Label13->SetFocusControl(PB);
  SetMessageHandler(WM_SETUP_ACTIVATE, [this](TMessage& m) { Activ(m); });
}

TZarSetup::~TZarSetup() {
  if (FLog)
    FLog->Write(Fill(LogTexts().WindowClosed, {platform::Decimal(::GetTickCount64() - FStarted)}));
}

void TZarSetup::FormCreate(TObject*) {
  const std::vector<std::wstring> arguments = FStartup.Arguments();
  const TCommandLine commandLine = ReadCommandLine(arguments);
  // Nothing is changed or created for a command line that cannot be run; Halt unwinds to
  // TApplication::Execute, which destroys the form again.
  if (!commandLine.Error.empty()) {
    Application().MessageBox(Fill(LogTexts().BadCommandLine, {commandLine.Error, CommandLineUsage}),
                             Application().Title(), MB_OK | MB_ICONERROR);
    Application().Halt(static_cast<int>(TExitCode::BadCommandLine));
  }
  if (commandLine.LogFile) {
    FLog = TRunLog::Open(*commandLine.LogFile);
    if (!FLog) {
      Application().MessageBox(Fill(LogTexts().LogNotWritable, {*commandLine.LogFile}), Application().Title(),
                               MB_OK | MB_ICONERROR);
      Application().Halt(static_cast<int>(TExitCode::BadCommandLine));
    }
    FLog->Write(Fill(LogTexts().StartedWithWindow, {ArgumentsText(arguments)}));
  }
  if (commandLine.UpdateMode && !commandLine.Folder.empty()) Edit1->SetText(commandLine.Folder);
  // The boxes start as designed unless the command line says otherwise.
  if (!commandLine.Desktop) cbDesktop->SetChecked(false);
  if (!commandLine.StartMenu) cbStart->SetChecked(false);
  if (commandLine.Forced) cbForce->SetChecked(true);

  // Another setup holds the lock and has come to the front: this one ends, with no window and
  // exit code 0.
  if (!FStartup.TakeLock(commandLine.UpdateMode)) {
    if (FLog) FLog->Write(std::wstring(LogTexts().HandedOver));
    Application().Halt(0);
  }

  FStartup.SetThreadLocale();
  FState.OemCodePage = FStartup.ReadOemCodePage();
  cbLang->SetItemIndex(FState.OemCodePage == RussianOemCodePage ? RussianItem : EnglishItem);
  cbLangChange(nullptr);
  FState.SiteUrl = std::wstring(L"https://") + ZARVO_SITE_HOST + L"/desktop/";
  SetVisible(false);
}

void TZarSetup::FormActivate(TObject*) {
  SetCaption(Application().Title());
  Application().SetHintPause(0);
  // The advice lines up with the folder box; it keeps its width, so the panel clips its end.
  const RECT advice = Label4->BoundsRect();
  Label4->SetAlign(alNone);
  Label4->SetBounds(Edit1->Left(), advice.top, advice.right - advice.left, advice.bottom - advice.top);
  // The browse button sits level with the folder box at whatever size scaling gave it.
  SB2->SetBounds(SB2->Left(), Edit1->Top(), SB2->Width(), Edit1->Height());
  Repaint();
  OpenPayload();
}

void TZarSetup::OpenPayload() {
  // Once per run: later activations (a message box closing, a second start) change nothing.
  if (FPayloadTried) return;
  FPayloadTried = true;
  try {
    install::OpenPayload(FPayload, FPayloadModule);
  } catch (const std::exception& error) {
    FPayloadFailure = platform::FromUtf8(error.what());
    throw;
  }
}

void TZarSetup::cbLangChange(TObject*) {
  FState.IsRussian = cbLang->ItemIndex() == RussianItem;
  const TSetupTexts& texts = SetupTexts(FState.IsRussian);
  SB1->SetCaption(texts.InstallButton);
  SB2->SetHint(texts.SelectFolder);
  Label3->SetCaption(texts.InstallFolder);
  Label7->SetCaption(texts.CreatingIcons);
  cbDesktop->SetCaption(texts.DesktopIcon);
  cbStart->SetCaption(texts.StartMenuIcon);
  cbForce->SetCaption(texts.ForcedInstall);
  Label13->SetCaption(texts.CopyingFiles);
  Link1->SetCaption(texts.WebSite);
  Label4->SetCaption(texts.FolderAdvice);
}

void TZarSetup::SpeedButton1Click(TObject*) {
  const std::optional<std::wstring> chosen = BrowseForFolder(Handle(), std::wstring(BrowseTitle));
  if (chosen) Edit1->SetText(FolderBoxText(*chosen));
}

void TZarSetup::Link1Click(TObject*) { controls::ShellOpen(FState.SiteUrl); }

void TZarSetup::Activ(TMessage& Msg) {
  Application().Restore();
  Application().BringToFront();
  DefaultHandler(Msg);
}

void TZarSetup::SB1Click(TObject*) {
  if (FState.Installed) {
    Close();
    return;
  }
  DoCopy();
}

void TZarSetup::DoCopy() {
  // Without its contents the setup could only make links to a program it never installed.
  if (!FPayload.Opened) {
    const std::wstring text = std::wstring(SetupTexts(FState.IsRussian).DamagedSetup) +
                              (FPayloadFailure.empty() ? L"" : L"\n\n" + FPayloadFailure);
    Application().MessageBox(text, Application().Title(), MB_OK | MB_ICONERROR);
    return;
  }
  const std::wstring folder = Edit1->Text();
  if (!install::PrepareInstallFolder(folder)) {
    if (FLog) FLog->Write(Fill(LogTexts().FolderRefused, {folder}));
    Application().MessageBox(std::wstring(WrongFolderMessage), Application().Title(), MB_OK);
    Edit1->SetFocus();
    return;
  }
  // The language is fixed from here on: the list goes with the options.
  const bool russian = FState.IsRussian;
  SB1->SetEnabled(false);
  GP->Hide();
  cbLang->Hide();
  Panel3->SetBounds(CentredStart(ClientWidth(), Panel3->Width()), CentredStart(ClientHeight(), Panel3->Height()),
                    Panel3->Width(), Panel3->Height());
  FInstallDir = install::WithTrailingBackslash(folder);

  // Messages go through before every file; the box is painted only as often as anyone can see
  // it change, and before a file whose writing lasts. Its file name changes only when it is
  // painted: between paintings no one sees it, and each change would ask for a painting.
  TPaintPacer pacer;
  int line = 0;
  std::wstring lastFile;
  install::TLineObserver observer;
  observer.LineStarted = [&](int index, int count) {
    line = index;
    if (index == count - 1) PB->SetPosition(index);
  };
  observer.FileStarting = [&](const std::wstring& path) {
    lastFile = path;
    const payload::ArchiveItemLookup entry = install::FindEntry(FPayload, platform::FromWide(path));
    if (pacer.Due(entry.Found ? static_cast<unsigned long long>(entry.Item.Size) : 0)) {
      Label1->SetCaption(path);
      PB->SetPosition(line);
      Application().ProcessMessages();
    } else {
      Application().ProcessMessagesExceptPaint();
    }
  };
  observer.Working = [&] { Application().ProcessMessagesExceptPaint(); };
  const auto selected = [&](int count) {
    if (count == 0) return;
    Panel3->Show();
    PB->SetMin(0);
    PB->SetMax(count - 1);
  };
  install::TInstallRun run(FPayload, FInstallDir);
  const install::TInstallChoices choices{.Edition = FState.Edition, .Forced = cbForce->Checked(),
                                         .Desktop = cbDesktop->Checked(), .StartMenu = cbStart->Checked()};
  FResult = run.Run(choices, observer, selected);
  if (!lastFile.empty()) Label1->SetCaption(lastFile);

  FNote = Make<TMemo>(this);
  FNote->SetParent(GP);
  FNote->SetAlign(alClient);
  FNote->SetWordWrap(true);
  // A list of failures can be longer than the room.
  if (!FResult.Failures.empty()) FNote->SetScrollBars(ssVertical);
  FNote->Font().SetName(GP->Font().Name());
  FNote->Font().SetCharset(RUSSIAN_CHARSET);
  FNote->Font().SetSize(10);
  FNote->SetText(ClosingNote(russian, FResult));
  if (FLog) {
    FLog->Write(Fill(LogTexts().Folder, {FInstallDir}));
    FLog->Write(RunReport(FPayload.FileList, choices, FResult));
    FLog->Flush();
  }

  Panel4->Hide();
  Panel6->Hide();
  Bevel1->Hide();
  Panel3->Hide();
  GP->Show();
  // The note is what a screen reader should read now, not the group around it.
  FNote->NotifyAccessibleEvent(EVENT_OBJECT_SHOW);
  FState.Installed = true;
  SB1->SetCaption(std::wstring(SetupTexts(russian).CloseButton));
  SB1->SetEnabled(true);
}

}  // namespace zarvo::ui
