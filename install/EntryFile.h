// A payload entry written into a new file as it inflates: made, filled a piece at a time and
// checked whole, or removed again.
#pragma once

#include <windows.h>

#include <string>

#include "install/FileSystem.h"
#include "payload/Archive.h"
#include "platform/Handles.h"

namespace zarvo::install {

struct TEntryFileResult {
  enum class TOutcome {
    Written,
    NotCreated,  // nothing was made; Code says why (ERROR_FILE_EXISTS: a file is there already)
    NotWritten,  // made, but not filled: Code says why; the file is gone again
    Damaged,     // the entry does not inflate to its size; the file is gone again
  };
  TOutcome Outcome = TOutcome::Written;
  DWORD Code = 0;
};

// Creates `path` as a new file (never over an existing one) and inflates the entry into it piece
// by piece. Every piece must be written whole and the file must then be exactly the entry's size.
// A written file is handed over open in `file`, with delete access so that it can be renamed
// through it and shared only for renaming, so that it can take its name while no one else can take
// it; on any failure after it was made it is removed again (through `files`).
TEntryFileResult WriteEntryFile(const std::wstring& path, payload::ArchiveStream& stream,
                                const payload::TFileItem& item, platform::UniqueFile& file, const TFileSystem& files);

}  // namespace zarvo::install
