// Reads a finished setup as the setup reads itself, for the release test under Wine: the payload
// through install::OpenPayload from the file loaded for its resources only (so a 64-bit program
// can read the 32-bit setup), and the version resource as Explorer reads it.
//   setup_reader SETUP.exe PAYLOAD.bin REPORT.txt
// PAYLOAD.bin gets the payload's bytes as the setup sees them in place; REPORT.txt, in UTF-8, the
// entry count, the manifest's lines and the version resource, one fact a line.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <exception>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "install/Payload.h"
#include "payload/Archive.h"
#include "platform/Handles.h"
#include "platform/Text.h"
#include "platform/Win32Error.h"

namespace {

using zarvo::platform::ThrowLastError;
using zarvo::platform::ToUtf8;


std::string FourNumbers(DWORD most, DWORD least) {
  return std::to_string(HIWORD(most)) + "." + std::to_string(LOWORD(most)) + "." +
         std::to_string(HIWORD(least)) + "." + std::to_string(LOWORD(least));
}

// The fixed numbers and the strings of the one block the setup declares (US English, Unicode).
std::string VersionReport(const std::wstring& setup) {
  DWORD ignored = 0;
  const DWORD size = ::GetFileVersionInfoSizeW(setup.c_str(), &ignored);
  if (size == 0) ThrowLastError("GetFileVersionInfoSizeW");
  std::vector<std::uint8_t> info(size);
  if (!::GetFileVersionInfoW(setup.c_str(), 0, size, info.data()))
    ThrowLastError("GetFileVersionInfoW");
  void* value = nullptr;
  UINT length = 0;
  if (!::VerQueryValueW(info.data(), L"\\", &value, &length) || length != sizeof(VS_FIXEDFILEINFO))
    throw std::runtime_error("the version resource has no fixed part");
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  std::string report = "FixedFileVersion\t" +
                       FourNumbers(fixed->dwFileVersionMS, fixed->dwFileVersionLS) + "\n" +
                       "FixedProductVersion\t" +
                       FourNumbers(fixed->dwProductVersionMS, fixed->dwProductVersionLS) + "\n";
  for (const wchar_t* name : {L"CompanyName", L"FileVersion", L"ProductVersion", L"LegalCopyright"}) {
    const std::wstring path = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    std::wstring text = L"<missing>";
    if (::VerQueryValueW(info.data(), path.c_str(), &value, &length)) {
      // The length counts the terminating zero.
      text.assign(static_cast<const wchar_t*>(value), length);
      while (!text.empty() && text.back() == L'\0') text.pop_back();
    }
    report += ToUtf8(name) + "\t" + ToUtf8(text) + "\n";
  }
  return report;
}

void WriteFile(const wchar_t* path, const void* bytes, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(bytes), static_cast<std::streamsize>(size));
  if (!out.flush()) throw std::runtime_error("cannot write " + ToUtf8(path));
}

int Run(int argc, wchar_t** argv) {
  if (argc != 4) {
    std::fputs("usage: setup_reader SETUP.exe PAYLOAD.bin REPORT.txt\n", stderr);
    return 2;
  }
  const zarvo::platform::UniqueLibrary setup(::LoadLibraryExW(
      argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!setup) ThrowLastError("LoadLibraryExW");
  zarvo::install::TPayload payload;
  zarvo::install::OpenPayload(payload, setup.get());
  // Every entry inflates, to its recorded size, as the install run would inflate it.
  for (const zarvo::payload::TFileItem& item : payload.ArchiveItems)
    zarvo::payload::InflateArchiveItem(payload.ArchiveStream, item);

  const std::span<const std::uint8_t> bytes = payload.ArchiveStream.Bytes();
  WriteFile(argv[2], bytes.data(), bytes.size());
  std::string report = "entries\t" + std::to_string(payload.ArchiveContent.size()) + "\n";
  for (const std::u16string& line : payload.FileList)
    report += "manifest\t" + ToUtf8(zarvo::platform::ToWide(line)) + "\n";
  report += VersionReport(argv[1]);
  WriteFile(argv[3], report.data(), report.size());
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "setup_reader: %s\n", error.what());
    return 1;
  }
}
