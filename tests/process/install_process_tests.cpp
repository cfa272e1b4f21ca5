// The install run end to end, as a user starts it: a copy of the built setup carrying a payload of
// the test's own, "/update" and a prepared folder, Enter to install and Enter to close; then the
// folder, the links, the lock file and the closing note are read back.
#include <gtest/gtest.h>
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "payload/DateTime.h"
#include "tests/payload/ArchiveBuilder.h"
#include "tests/process/Driver.h"
#include "tests/process/InstallScene.h"

namespace zarvo::process {
namespace {


// ---- the whole run over a prepared folder

constexpr char MainManifest[] =
    "ZarvoF.exe||#|Program\r\n"
    "docs\\en\\readme.txt||#|Read-me in a folder that does not exist yet\r\n"
    "cfg\\user.ini|O|#|User settings\r\n"
    "data\\readonly.dat||#|Read-only and hidden in the folder\r\n"
    "data\\current.dat||#|Up to date in the folder\r\n"
    "data\\older.dat||#|Same size, older\r\n"
    "data\\resized.dat||#|Newer, of another size\r\n"
    "bin\\lite.dll|F|#|LITE module, held open\r\n"
    "bin\\pro.dll|P|#|PRO module\r\n"
    "cache\\*.tmp|K|\r\n"
    "old\\*|K|\r\n"
    "*.bak|K|\r\n";

const std::vector<Entry> MainEntries = {
    {"ZarvoF.exe", "MZ the program"},
    {"docs\\en\\readme.txt", "Read me, please.\r\n"},
    {"cfg\\user.ini", "[settings]\r\nfresh=1\r\n"},
    {"data\\readonly.dat", "fresh read-only content"},
    {"data\\current.dat", "CURRENT-NEW!"},
    {"data\\older.dat", "OLDER-NEW!!"},
    {"data\\resized.dat", "resized to a longer content"},
    {"bin\\lite.dll", "fresh lite module"},
    {"bin\\pro.dll", "pro module"},
};

std::string EntryContent(std::string_view name) {
  for (const Entry& entry : MainEntries)
    if (entry.Name == name) return entry.Content;
  ADD_FAILURE() << "no entry " << name;
  return {};
}

// What the folder holds before the run: each kind of file the run treats differently.
struct MainFolder {
  std::uint64_t CurrentTime = 0;

  void Prepare(const fs::path& install, const fs::path& parent) {
    WriteBytes(install / "cfg/user.ini", "my own settings");
    WriteBytes(install / "data/readonly.dat", "old ro");
    SetAttributes(install / "data/readonly.dat", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
    // Same size as its entry and the entry's time: the selection passes it over.
    WriteBytes(install / "data/current.dat", "CURRENT-OLD!");
    SetLastWrite(install / "data/current.dat", LocalToFileTime(EntryTime));
    CurrentTime = LastWrite(install / "data/current.dat");
    WriteBytes(install / "data/older.dat", "OLDER-OLD!!");
    SetLastWrite(install / "data/older.dat", FromTicks(Ticks(LocalToFileTime(EntryTime)) - TicksPerDay));
    WriteBytes(install / "data/resized.dat", "short");
    WriteBytes(install / "bin/lite.dll", "the old lite module");
    WriteBytes(install / "cache/a.tmp", "a");
    WriteBytes(install / "cache/B.TMP", "b");
    WriteBytes(install / "cache/keep.txt", "kept");
    WriteBytes(install / "old/x.dat", "x");
    fs::create_directories(install / "old/empty");
    WriteBytes(install / "old/full/inner.txt", "inner");
    WriteBytes(install / "old/ro.dat", "read-only stays");
    SetAttributes(install / "old/ro.dat", FILE_ATTRIBUTE_READONLY);
    WriteBytes(install / "top.bak", "backup");
    WriteBytes(install / "keep.txt", "kept");
    // Beside the install folder: no mask reaches it.
    WriteBytes(parent / "outside.bak", "outside");
  }
};

constexpr DWORD Unwanted = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;

// What the note adds when the run changed nothing.
const std::wstring NothingChanged = L"\r\n\r\nNothing was installed and nothing in the folder was changed.";

class MainRun : public InstallScene, public ::testing::WithParamInterface<bool> {};

TEST_P(MainRun, InstallsWhatTheSelectionKeepsAndDeletesWhatTheMasksTake) {
  const bool forced = GetParam();
  SetupCopy copy(root_.Path() / L"exe", BuildPayload(MainManifest, MainEntries));
  MainFolder folder;
  ASSERT_NO_FATAL_FAILURE(folder.Prepare(Install(), Parent()));

  SetupProcess process = Start(copy, InstallDir());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  ASSERT_EQ(TextOf(setup.Edit1), InstallDir());
  if (forced) {
    for (int i = 0; i < 3; ++i) PostKey(KeyTarget(process, setup), VK_TAB);
    ASSERT_TRUE(process.WaitForFocus(setup.cbForce)) << "focus is on " << Describe(process.Focus());
    // The box ticks on a click of the mouse; space does not tick it (see the report).
    ::PostMessageW(setup.cbForce, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    ::PostMessageW(setup.cbForce, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    PumpFor(300ms);
  }
  const std::optional<std::wstring> note = InstallWithEnter(process, setup);
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(*note, EnglishNote);
  EXPECT_EQ(CloseWithEnter(process, setup), std::optional<DWORD>(0));

  const fs::path& d = Install();
  EXPECT_EQ(ReadBytes(d / "ZarvoF.exe"), EntryContent("ZarvoF.exe"));
  EXPECT_EQ(ReadBytes(d / "docs/en/readme.txt"), EntryContent("docs\\en\\readme.txt"));
  EXPECT_EQ(ReadBytes(d / "cfg/user.ini"), forced ? EntryContent("cfg\\user.ini") : "my own settings");
  EXPECT_EQ(ReadBytes(d / "data/readonly.dat"), EntryContent("data\\readonly.dat"));
  EXPECT_EQ(Attributes(d / "data/readonly.dat") & Unwanted, 0u);
  if (forced) {
    EXPECT_EQ(ReadBytes(d / "data/current.dat"), EntryContent("data\\current.dat"));
  } else {
    EXPECT_EQ(ReadBytes(d / "data/current.dat"), "CURRENT-OLD!");
    EXPECT_EQ(LastWrite(d / "data/current.dat"), folder.CurrentTime);
  }
  EXPECT_EQ(ReadBytes(d / "data/older.dat"), EntryContent("data\\older.dat"));
  EXPECT_EQ(ReadBytes(d / "data/resized.dat"), EntryContent("data\\resized.dat"));
  EXPECT_EQ(ReadBytes(d / "bin/lite.dll"), EntryContent("bin\\lite.dll"));
  EXPECT_FALSE(fs::exists(d / "bin/pro.dll"));
  // The masks took what they match inside the folder; a read-only file and a full folder stay.
  const std::vector<std::wstring> tree = Tree(d);
  const std::vector<std::wstring> expected = {
      L"ZarvoF.exe",        L"bin\\",           L"bin\\lite.dll",      L"cache\\",
      L"cache\\keep.txt",   L"cfg\\",           L"cfg\\user.ini",      L"data\\",
      L"data\\current.dat", L"data\\older.dat", L"data\\readonly.dat", L"data\\resized.dat",
      L"docs\\",            L"docs\\en\\",      L"docs\\en\\readme.txt", L"keep.txt",
      L"old\\",             L"old\\full\\",     L"old\\full\\inner.txt", L"old\\ro.dat"};
  EXPECT_EQ(tree, expected);
  EXPECT_EQ(ReadBytes(Parent() / "outside.bak"), "outside");
  EXPECT_EQ(Leftovers(root_.Path()), std::vector<fs::path>{});
  ExpectBothLinks();
  ExpectLockFileLeftEmpty();
}

INSTANTIATE_TEST_SUITE_P(ForcedBox, MainRun, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Ticked" : "Clear"; });

TEST_F(InstallScene, AFileAnotherProgramHoldsMakesTheRunChangeNothingAndTheNoteNamesIt) {
  SetupCopy copy(root_.Path() / L"exe", BuildPayload(MainManifest, MainEntries));
  MainFolder folder;
  ASSERT_NO_FATAL_FAILURE(folder.Prepare(Install(), Parent()));
  const std::vector<std::wstring> before = Tree(Install());
  auto held = std::make_unique<HeldFile>(Install() / "bin/lite.dll");

  const std::optional<std::wstring> note = NoteOfARun(copy, InstallDir());
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(*note, EnglishNote + NothingChanged +
                       L"\r\n\r\nFiles not installed:\r\nbin\\lite.dll - in use by another program");
  held.reset();

  EXPECT_EQ(Tree(Install()), before);
  EXPECT_EQ(ReadBytes(Install() / "bin/lite.dll"), "the old lite module");
  EXPECT_EQ(ReadBytes(Install() / "cache/a.tmp"), "a");
  EXPECT_EQ(Attributes(Install() / "data/readonly.dat") & Unwanted, FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN);
  // No link to a product that did not land.
  EXPECT_TRUE(fs::is_empty(Desktop()));
  EXPECT_TRUE(fs::is_empty(Programs()));
  ExpectLockFileLeftEmpty();
}

TEST_F(InstallScene, TheSecondRunOfTheSamePayloadRewritesOnlyWhatChanged) {
  SetupCopy copy(root_.Path() / L"exe", BuildPayload(MainManifest, MainEntries));
  MainFolder folder;
  ASSERT_NO_FATAL_FAILURE(folder.Prepare(Install(), Parent()));
  auto run = [&] { InstallWholly(copy, InstallDir()); };
  ASSERT_NO_FATAL_FAILURE(run());
  EXPECT_EQ(ReadBytes(Install() / "bin/lite.dll"), EntryContent("bin\\lite.dll"));
  std::map<std::wstring, std::uint64_t> times;
  for (const std::wstring& name : Tree(Install()))
    if (!name.ends_with(L"\\")) times[name] = LastWrite(Install() / name);
  // Changed by the user between the runs: another size.
  WriteBytes(Install() / "docs/en/readme.txt", "changed");
  const std::uint64_t changedAt = LastWrite(Install() / "docs/en/readme.txt");
  times.erase(L"docs\\en\\readme.txt");
  // A rewrite would carry a later time than any of the first run's.
  PumpFor(1500ms);

  ASSERT_NO_FATAL_FAILURE(run());
  EXPECT_EQ(ReadBytes(Install() / "docs/en/readme.txt"), EntryContent("docs\\en\\readme.txt"));
  EXPECT_GT(LastWrite(Install() / "docs/en/readme.txt"), changedAt);
  for (const auto& [name, time] : times) EXPECT_EQ(LastWrite(Install() / name), time) << name;
  EXPECT_EQ(ReadBytes(Install() / "cfg/user.ini"), "my own settings");
  EXPECT_EQ(Leftovers(root_.Path()), std::vector<fs::path>{});
  ExpectBothLinks();
  ExpectLockFileLeftEmpty();
}

// ---- faults the run must survive, each with its own folder

struct FaultCase {
  const char* Name;
  std::string Manifest;
  std::function<void(ArchiveBuilder&)> Entries;
  // Prepares the folder; the result keeps files held open until the run has ended.
  std::function<std::vector<std::unique_ptr<HeldFile>>(InstallScene&)> Prepare;
  std::wstring Failures;  // what the note adds after its usual text
  std::function<void(InstallScene&)> Check;
  bool Installed = true;  // else nothing may change
};
void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.Name; }

class Fault : public InstallScene, public ::testing::WithParamInterface<FaultCase> {
public:
  // The scene's folders for the table's functions.
  using InstallScene::Desktop;
  using InstallScene::Install;
  using InstallScene::InstallDir;
  using InstallScene::Parent;
  using InstallScene::Programs;
  SavedRegistryValue& DesktopValue() { return desktopValue_; }
  SavedRegistryValue& ProgramsValue() { return programsValue_; }
};

Fault& AsFault(InstallScene& scene) { return static_cast<Fault&>(scene); }

void AddProgram(ArchiveBuilder& archive) { archive.Entry("ZarvoF.exe", "MZ the program", EntryDosTime()); }

TEST_P(Fault, IsListedAndLeavesEverythingElseDone) {
  const FaultCase& c = GetParam();
  ArchiveBuilder archive;
  archive.Entry("list", c.Manifest);
  c.Entries(archive);
  SetupCopy copy(root_.Path() / L"exe", archive.Build());
  fs::create_directories(Install());
  std::vector<std::unique_ptr<HeldFile>> held = c.Prepare(*this);
  ASSERT_FALSE(HasFatalFailure());

  const std::optional<std::wstring> note = NoteOfARun(copy, InstallDir());
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(*note, EnglishNote + c.Failures);
  held.clear();

  EXPECT_EQ(ReadBytes(Install() / "ZarvoF.exe"),
            c.Installed ? std::optional<std::string>("MZ the program") : std::nullopt);
  EXPECT_EQ(Leftovers(root_.Path()), std::vector<fs::path>{});
  ExpectLockFileLeftEmpty();
  c.Check(*this);
}

const FaultCase FaultCases[] = {
    {"DamagedEntryOverAFile",
     "data\\damaged.bin||#|Damaged\r\nZarvoF.exe||#|Program\r\ndata\\after.txt||#|After it\r\n",
     [](ArchiveBuilder& archive) {
       // A zlib header and then bytes that inflate to nothing of the size it claims.
       const Bytes junk = {0x78, 0x9C, 0xFF, 0xEE, 0xDD, 0xCC, 0xBB, 0xAA, 0x99, 0x88};
       archive.Raw("data\\damaged.bin", 64, EntryDosTime(), static_cast<std::int32_t>(junk.size()), junk);
       AddProgram(archive);
       archive.Entry("data\\after.txt", "after", EntryDosTime());
     },
     [](InstallScene& scene) {
       WriteBytes(AsFault(scene).Install() / "data/damaged.bin", "the user's old file");
       return std::vector<std::unique_ptr<HeldFile>>{};
     },
     NothingChanged + L"\r\n\r\nFiles not installed:\r\ndata\\damaged.bin - damaged in the setup",
     [](InstallScene& scene) {
       const fs::path d = AsFault(scene).Install();
       EXPECT_EQ(Tree(d), (std::vector<std::wstring>{L"data\\", L"data\\damaged.bin"}));
       EXPECT_EQ(ReadBytes(d / "data/damaged.bin"), "the user's old file");
     },
     false},
    {"TargetHeldOpen", "ZarvoF.exe||#|Program\r\nbin\\lite.dll||#|Held\r\nbin\\next.dll||#|After it\r\n",
     [](ArchiveBuilder& archive) {
       AddProgram(archive);
       archive.Entry("bin\\lite.dll", "fresh lite module", EntryDosTime());
       archive.Entry("bin\\next.dll", "next", EntryDosTime());
     },
     [](InstallScene& scene) {
       const fs::path target = AsFault(scene).Install() / "bin/lite.dll";
       WriteBytes(target, "held old content");
       std::vector<std::unique_ptr<HeldFile>> held;
       held.push_back(std::make_unique<HeldFile>(target));
       return held;
     },
     NothingChanged + L"\r\n\r\nFiles not installed:\r\nbin\\lite.dll - in use by another program",
     [](InstallScene& scene) {
       const fs::path d = AsFault(scene).Install();
       EXPECT_EQ(Tree(d), (std::vector<std::wstring>{L"bin\\", L"bin\\lite.dll"}));
       EXPECT_EQ(ReadBytes(d / "bin/lite.dll"), "held old content");
     },
     false},
    {"DeletionOfAHeldFile", "ZarvoF.exe||#|Program\r\nold\\*.dll|K|\r\n",
     [](ArchiveBuilder& archive) { AddProgram(archive); },
     [](InstallScene& scene) {
       const fs::path d = AsFault(scene).Install();
       WriteBytes(d / "old/a.dll", "obsolete a");
       WriteBytes(d / "old/held.dll", "obsolete, held");
       std::vector<std::unique_ptr<HeldFile>> held;
       held.push_back(std::make_unique<HeldFile>(d / "old/held.dll", FILE_SHARE_READ | FILE_SHARE_DELETE));
       return held;
     },
     NothingChanged + L"\r\n\r\nDeletions refused:\r\nold\\held.dll - in use by another program",
     [](InstallScene& scene) {
       const fs::path d = AsFault(scene).Install();
       EXPECT_EQ(Tree(d), (std::vector<std::wstring>{L"old\\", L"old\\a.dll", L"old\\held.dll"}));
       EXPECT_EQ(ReadBytes(d / "old/a.dll"), "obsolete a");
     },
     false},
    {"PathsWithDotDot",
     "..\\escaped.txt||#|Above\r\nsub\\..\\..\\escaped2.txt||#|Above through a folder\r\n"
     "..\\*.txt|K|\r\nZarvoF.exe||#|Program\r\n",
     [](ArchiveBuilder& archive) {
       archive.Entry("..\\escaped.txt", "escaped", EntryDosTime());
       archive.Entry("sub\\..\\..\\escaped2.txt", "escaped", EntryDosTime());
       AddProgram(archive);
     },
     [](InstallScene& scene) {
       WriteBytes(AsFault(scene).Parent() / "victim.txt", "victim");
       return std::vector<std::unique_ptr<HeldFile>>{};
     },
     NothingChanged + L"\r\n\r\nFiles not installed:\r\n..\\escaped.txt - outside the install folder\r\n"
     L"sub\\..\\..\\escaped2.txt - outside the install folder"
     L"\r\n\r\nDeletions refused:\r\n..\\*.txt - outside the install folder",
     [](InstallScene& scene) {
       Fault& f = AsFault(scene);
       EXPECT_EQ(Tree(f.Parent()), (std::vector<std::wstring>{L"Zarvo\\", L"victim.txt"}));
       EXPECT_EQ(ReadBytes(f.Parent() / "victim.txt"), "victim");
     },
     false},
    {"TopLevelWildcard", "*|K|\r\nZarvoF.exe||#|Program\r\n", [](ArchiveBuilder& archive) { AddProgram(archive); },
     [](InstallScene& scene) {
       Fault& f = AsFault(scene);
       WriteBytes(f.Install() / "stale.txt", "stale");
       fs::create_directories(f.Install() / "empty");
       WriteBytes(f.Parent() / "outside.txt", "outside");
       return std::vector<std::unique_ptr<HeldFile>>{};
     },
     // Its ".." is never taken, so it is not listed as refused: its files went.
     L"",
     [](InstallScene& scene) {
       Fault& f = AsFault(scene);
       EXPECT_EQ(Tree(f.Parent()), (std::vector<std::wstring>{L"Zarvo\\", L"Zarvo\\ZarvoF.exe", L"outside.txt"}));
     }},
    {"DesktopValueOfTheWrongType", "ZarvoF.exe||#|Program\r\n", [](ArchiveBuilder& archive) { AddProgram(archive); },
     [](InstallScene& scene) {
       AsFault(scene).DesktopValue().SetNumber(1);
       return std::vector<std::unique_ptr<HeldFile>>{};
     },
     L"\r\n\r\nLinks not made:\r\nZarvo Lite.lnk - the user's folder is unknown",
     [](InstallScene& scene) {
       Fault& f = AsFault(scene);
       EXPECT_TRUE(fs::is_empty(f.Desktop()));
       ExpectLinkTo(f.Programs() / LinkName, f.InstallDir());
     }},
    {"ProgramsValueOfTheWrongType", "ZarvoF.exe||#|Program\r\n", [](ArchiveBuilder& archive) { AddProgram(archive); },
     [](InstallScene& scene) {
       AsFault(scene).ProgramsValue().SetNumber(1);
       return std::vector<std::unique_ptr<HeldFile>>{};
     },
     L"\r\n\r\nLinks not made:\r\nZarvo Lite.lnk - the user's folder is unknown",
     [](InstallScene& scene) {
       Fault& f = AsFault(scene);
       EXPECT_TRUE(fs::is_empty(f.Programs()));
       ExpectLinkTo(f.Desktop() / LinkName, f.InstallDir());
     }},
};

INSTANTIATE_TEST_SUITE_P(Mended, Fault, ::testing::ValuesIn(FaultCases),
                         [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InstallScene, ADataFileItsProgramHoldsWithEverySharingKeepsAllItsWritesAndNothingChanges) {
  WriteBytes(Install() / "ZarvoF.exe", "the old program");
  WriteBytes(Install() / "data/journal.db", "entry 1;");
  const std::vector<std::wstring> before = Tree(Install());
  SetupCopy copy(root_.Path() / L"exe",
                 BuildPayload("ZarvoF.exe||#|Program\r\ndata\\journal.db||#|An empty journal\r\n",
                              {{"ZarvoF.exe", "MZ the new program"}, {"data\\journal.db", "(empty journal)"}}));
  // Its program reads, writes and lets others rename or delete it: renamed aside, its later
  // writes would go into a file that then goes.
  HeldFile journal(Install() / "data/journal.db", FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                   GENERIC_READ | GENERIC_WRITE);

  const std::optional<std::wstring> note = NoteOfARun(copy, InstallDir());
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(*note, EnglishNote + NothingChanged +
                       L"\r\n\r\nFiles not installed:\r\ndata\\journal.db - in use by another program");
  journal.Append("entry 2;");

  EXPECT_EQ(Tree(Install()), before);
  EXPECT_EQ(ReadBytes(Install() / "ZarvoF.exe"), "the old program");
  EXPECT_EQ(ReadBytes(Install() / "data/journal.db"), "entry 1;entry 2;");
}

// ---- updates: programs of the product running, runs killed half way, folder links


TEST_F(InstallScene, AnUpdateWhileTwoProgramsOfTheProductRunReplacesEveryFileAndTheyGoOnRunning) {
  const std::vector<Entry> oldFiles = ProductFiles("version 1"), newFiles = ProductFiles("version 2 (new)");
  ASSERT_NO_FATAL_FAILURE(WriteProduct(Install(), oldFiles));
  SetupCopy copy(root_.Path() / L"exe", BuildPayload(ProductManifest, newFiles));
  RunningProgram program(Install() / "ZarvoF.exe", L"--module " + Quoted((Install() / "bin/module.dll").wstring()),
                         Temp());
  RunningProgram helper(Install() / "bin/helper.exe", L"", Temp());
  ASSERT_TRUE(program.Running() && helper.Running());

  auto run = [&] { InstallWholly(copy, InstallDir()); };
  ASSERT_NO_FATAL_FAILURE(run());
  for (const Entry& file : newFiles) EXPECT_EQ(ReadBytes(Install() / file.Name), file.Content) << file.Name;
  EXPECT_TRUE(program.Running());
  EXPECT_TRUE(helper.Running());
  // The three old images the programs run from wait in the run's staging area, a hidden folder at
  // the root, beside its journal, for a later run; nothing else of the setup's is left.
  const std::vector<fs::path> areas = Leftovers(Install());
  ASSERT_EQ(areas.size(), 1u);
  EXPECT_EQ(areas[0].parent_path(), Install());
  EXPECT_NE(Attributes(areas[0]) & FILE_ATTRIBUTE_HIDDEN, 0u);
  std::size_t images = 0;
  for (const auto& entry : fs::recursive_directory_iterator(areas[0]))
    if (entry.is_regular_file() && entry.path().filename() != L"journal") ++images;
  EXPECT_EQ(images, 3u);

  program.End();
  helper.End();
  ASSERT_NO_FATAL_FAILURE(run());
  EXPECT_EQ(Tree(Install()), ProductTree());
  for (const Entry& file : newFiles) EXPECT_EQ(ReadBytes(Install() / file.Name), file.Content) << file.Name;
  ExpectLockFileLeftEmpty();
}

// The program and many files of some size, so that a run takes long enough to be killed in the
// middle of it.
std::vector<Entry> ManyFiles(char version, std::size_t size) {
  // Each version of another size, so that the selection takes every file.
  std::vector<Entry> files = {{"ZarvoF.exe", std::string(version == '1' ? 10 : 20, version)}};
  std::uint32_t state = 2024u + static_cast<std::uint32_t>(version);
  for (int i = 0; i < 16; ++i) {
    std::string content(size + static_cast<std::size_t>(i), '\0');
    // Poorly compressible, so that inflating and writing each takes a while.
    for (char& c : content) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    content[0] = version;
    std::string name = "data\\part";
    name.append(std::to_string(i)).append(".bin");
    files.push_back({std::move(name), std::move(content)});
  }
  return files;
}

std::string ManifestOf(const std::vector<Entry>& files) {
  std::string manifest;
  for (const Entry& file : files) manifest += file.Name + "||#|Part\r\n";
  return manifest;
}

// The parts from this one on come with the update: before it they are not there at all.
constexpr std::size_t FirstAddedPart = 9;
bool AddedInTheUpdate(std::size_t index) { return index >= FirstAddedPart; }

// The folder as the old version left it.
void WriteOldVersion(const fs::path& folder, const std::vector<Entry>& oldFiles) {
  for (std::size_t i = 0; i < oldFiles.size(); ++i) {
    if (AddedInTheUpdate(i))
      fs::remove(folder / oldFiles[i].Name);
    else
      WriteBytes(folder / oldFiles[i].Name, oldFiles[i].Content);
  }
}

struct FolderState {
  int Old = 0, New = 0;
  std::vector<std::wstring> Other;  // neither old nor new, whole: must be nothing
};

FolderState StateOf(const fs::path& folder, const std::vector<Entry>& oldFiles, const std::vector<Entry>& newFiles) {
  FolderState state;
  for (std::size_t i = 0; i < oldFiles.size(); ++i) {
    const std::optional<std::string> content = ReadBytes(folder / oldFiles[i].Name);
    if (AddedInTheUpdate(i) ? !content.has_value() : content == oldFiles[i].Content)
      ++state.Old;
    else if (content == newFiles[i].Content)
      ++state.New;
    else
      state.Other.push_back(fs::path(oldFiles[i].Name).wstring());
  }
  return state;
}

// How many files already have their new size: cheap enough to ask again and again.
int NewSized(const fs::path& folder, const std::vector<Entry>& newFiles) {
  int count = 0;
  for (const Entry& file : newFiles) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW((folder / file.Name).c_str(), GetFileExInfoStandard, &data) &&
        data.nFileSizeLow == file.Content.size())
      ++count;
  }
  return count;
}

// Whether `name` (relative to the install folder) lies in a staging area at its root.
bool InStagingArea(const std::wstring& name) {
  std::wstring first = name.substr(0, name.find(L'\\'));
  ::CharLowerBuffW(first.data(), static_cast<DWORD>(first.size()));
  return first.starts_with(L"~zarvo") && first.ends_with(L".tmp");
}

TEST_F(InstallScene, UpdateRunsKilledAtAnyMomentAreUndoneOrFinishedByTheNextRunNeverLeavingAMix) {
  // Most files change; the last parts are new, so a kill can also fall inside a file that was not there.
  const std::vector<Entry> oldFiles = ManyFiles('1', 1'000'000), newFiles = ManyFiles('2', 2'000'000);
  ASSERT_NO_FATAL_FAILURE(WriteOldVersion(Install(), oldFiles));
  SetupCopy copy(root_.Path() / L"exe", BuildPayload(ManifestOf(newFiles), newFiles));
  // A setup with nothing to install: all it does to the folder is finish what a killed run left.
  SetupCopy nothing(root_.Path() / L"exe-nothing", BuildPayload("", {}));

  // When to kill: before the button is pressed, just after, and once a given number of files
  // more are new (in the commit), then a little later. A fixed seed, so that a failure can be
  // run again.
  std::uint32_t seed = 77;
  const int newBeforeKill[] = {-2, -1, 0, 0, 1, 1, 2, 4, 7, 10};
  int killedInTheMiddle = 0;
  for (const int waitFor : newBeforeKill) {
    SCOPED_TRACE(waitFor);
    // A run that got to its end left nothing to be killed in the middle of: the old files again.
    if (StateOf(Install(), oldFiles, newFiles).Old == 0) {
      ASSERT_NO_FATAL_FAILURE(WriteOldVersion(Install(), oldFiles));
    }
    SetupProcess process = Start(copy, InstallDir());
    SetupWindow setup;
    ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
    if (waitFor > -2) PostKey(KeyTarget(process, setup), VK_RETURN);
    if (waitFor >= 0) {
      const int target = NewSized(Install(), newFiles) + waitFor;
      // Or until the run has ended: the kill then falls after it.
      const auto end = Clock::now() + InstallLimit;
      while (NewSized(Install(), newFiles) < target && !ClosingNote(setup) && process.Running() && Clock::now() < end)
        ;
      // A little later still, so that some kills fall inside a step.
      for (std::uint32_t spin = (seed = seed * 1103515245u + 12345u) % 20000; spin > 0; --spin) ::GetTickCount();
    }
    ::TerminateProcess(process.Handle(), 99);
    ::WaitForSingleObject(process.Handle(), 10000);

    const FolderState killed = StateOf(Install(), oldFiles, newFiles);
    // Every file there is whole, old or new; one may be missing, killed between its backup and
    // the new file's taking its name.
    for (const std::wstring& other : killed.Other) EXPECT_FALSE(fs::exists(Install() / other)) << fs::path(other).string();
    EXPECT_LE(killed.Other.size(), 1u);
    if (killed.Old > 0 && killed.New > 0) ++killedInTheMiddle;
    // Nothing but the product and the setup's staging area.
    for (const std::wstring& name : Tree(Install())) {
      const bool product = name.ends_with(L"\\") ||
                           std::ranges::any_of(oldFiles, [&](const Entry& f) { return fs::path(f.Name) == name; });
      EXPECT_TRUE(product || InStagingArea(name)) << fs::path(name).string();
    }

    // The next run, with nothing to install, leaves exactly one version and nothing of its own.
    ASSERT_NO_FATAL_FAILURE(InstallWholly(nothing, InstallDir()));
    const FolderState after = StateOf(Install(), oldFiles, newFiles);
    EXPECT_EQ(after.Other, std::vector<std::wstring>{});
    EXPECT_TRUE(after.Old == static_cast<int>(oldFiles.size()) || after.New == static_cast<int>(newFiles.size()))
        << "old " << after.Old << ", new " << after.New;
    EXPECT_EQ(Leftovers(Install()), std::vector<fs::path>{});
  }
  std::cout << "runs killed with some files new and some old: " << killedInTheMiddle << " of "
            << std::size(newBeforeKill) << "\n";

  ASSERT_NO_FATAL_FAILURE(InstallWholly(copy, InstallDir()));
  const FolderState state = StateOf(Install(), oldFiles, newFiles);
  EXPECT_EQ(state.New, static_cast<int>(newFiles.size()));
  std::vector<std::wstring> expected = {L"data\\"};
  // The links open the program that is there now.
  ExpectBothLinks();
  for (const Entry& file : newFiles) expected.push_back(fs::path(file.Name).wstring());
  std::ranges::sort(expected);
  EXPECT_EQ(Tree(Install()), expected);
}

TEST_F(InstallScene, MasksNeverReachThroughAFolderLinkToWhatLiesOutside) {
  // Beside the install folder: a folder of the user's, and the link to it inside.
  const fs::path elsewhere = Parent() / L"elsewhere";
  WriteBytes(elsewhere / "old.tmp", "outside, matched by the masks");
  WriteBytes(elsewhere / "keep.txt", "outside");
  fs::create_directories(elsewhere / "empty");
  WriteBytes(Install() / "cache/old.tmp", "obsolete");
  WriteBytes(Install() / "top.tmp", "obsolete");
  WriteBytes(Install() / "keep.txt", "kept");
  zarvo::testing::TFolderLink link(Install() / L"linked", elsewhere);
  ASSERT_TRUE(link.Made());
  SetupCopy copy(root_.Path() / L"exe",
                 BuildPayload("linked\\*.tmp|K|\r\nlinked\\*|K|\r\ncache\\*.tmp|K|\r\n*.tmp|K|\r\n*|K|\r\n"
                              "linked\\new.txt||#|Written through the link\r\nZarvoF.exe||#|Program\r\n",
                              {{"ZarvoF.exe", "MZ the program"}, {"linked\\new.txt", "new"}}));

  const std::optional<std::wstring> note = NoteOfARun(copy, InstallDir());
  ASSERT_TRUE(note.has_value());
  EXPECT_EQ(*note, EnglishNote + L"\r\n\r\nDeletions refused:\r\nlinked\\*.tmp - the folder is a link\r\n"
                                 L"linked\\* - the folder is a link");

  // Outside, only the file the manifest writes through the user's link.
  EXPECT_EQ(Tree(elsewhere), (std::vector<std::wstring>{L"empty\\", L"keep.txt", L"new.txt", L"old.tmp"}));
  EXPECT_EQ(ReadBytes(elsewhere / "old.tmp"), "outside, matched by the masks");
  EXPECT_EQ(ReadBytes(elsewhere / "new.txt"), "new");
  EXPECT_NE(Attributes(Install() / "linked") & FILE_ATTRIBUTE_REPARSE_POINT, 0u);
  EXPECT_FALSE(fs::exists(Install() / "cache/old.tmp"));
  EXPECT_FALSE(fs::exists(Install() / "top.tmp"));
  EXPECT_FALSE(fs::exists(Install() / "keep.txt"));
  EXPECT_EQ(ReadBytes(Install() / "ZarvoF.exe"), "MZ the program");
}

// ---- the folder box

// A drive letter this prefix does not have.
std::wstring MissingDrive() {
  const DWORD drives = ::GetLogicalDrives();
  for (wchar_t letter = L'Q'; letter <= L'Y'; ++letter)
    if (!(drives & (1u << (letter - L'A')))) return std::wstring(1, letter) + L":";
  return L"";
}

struct FolderBoxCase {
  const char* Name;
  std::wstring (*Text)(InstallScene& scene);
};
void PrintTo(const FolderBoxCase& c, std::ostream* out) { *out << c.Name; }

class WrongFolderBox : public InstallScene, public ::testing::WithParamInterface<FolderBoxCase> {
public:
  using InstallScene::Parent;
};

WrongFolderBox& AsBox(InstallScene& scene) { return static_cast<WrongFolderBox&>(scene); }

constexpr char SmallManifest[] = "ZarvoF.exe||#|Program\r\ndocs\\readme.txt||#|Read me\r\n";
const std::vector<Entry> SmallEntries = {{"ZarvoF.exe", "MZ the program"}, {"docs\\readme.txt", "read me"}};

TEST_P(WrongFolderBox, ShowsTheMessageAndTheWindowStaysReadyToInstall) {
  const FolderBoxCase& c = GetParam();
  WriteBytes(Parent() / "blocker", "a file where a folder would be");
  const std::wstring text = c.Text(*this);
  SetupCopy copy(root_.Path() / L"exe", BuildPayload(SmallManifest, SmallEntries));
  SetupProcess process(L"/update " + Quoted(L"placeholder"), Temp(), copy.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  const std::vector<std::wstring> before = Tree(root_.Path());
  ::SendMessageW(setup.Edit1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
  ASSERT_EQ(TextOf(setup.Edit1), text);

  PostKey(KeyTarget(process, setup), VK_RETURN);
  ASSERT_TRUE(WaitUntil([&] { return process.VisibleMessageBox() != nullptr; }, ReactionLimit));
  EXPECT_EQ(process.MessageBoxTexts(), std::vector<std::wstring>{WrongFolderText});
  ::PostMessageW(process.VisibleMessageBox(), WM_CLOSE, 0, 0);
  ASSERT_TRUE(WaitUntil([&] { return process.VisibleMessageBox() == nullptr; }, ReactionLimit));
  EXPECT_TRUE(process.WaitForFocus(setup.Edit1)) << "focus is on " << Describe(process.Focus());
  ExpectReady(process, setup);
  EXPECT_EQ(Tree(root_.Path()), before);

  // Still ready: a good folder in the same box installs.
  const std::wstring good = InstallDir();
  ::SendMessageW(setup.Edit1, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(good.c_str()));
  ASSERT_NO_FATAL_FAILURE(InstallAndCloseWithoutFailures(process, setup));
  EXPECT_EQ(ReadBytes(Install() / "docs/readme.txt"), "read me");
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WrongFolderBox,
    ::testing::Values(FolderBoxCase{"Empty", [](InstallScene&) { return std::wstring(); }},
                      FolderBoxCase{"Relative", [](InstallScene&) { return std::wstring(L"made\\here\\"); }},
                      FolderBoxCase{"UnderAFile",
                                    [](InstallScene& scene) {
                                      return (AsBox(scene).Parent() / L"blocker" / L"sub").wstring() + L"\\";
                                    }},
                      FolderBoxCase{"OnAMissingDrive",
                                    [](InstallScene&) {
                                      const std::wstring drive = MissingDrive();
                                      EXPECT_FALSE(drive.empty()) << "every drive letter is taken";
                                      return drive + L"\\Zarvo\\";
                                    }}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(InstallScene, AFolderSeveralLevelsDeepIsMadeAndInstalled) {
  SetupCopy copy(root_.Path() / L"exe", BuildPayload(SmallManifest, SmallEntries));
  const fs::path deep = Parent() / L"one" / L"two" / L"three" / L"Zarvo";
  ASSERT_FALSE(fs::exists(Parent() / L"one"));
  ASSERT_NO_FATAL_FAILURE(InstallWholly(copy, deep.wstring() + L"\\"));
  EXPECT_EQ(Tree(deep), (std::vector<std::wstring>{L"ZarvoF.exe", L"docs\\", L"docs\\readme.txt"}));
  EXPECT_EQ(ReadBytes(deep / "docs/readme.txt"), "read me");
  ExpectLinkTo(Desktop() / LinkName, deep.wstring() + L"\\");
}

// How an updating program starts the setup: the folder quoted for its blanks, with the trailing
// backslash every install folder carries, on an exact command line of its own.
TEST_F(InstallScene, AnUpdatingProgramsQuotedFolderWithItsBackslashIsInstalledInto) {
  struct RemovedAtEnd {
    fs::path Folder;
    ~RemovedAtEnd() {
      std::error_code ignored;
      fs::remove_all(Folder, ignored);
    }
  } folder{L"C:\\Zarvo Folder"};
  std::error_code ignored;
  fs::remove_all(folder.Folder, ignored);
  std::string module(200'000, '\0');
  std::uint32_t state = 7;
  for (char& c : module) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
  const std::vector<Entry> entries = {
      {"ZarvoF.exe", "MZ the program"}, {"docs\\read me.txt", "read me"}, {"lib\\core.dll", module}};
  SetupCopy copy(root_.Path() / L"exe",
                 BuildPayload("ZarvoF.exe||#|Program\r\ndocs\\read me.txt||#|Read-me\r\nlib\\core.dll||#|Core\r\n",
                              entries));

  SetupProcess process(L"/update \"C:\\Zarvo Folder\\\"", Temp(), copy.Path());
  SetupWindow setup;
  ASSERT_NO_FATAL_FAILURE(StartAndFind(process, setup));
  ASSERT_EQ(TextOf(setup.Edit1), L"C:\\Zarvo Folder\\");
  ASSERT_NO_FATAL_FAILURE(InstallAndCloseWithoutFailures(process, setup));
  EXPECT_EQ(Tree(folder.Folder), (std::vector<std::wstring>{L"ZarvoF.exe", L"docs\\", L"docs\\read me.txt",
                                                           L"lib\\", L"lib\\core.dll"}));
  EXPECT_EQ(ReadBytes(folder.Folder / "ZarvoF.exe"), "MZ the program");
  EXPECT_EQ(ReadBytes(folder.Folder / "docs" / "read me.txt"), "read me");
  EXPECT_EQ(ReadBytes(folder.Folder / "lib" / "core.dll"), module);
  ExpectLinkTo(Desktop() / LinkName, L"C:\\Zarvo Folder\\");
}

// ---- a full disk: a drive of 1 MB the full-disk wrapper mounts and names

class FullDisk : public InstallScene {
 protected:
  // The small drive's folder, made empty; nothing when there is no small drive.
  std::optional<fs::path> EmptyFolderOnTheSmallDrive() {
    const char* drive = std::getenv("ZARVO_FULL_DISK_DRIVE");
    if (!drive || !*drive) return std::nullopt;
    const fs::path install = fs::path(std::wstring(drive, drive + std::strlen(drive)) + L"\\Zarvo");
    std::error_code ignored;
    fs::remove_all(install, ignored);
    fs::create_directories(install);
    return install;
  }

  // Not much to compress away: the payload stays small while the file is 3 MB.
  static SetupCopy TooLargeSetup(const fs::path& folder) {
    std::string big(3u << 20, '\0');
    std::uint32_t state = 12345;
    for (char& c : big) c = static_cast<char>((state = state * 1103515245u + 12345u) >> 24);
    return SetupCopy(folder,
                     BuildPayload("ZarvoF.exe||#|Program\r\nbig.bin||#|Too large\r\nsmall.txt||#|After it\r\n",
                                  {{"ZarvoF.exe", "MZ the program"}, {"big.bin", big}, {"small.txt", "small"}}));
  }

  // Installs a 3 MB file onto the 1 MB drive, over `old` or where there is none, between two small
  // files: the run must say how much it needs and how much is free, and change nothing.
  void InstallTooLargeFile(const std::optional<std::string>& old) {
    const std::optional<fs::path> folder = EmptyFolderOnTheSmallDrive();
    if (!folder) GTEST_SKIP() << "no small drive: run through tests/process/full-disk-test.sh as root";
    const fs::path install = *folder;
    if (old) {
      ASSERT_NO_FATAL_FAILURE(WriteBytes(install / "big.bin", *old));
    }
    const std::vector<std::wstring> before = Tree(install);
    const SetupCopy copy = TooLargeSetup(root_.Path() / L"exe");

    const std::optional<std::wstring> note = NoteOfARun(copy, install.wstring() + L"\\");
    ASSERT_TRUE(note.has_value());
    const std::wstring start = EnglishNote + NothingChanged + L"\r\n\r\nFiles not installed:\r\n" +
                               install.wstring() + L"\\ - not enough disk space: 3.1 MB needed, ";
    EXPECT_EQ(note->substr(0, start.size()), start) << fs::path(*note).string();
    EXPECT_TRUE(note->ends_with(L" free")) << fs::path(*note).string();
    if (old) {
      EXPECT_EQ(ReadBytes(install / "big.bin"), *old);
    }
    EXPECT_EQ(Tree(install), before);
    std::error_code ignored;
    fs::remove_all(install, ignored);
  }
};

TEST_F(FullDisk, AFileTooLargeForTheDriveLeavesTheOldOneAndWritesNothing) {
  InstallTooLargeFile(std::string(10'000, 'o'));
}

TEST_F(FullDisk, ANewFileTooLargeForTheDriveWritesNothing) { InstallTooLargeFile(std::nullopt); }

TEST_F(FullDisk, AnUnattendedRunEndsWithCodeSixAndWritesNothing) {
  const std::optional<fs::path> folder = EmptyFolderOnTheSmallDrive();
  if (!folder) GTEST_SKIP() << "no small drive: run through tests/process/full-disk-test.sh as root";
  const SetupCopy copy = TooLargeSetup(root_.Path() / L"exe");
  SetupProcess process(L"/update " + Quoted(folder->wstring()) + L" /silent", Temp(), copy.Path());
  EXPECT_EQ(process.WaitForExit(InstallLimit), std::optional<DWORD>(6));
  EXPECT_FALSE(process.ShowedWindow());
  EXPECT_TRUE(Tree(*folder).empty());
  std::error_code ignored;
  fs::remove_all(*folder, ignored);
}

}  // namespace
}  // namespace zarvo::process
