// A file's explicit access entries read from one file and given to another.
#include "install/FileAccess.h"

#include <aclapi.h>
#include <winioctl.h>

#include "platform/Handles.h"

namespace zarvo::install {
namespace {

// An ACL with no entries: given unprotected, the file gets its folder's inheritable entries only.
// (A null DACL would mean full access for everyone instead.)
std::vector<BYTE> EmptyDacl() {
  std::vector<BYTE> dacl(sizeof(ACL));
  ::InitializeAcl(reinterpret_cast<ACL*>(dacl.data()), sizeof(ACL), ACL_REVISION);
  return dacl;
}

bool FolderCompressed(const std::wstring& path) {
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return false;
  const DWORD attributes = ::GetFileAttributesW(path.substr(0, separator + 1).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_COMPRESSED);
}

DWORD SetCompression(const std::wstring& path, bool compressed) {
  const platform::UniqueFile file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return ::GetLastError();
  USHORT format = compressed ? COMPRESSION_FORMAT_DEFAULT : COMPRESSION_FORMAT_NONE;
  DWORD returned = 0;
  return ::DeviceIoControl(file.get(), FSCTL_SET_COMPRESSION, &format, sizeof(format), nullptr, 0, &returned, nullptr)
             ? ERROR_SUCCESS
             : ::GetLastError();
}

}  // namespace

TFileAccess FileAccessFrom(PSECURITY_DESCRIPTOR descriptor, DWORD attributes) {
  TFileAccess access;
  access.Known = true;
  access.Compressed = (attributes & FILE_ATTRIBUTE_COMPRESSED) != 0;
  BOOL present = FALSE, defaulted = FALSE;
  ACL* dacl = nullptr;
  // No DACL at all lets everyone in: the new file takes its folder's entries rather than that.
  if (!::GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted) || !present || !dacl) return access;
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  if (!::GetSecurityDescriptorControl(descriptor, &control, &revision)) return {};
  access.Protected = (control & SE_DACL_PROTECTED) != 0;

  std::vector<BYTE> own(dacl->AclSize);
  ACL* ownDacl = reinterpret_cast<ACL*>(own.data());
  if (!::InitializeAcl(ownDacl, dacl->AclSize, dacl->AclRevision)) return {};
  for (DWORD i = 0; i < dacl->AceCount; ++i) {
    ACE_HEADER* entry = nullptr;
    if (!::GetAce(dacl, i, reinterpret_cast<void**>(&entry))) return {};
    if (!(entry->AceFlags & INHERITED_ACE) && !::AddAce(ownDacl, dacl->AclRevision, MAXDWORD, entry, entry->AceSize))
      return {};
  }
  if (ownDacl->AceCount != 0) access.ExplicitDacl = std::move(own);
  return access;
}

TFileAccess ReadFileAccess(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return {};
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr, nullptr,
                              nullptr, &descriptor) != ERROR_SUCCESS)
    return {};
  const platform::UniqueLocalMemory descriptorOwner(descriptor);
  return FileAccessFrom(descriptor, attributes);
}

namespace {

// The DACL part of the descriptor of the file open in `file`, straight from the object, in one call
// for any usual descriptor; empty when it cannot be read.
std::vector<BYTE> DaclDescriptor(HANDLE file) {
  std::vector<BYTE> descriptor(1024);
  DWORD needed = 0;
  while (!::GetKernelObjectSecurity(file, DACL_SECURITY_INFORMATION, descriptor.data(),
                                    static_cast<DWORD>(descriptor.size()), &needed)) {
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed <= descriptor.size()) return {};
    descriptor.resize(needed);
  }
  descriptor.resize(::GetSecurityDescriptorLength(descriptor.data()));
  return descriptor;
}

}  // namespace

TFileAccess ReadFileAccess(HANDLE file) {
  // Only the attributes: the whole information holds the file's name, which Wine builds anew.
  FILE_BASIC_INFO information{};
  if (!::GetFileInformationByHandleEx(file, FileBasicInfo, &information, sizeof(information))) return {};
  std::vector<BYTE> descriptor = DaclDescriptor(file);
  if (descriptor.empty()) return {};
  return FileAccessFrom(descriptor.data(), information.FileAttributes);
}

// Its bytes are what is compared.
std::vector<BYTE> WholeFileAccess(HANDLE file) { return DaclDescriptor(file); }

DWORD ApplyFileAccess(const std::wstring& path, const TFileAccess& access) {
  std::vector<BYTE> dacl = access.Known && !access.ExplicitDacl.empty() ? access.ExplicitDacl : EmptyDacl();
  const SECURITY_INFORMATION protection = access.Known && access.Protected ? PROTECTED_DACL_SECURITY_INFORMATION
                                                                           : UNPROTECTED_DACL_SECURITY_INFORMATION;
  const DWORD result = ::SetNamedSecurityInfoW(const_cast<wchar_t*>(path.c_str()), SE_FILE_OBJECT,
                                               DACL_SECURITY_INFORMATION | protection, nullptr, nullptr,
                                               reinterpret_cast<ACL*>(dacl.data()), nullptr);
  if (result != ERROR_SUCCESS) return result;

  const bool compressed = access.Known ? access.Compressed : FolderCompressed(path);
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return ::GetLastError();
  if (((attributes & FILE_ATTRIBUTE_COMPRESSED) != 0) == compressed) return ERROR_SUCCESS;
  return SetCompression(path, compressed);
}

}  // namespace zarvo::install
