// The owner of a folder link, read from the link itself.
#include "install/LinkOwner.h"

#include <aclapi.h>

#include <vector>

#include "platform/Handles.h"

namespace zarvo::install {

bool IsTrustedOwner(PSID owner, PSID user) {
  if (!owner || !::IsValidSid(owner)) return false;
  return ::IsWellKnownSid(owner, WinBuiltinAdministratorsSid) || ::IsWellKnownSid(owner, WinLocalSystemSid) ||
         (user && ::IsValidSid(user) && ::EqualSid(owner, user));
}

bool IsTrustedLinkOwner(const std::wstring& linkPath) {
  // Without FILE_FLAG_OPEN_REPARSE_POINT the open would follow the link and read its target's owner.
  const platform::UniqueFile link(::CreateFileW(linkPath.c_str(), READ_CONTROL,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                                nullptr));
  if (!link) return false;
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetSecurityInfo(link.get(), SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                        &descriptor) != ERROR_SUCCESS)
    return false;
  // `owner` points into this descriptor, so it is held until IsTrustedOwner has run.
  const platform::UniqueLocalMemory descriptorOwner(descriptor);

  platform::UniqueKernelObject token;
  DWORD size = 0;
  std::vector<BYTE> user;
  // The first query only reports the size. When the token cannot be opened or read, `user` stays
  // empty and only the Administrators or Local System owners pass.
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, token.put())) {
    ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
    user.resize(size);
    // A size of 0 means the size query failed, so the buffer is dropped rather than read.
    if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size)) user.clear();
  }
  return IsTrustedOwner(owner, user.empty() ? nullptr : reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid);
}

}  // namespace zarvo::install
