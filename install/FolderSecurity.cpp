// The security descriptor of a new folder, from its text form.
#include "install/FolderSecurity.h"

#include <sddl.h>

#include <string>
#include <vector>

namespace zarvo::install {
namespace {

// The SID of the user this process runs as, as text ("S-1-5-21-..."); empty when unknown.
std::wstring InstallingUser() {
  platform::UniqueKernelObject token;
  if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) return {};
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<BYTE> buffer(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) return {};
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.data())->User.Sid, &text)) return {};
  const platform::UniqueLocalMemory owner(text);
  return text;
}

}  // namespace

TFolderSecurity::TFolderSecurity(platform::UniqueLocalMemory descriptor) : FDescriptor(std::move(descriptor)) {
  FAttributes.nLength = sizeof(FAttributes);
  FAttributes.lpSecurityDescriptor = FDescriptor.get();
  FAttributes.bInheritHandle = FALSE;
}

std::optional<TFolderSecurity> TFolderSecurity::ForInstallingUser() {
  const std::wstring user = InstallingUser();
  if (user.empty()) return std::nullopt;
  // P: protected, nothing comes from the folder above. OICI: files and folders made inside get the
  // same. FA: all access; 0x1200A9: read, list, run (FILE_GENERIC_READ | FILE_GENERIC_EXECUTE).
  // BA: the administrators, SY: the system, WD: everyone.
  const std::wstring text = L"D:P(A;OICI;FA;;;" + user + L")(A;OICI;FA;;;BA)(A;OICI;FA;;;SY)(A;OICI;0x1200a9;;;WD)";
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text.c_str(), SDDL_REVISION_1, &descriptor, nullptr))
    return std::nullopt;
  return TFolderSecurity(platform::UniqueLocalMemory(descriptor));
}

}  // namespace zarvo::install
