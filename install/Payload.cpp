// Opening the payload: resource, directory, manifest.
#include "install/Payload.h"

#include <exception>
#include <memory>
#include <string>

#include "install/PayloadResource.h"
#include "install/Win32FileProbe.h"
#include "payload/Selection.h"

namespace zarvo::install {
namespace {

// Both MissingManifestError and every wrapped failure begin with this text.
constexpr char OpenFailure[] = "Cannot open the setup's contents: ";

}  // namespace

MissingManifestError::MissingManifestError()
    : TError(std::string(OpenFailure) + "it holds no install manifest (entry \"list\")") {}

void ReadPayloadDirectory(TPayload& payload) {
  payload.ArchiveContent.clear();
  payload.ArchiveItems.clear();
  // The index is emptied along with the names it keys, so a load that throws leaves no index over
  // names already cleared.
  payload.ArchiveIndex = payload::NameIndex(std::make_shared<LocaleNameComparer>());
  payload::LoadArchiveIndex(payload.ArchiveStream, payload.ArchiveContent, payload.ArchiveItems);
  payload.ArchiveIndex = payload::NameIndex(std::make_shared<LocaleNameComparer>(), payload.ArchiveContent);
}

void OpenPayload(TPayload& payload, HMODULE module) {
  // Opened turns true only at the end, after every step has run without throwing.
  payload.Opened = false;
  try {
    payload.ArchiveStream = payload::ArchiveStream(PayloadResource(module).Bytes());
    ReadPayloadDirectory(payload);
    const payload::ArchiveItemLookup list =
        FindEntry(payload, u"list");
    if (!list.Found) throw MissingManifestError();
    payload.FileList = payload::LoadManifestLines(payload::InflateArchiveItem(payload.ArchiveStream, list.Item));
  } catch (const MissingManifestError&) {
    throw;
  } catch (const std::exception& error) {
    throw TError(OpenFailure + std::string(error.what()));
  }
  payload.Opened = true;
}

payload::ArchiveItemLookup FindEntry(const TPayload& payload, std::u16string_view name) {
  return payload::FindArchiveItem(payload.ArchiveContent, payload.ArchiveItems, payload.ArchiveIndex, name);
}

void SelectLines(const TPayload& payload, payload::ManifestLines& lines, std::u16string_view installDir,
                 char16_t edition, bool forced) {
  // The lookup lambda holds `payload` by reference and is only valid during this call.
  payload::Comp(
      lines, installDir, edition, forced,
      [&](std::u16string_view name) { return FindEntry(payload, name); }, Win32FileProbe());
}

}  // namespace zarvo::install
