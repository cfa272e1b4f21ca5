// The setup's payload as the setup window holds it: the archive read in place from the program's
// resource, its directory and the install manifest.
#pragma once

#include <windows.h>

#include <memory>

#include "base/Error.h"
#include "install/LocaleNameComparer.h"
#include "payload/Archive.h"
#include "payload/Manifest.h"

namespace zarvo::install {

// The payload holds no entry "list": there is nothing it could install.
class MissingManifestError : public TError {
 public:
  MissingManifestError();
};

struct TPayload {
  payload::ArchiveStream ArchiveStream;
  payload::ArchiveNames ArchiveContent;
  payload::ArchiveItemList ArchiveItems;
  // ArchiveContent's names by the user's locale, built once with the directory.
  payload::NameIndex ArchiveIndex{std::make_shared<LocaleNameComparer>()};
  payload::ManifestLines FileList;
  // The manifest has been loaded; false until the opening has run to its end.
  bool Opened = false;
};

// Reads the directory of ArchiveStream into ArchiveContent and ArchiveItems and indexes the names
// (payload::LoadArchiveIndex's errors).
void ReadPayloadDirectory(TPayload& payload);

// The entry `name` names: case ignored under the user's locale, the first in payload order.
payload::ArchiveItemLookup FindEntry(const TPayload& payload, std::u16string_view name);

// The selection pass over `lines` (the payload's FileList, or a copy) for the install folder
// `installDir` (ending with "\\") as it is on this machine now.
void SelectLines(const TPayload& payload, payload::ManifestLines& lines, std::u16string_view installDir,
                 char16_t edition, bool forced);

// Opens the resource "MAIN" of type "EXEFILE" of `module` (nullptr: the program's own), reads its
// directory and loads the manifest "list" into FileList. A missing resource, a malformed archive,
// a manifest that does not inflate or a payload without one throws TError (or
// MissingManifestError) whose text is "Cannot open the setup's contents: " and the reason; what
// was built before the failing step stays.
void OpenPayload(TPayload& payload, HMODULE module = nullptr);

}  // namespace zarvo::install
