// The run's journal: one file in its staging area that names each step of the commit before the
// step is taken, so that the next run can undo a killed run's steps, or finish them once the run
// had taken them all.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/Handles.h"

namespace zarvo::install {

struct TJournalStep {
  enum class TKind : char {
    Temporary = 'T',  // From: a temporary file made outside the staging area (beside its target)
    Folder = 'M',     // From: a folder about to be made
    Backup = 'B',     // From: a file about to move to To, its backup
    Place = 'P',      // From: a staged file about to take the name To
    Deletion = 'D',   // From: what a deletion mask matched, about to move to To
    Committed = 'C',  // every step before it was taken: what is left is to remove the backups
  };
  TKind Kind = TKind::Committed;
  std::wstring From;  // paths relative to the install folder
  std::wstring To;

  friend bool operator==(const TJournalStep&, const TJournalStep&) = default;
};

using TJournalSteps = std::vector<TJournalStep>;

// The journal file's name inside a staging area.
inline constexpr std::wstring_view JournalName = L"journal";

class TJournal {
public:
  // Creates the journal at `path` as a new file, held open without sharing for the life of this
  // object: while it is open no other setup takes the staging area for a killed run's. 0 or the
  // system's error.
  DWORD Create(const std::wstring& path);
  // Appends one step; 0 or the system's error. Nothing is flushed: the system's cache holds the
  // step before the step is taken, which is what a killed process needs.
  DWORD Write(const TJournalStep& step);
  bool IsOpen() const { return static_cast<bool>(FFile); }
  void Close() { FFile.reset(); }

private:
  platform::UniqueFile FFile;
};

struct TJournalContents {
  enum class TState {
    Missing,  // no journal at that path
    Held,     // its run is still going
    Foreign,  // a file that is not a journal of the setup's
    Read,
  };
  TState State = TState::Missing;
  // The steps whose record was written whole; a record cut short by a kill was never acted on.
  TJournalSteps Steps;
};

TJournalContents ReadJournal(const std::wstring& path);

// The text of one step's record and the steps of a journal's text; exposed for tests.
std::string FormatStep(const TJournalStep& step);
TJournalSteps ParseJournal(std::string_view text, bool& valid);

}  // namespace zarvo::install
