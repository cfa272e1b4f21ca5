// The install run's file-system seams on their own: who holds a file, whose folder link it is, and
// the access a file put in place takes over from the one it replaces.
#include <gtest/gtest.h>
#include <windows.h>

#include <sddl.h>

#include <filesystem>
#include <string>
#include <vector>

#include "install/FileAccess.h"
#include "install/FileHolders.h"
#include "install/LinkOwner.h"
#include "platform/Handles.h"
#include "tests/support/WinTestSupport.h"

namespace zarvo::install {
namespace {

namespace fs = std::filesystem;
using platform::UniqueFile;
using platform::UniqueLocalMemory;
using zarvo::testing::Read;
using zarvo::testing::TemporaryFolder;
using zarvo::testing::Write;

// Reports whether the process runs under Wine by looking up an export that only Wine's ntdll
// carries. GetProcAddress gives null when the export is absent, so on Windows this is false.
// Several tests below loosen their expectations on this answer.
bool UnderWine() {
  return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Names of every entry directly in the folder, in the iterator's order. The apply tests compare it
// with a one-name list to show that no side file is left behind.
std::vector<std::wstring> Listing(const fs::path& folder) {
  std::vector<std::wstring> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().wstring());
  return names;
}

// ---- who holds a file

struct HolderCase {
  const char* Case;
  // Whether the file is written before the lookup; false only for the missing case.
  bool Exists;
  // Whether the test keeps its own handle open on the file during the lookup. The instances set it
  // only when Exists is also true.
  bool Held;
};

class Holders : public ::testing::TestWithParam<HolderCase> {};

// Wine's Restart Manager answers every call and never names a program; Windows names this one.
TEST_P(Holders, AreNamedByTheSystemOrNotAtAll) {
  const HolderCase& c = GetParam();
  TemporaryFolder folder;
  const fs::path file = folder.Path() / L"ZarvoF.exe";
  if (c.Exists) Write(file, "program");
  UniqueFile holder;
  if (c.Held) {
    // Share mode 0 opens the file with no sharing, so while this handle lives no other open of the
    // file can succeed. This handle is what ProgramsHolding is expected to find.
    holder.reset(::CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(holder);
  }

  const std::vector<std::wstring> names = ProgramsHolding(file.wstring());

  // An unheld file, present or missing, gives no names. Only a held file on Windows gives a name:
  // exactly one entry, with non-empty text.
  if (UnderWine() || !c.Held) {
    EXPECT_TRUE(names.empty());
  } else {
    ASSERT_EQ(names.size(), 1u);
    EXPECT_FALSE(names[0].empty());
  }
  // The handle is closed before reading back, because with no sharing the read would otherwise be
  // refused. The content check shows the lookup left the file as written.
  holder.reset();
  if (c.Exists) {
    EXPECT_EQ(Read(file), "program");
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, Holders,
                         ::testing::Values(HolderCase{"held by another handle", true, true},
                                           HolderCase{"held by nobody", true, false},
                                           HolderCase{"missing", false, false}),
                         zarvo::testing::CaseName());

// ---- whose folder link

UniqueLocalMemory Sid(const wchar_t* text) {
  // ConvertStringSidToSidW allocates the SID with LocalAlloc, so the result goes into a
  // UniqueLocalMemory. Null text skips the call and yields a holder of null, which the cases use
  // for no owner or an unknown user.
  PSID sid = nullptr;
  if (text && !::ConvertStringSidToSidW(text, &sid)) ADD_FAILURE() << "bad SID text";
  return UniqueLocalMemory(sid);
}

struct OwnerCase {
  const char* Case;
  const wchar_t* Owner;  // null: no owner
  const wchar_t* User;   // null: the user is unknown
  // Expected answer of IsTrustedOwner for this owner and user pair.
  bool Trusted;
};

class Owners : public ::testing::TestWithParam<OwnerCase> {};

TEST_P(Owners, AreTrustedWhenTheUserTheAdministratorsOrTheSystem) {
  const OwnerCase& c = GetParam();
  const UniqueLocalMemory owner = Sid(c.Owner), user = Sid(c.User);
  // owner and user live to the end of the test, so the raw pointers handed over stay valid for the
  // call.
  EXPECT_EQ(IsTrustedOwner(owner.get(), user.get()), c.Trusted);
}

// A domain-style account SID whose last sub-authority is 1001. The cases change its last part
// (another account) or its third part (another machine) to show that only an exact match counts as
// the user.
constexpr wchar_t User[] = L"S-1-5-21-1111-2222-3333-1001";

// Only the user itself, Administrators (S-1-5-32-544) and Local System (S-1-5-18) are trusted.
// Groups that merely include the user, other service accounts and Everyone are not. Administrators
// stays trusted with the user unknown, while a user SID with no user to compare against does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, Owners,
    ::testing::Values(OwnerCase{"the user", User, User, true},
                      OwnerCase{"another user of the same machine", L"S-1-5-21-1111-2222-3333-1002", User, false},
                      OwnerCase{"same number on another machine", L"S-1-5-21-1111-2222-4444-1001", User, false},
                      OwnerCase{"administrators", L"S-1-5-32-544", User, true},
                      OwnerCase{"users group", L"S-1-5-32-545", User, false},
                      OwnerCase{"local system", L"S-1-5-18", User, true},
                      OwnerCase{"local service", L"S-1-5-19", User, false},
                      OwnerCase{"everyone", L"S-1-1-0", User, false},
                      OwnerCase{"authenticated users", L"S-1-5-11", User, false},
                      OwnerCase{"no owner", nullptr, User, false},
                      OwnerCase{"administrators, user unknown", L"S-1-5-32-544", nullptr, true},
                      OwnerCase{"a user, user unknown", User, nullptr, false}),
    zarvo::testing::CaseName());

TEST(LinkOwner, OfAFolderThisProcessMadeIsTrusted) {
  TemporaryFolder folder;
  // The folder is made fresh by this process, so its owner is whatever this process's token gives
  // new objects.
  fs::create_directory(folder.Path() / L"made");
  EXPECT_TRUE(IsTrustedLinkOwner((folder.Path() / L"made").wstring()));
}

TEST(LinkOwner, OfAFolderLinkThisProcessMadeIsTrusted) {
  TemporaryFolder folder;
  fs::create_directory(folder.Path() / L"target");
  const fs::path link = folder.Path() / L"link";
  zarvo::testing::TFolderLink made(link, folder.Path() / L"target");
  // Where the system refuses to make the link, the test is skipped, except under Wine, where the
  // assert below then fails instead.
  if (!made.Made() && !UnderWine()) GTEST_SKIP() << "this system lets the test make no folder link";
  ASSERT_TRUE(made.Made());
  // The path passed is the link's own, not its target's.
  EXPECT_TRUE(IsTrustedLinkOwner(link.wstring()));
}

TEST(LinkOwner, OfNothingIsNotTrusted) {
  TemporaryFolder folder;
  // Neither a missing leaf nor a path under a missing folder counts as trusted, and neither is
  // expected to throw.
  EXPECT_FALSE(IsTrustedLinkOwner((folder.Path() / L"missing").wstring()));
  EXPECT_FALSE(IsTrustedLinkOwner((folder.Path() / L"missing\\deeper").wstring()));
}

// ---- a file's own access

UniqueLocalMemory Descriptor(const wchar_t* text) {
  // The converter allocates with LocalAlloc, as in Sid. On bad text the test fails, and the null
  // holder that is returned lets the caller go on.
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!::ConvertStringSecurityDescriptorToSecurityDescriptorW(text, SDDL_REVISION_1, &descriptor, nullptr))
    ADD_FAILURE() << "bad descriptor text";
  return UniqueLocalMemory(descriptor);
}

// A DACL as text, in the converter's own spelling: "D:(A;;FA;;;BA)".
std::wstring DaclText(ACL* dacl) {
  // An absolute descriptor on the stack that only points at the caller's DACL and owns nothing.
  // The DACL must therefore outlive the conversion.
  SECURITY_DESCRIPTOR descriptor{};
  ::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ::SetSecurityDescriptorDacl(&descriptor, TRUE, dacl, FALSE);
  wchar_t* text = nullptr;
  // Only the DACL part is asked for, so the text has the form "D:..." with no owner or group, the
  // same spelling as Normalized and the expected strings.
  if (!::ConvertSecurityDescriptorToStringSecurityDescriptorW(&descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION,
                                                              &text, nullptr)) {
    ADD_FAILURE() << "no text for a DACL";
    // A text that no case expects, so a failed conversion also makes the comparison fail.
    return L"?";
  }
  const UniqueLocalMemory owner(text);
  // The returned wstring is built from text before owner runs LocalFree at the end of the scope.
  return text;
}

// The explicit entries as text; empty when there are none.
std::wstring ExplicitText(const TFileAccess& access) {
  if (access.ExplicitDacl.empty()) return {};
  // DaclText takes a non-const ACL pointer, so the bytes are copied rather than cast away from the
  // const member.
  std::vector<BYTE> dacl = access.ExplicitDacl;
  return DaclText(reinterpret_cast<ACL*>(dacl.data()));
}

// The same text passed through the converter both ways, so that the two sides compare spelled alike.
std::wstring Normalized(const wchar_t* text) {
  // An empty expected text stands for no explicit entries. It has to equal what ExplicitText gives
  // for an empty DACL, so it stays empty without a conversion.
  if (!*text) return {};
  const UniqueLocalMemory descriptor = Descriptor(text);
  BOOL present = FALSE, defaulted = FALSE;
  ACL* dacl = nullptr;
  ::GetSecurityDescriptorDacl(descriptor.get(), &present, &dacl, &defaulted);
  return DaclText(dacl);
}

struct AccessCase {
  const char* Case;
  // SDDL text of the descriptor the access is taken from.
  const wchar_t* Descriptor;
  // File attributes passed along with the descriptor; only FILE_ATTRIBUTE_COMPRESSED is expected
  // to show, as Compressed.
  DWORD Attributes;
  const wchar_t* Explicit;  // "" for none
  // Whether the DACL carries the SDDL "P" flag, which stops entries from being inherited from the
  // folder.
  bool Protected;
  bool Compressed;
};

class AccessOfADescriptor : public ::testing::TestWithParam<AccessCase> {};

TEST_P(AccessOfADescriptor, KeepsTheExplicitEntriesInOrderAndTheProtection) {
  const AccessCase& c = GetParam();
  const UniqueLocalMemory descriptor = Descriptor(c.Descriptor);
  const TFileAccess access = FileAccessFrom(descriptor.get(), c.Attributes);
  // Every descriptor handed over gives known access, including one with no DACL or with no
  // entries.
  EXPECT_TRUE(access.Known);
  EXPECT_EQ(ExplicitText(access), Normalized(c.Explicit));
  EXPECT_EQ(access.Protected, c.Protected);
  EXPECT_EQ(access.Compressed, c.Compressed);
}

// In SDDL an ID flag marks an inherited entry. Every such entry is dropped and the rest are kept
// in their order, with their own inheritance flags such as OICI. "AI" alone is not protection;
// only "P" is. A null DACL and a descriptor with no DACL part both give no explicit entries, and
// compression comes only from the attributes.
INSTANTIATE_TEST_SUITE_P(
    Cases, AccessOfADescriptor,
    ::testing::Values(
        AccessCase{"explicit and inherited", L"D:(A;;FA;;;BA)(A;ID;0x1200a9;;;WD)", FILE_ATTRIBUTE_ARCHIVE,
                   L"D:(A;;FA;;;BA)", false, false},
        AccessCase{"only inherited", L"D:AI(A;ID;FA;;;BA)(A;ID;FA;;;SY)", FILE_ATTRIBUTE_NORMAL, L"", false, false},
        AccessCase{"protected", L"D:P(A;;FA;;;SY)(A;;FR;;;BU)", FILE_ATTRIBUTE_ARCHIVE,
                   L"D:(A;;FA;;;SY)(A;;FR;;;BU)", true, false},
        AccessCase{"protected, no entries", L"D:P", FILE_ATTRIBUTE_ARCHIVE, L"", true, false},
        AccessCase{"deny first, order kept", L"D:(D;;FW;;;WD)(A;ID;FR;;;BU)(A;;FA;;;BA)(A;ID;FA;;;SY)(A;;FR;;;AU)",
                   FILE_ATTRIBUTE_ARCHIVE, L"D:(D;;FW;;;WD)(A;;FA;;;BA)(A;;FR;;;AU)", false, false},
        AccessCase{"inheritance flags of its own kept", L"D:(A;OICI;FA;;;BA)(A;OICIID;FA;;;SY)", FILE_ATTRIBUTE_ARCHIVE,
                   L"D:(A;OICI;FA;;;BA)", false, false},
        AccessCase{"no DACL", L"D:NO_ACCESS_CONTROL", FILE_ATTRIBUTE_ARCHIVE, L"", false, false},
        AccessCase{"owner only", L"O:BA", FILE_ATTRIBUTE_ARCHIVE, L"", false, false},
        AccessCase{"compressed", L"D:(A;ID;FA;;;BA)", FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_COMPRESSED, L"", false,
                   true}),
    zarvo::testing::CaseName());

// No DACL lets everyone in; protected or not, the new file takes its folder's entries instead.
TEST(AccessOfADescriptor, WithNoDaclIsAsANewFiles) {
  // Both protection states are run on a descriptor whose DACL is present but null.
  for (const bool isProtected : {false, true}) {
    SECURITY_DESCRIPTOR descriptor{};
    ASSERT_TRUE(::InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION));
    ASSERT_TRUE(::SetSecurityDescriptorDacl(&descriptor, TRUE, nullptr, FALSE));
    // The mask names SE_DACL_PROTECTED, and the bits value then sets it or clears it.
    ASSERT_TRUE(::SetSecurityDescriptorControl(&descriptor, SE_DACL_PROTECTED, isProtected ? SE_DACL_PROTECTED : 0));
    const TFileAccess access = FileAccessFrom(&descriptor, FILE_ATTRIBUTE_ARCHIVE);
    EXPECT_TRUE(access.Known);
    EXPECT_TRUE(access.ExplicitDacl.empty()) << isProtected;
    // A null DACL gives neither entries nor protection, whatever its control bits say.
    EXPECT_FALSE(access.Protected) << isProtected;
  }
}

TEST(ReadFileAccess, OfNoFileIsUnknown) {
  TemporaryFolder folder;
  // A missing file and a file inside a missing folder both give unknown access, not an error.
  EXPECT_FALSE(ReadFileAccess((folder.Path() / L"missing.dll").wstring()).Known);
  EXPECT_FALSE(ReadFileAccess((folder.Path() / L"missing\\ZarvoF.exe").wstring()).Known);
}

TEST(ReadFileAccess, OfAFileIsKnown) {
  TemporaryFolder folder;
  Write(folder.Path() / L"ZarvoF.exe", "old program");
  const TFileAccess access = ReadFileAccess((folder.Path() / L"ZarvoF.exe").wstring());
  EXPECT_TRUE(access.Known);
  EXPECT_FALSE(access.Compressed);
}

struct ApplyCase {
  const char* Case;
  const wchar_t* Descriptor;  // null: read from an old file; "": unknown, a new file
  // Forced onto the access before applying, whatever its source said.
  bool Compressed;
};

class ApplyAccess : public ::testing::TestWithParam<ApplyCase> {};

// Wine keeps no descriptor and compresses nothing: it takes the call and the file stays as it was.
TEST_P(ApplyAccess, LeavesTheFileItsNameAndContent) {
  const ApplyCase& c = GetParam();
  TemporaryFolder folder;
  const fs::path file = folder.Path() / L"ZarvoF.exe";
  // The target already holds its final content; the checks below show that applying access keeps
  // it.
  Write(file, "new program");
  TFileAccess access;
  if (!c.Descriptor) {
    // The old file is read for its access and then removed, so that the listing check after
    // applying sees only the target.
    Write(folder.Path() / L"old.exe", "old program");
    access = ReadFileAccess((folder.Path() / L"old.exe").wstring());
    ASSERT_TRUE(access.Known);
    fs::remove(folder.Path() / L"old.exe");
  } else if (*c.Descriptor) {
    // Text cases go through the same FileAccessFrom path as the descriptor tests, with a plain
    // archive attribute.
    access = FileAccessFrom(Descriptor(c.Descriptor).get(), FILE_ATTRIBUTE_ARCHIVE);
  }
  access.Compressed = c.Compressed;

  const DWORD result = ApplyFileAccess(file.wstring(), access);

  // Compressing is the only request allowed to fail, and only under Wine, with
  // ERROR_NOT_SUPPORTED. Every other case must succeed.
  EXPECT_EQ(result, c.Compressed && UnderWine() ? static_cast<DWORD>(ERROR_NOT_SUPPORTED) : ERROR_SUCCESS);
  // Exactly one remaining entry shows that the apply left no temporary or renamed copy in the
  // folder.
  EXPECT_EQ(Listing(folder.Path()), std::vector<std::wstring>{L"ZarvoF.exe"});
  EXPECT_EQ(Read(file), "new program");
  // The file's access is read back only on Windows and only after success, because under Wine
  // there is no descriptor to compare.
  if (!UnderWine() && result == ERROR_SUCCESS) {
    const TFileAccess given = ReadFileAccess(file.wstring());
    EXPECT_EQ(ExplicitText(given), ExplicitText(access));
    // Protection is expected only when the applied access was known and protected. Unknown access,
    // as for a new file, leaves the file unprotected.
    EXPECT_EQ(given.Protected, access.Known && access.Protected);
    EXPECT_EQ(given.Compressed, c.Compressed);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ApplyAccess,
                         ::testing::Values(ApplyCase{"new file", L"", false},
                                           ApplyCase{"as an old file had it", nullptr, false},
                                           ApplyCase{"explicit, inheriting", L"D:(A;;FA;;;BA)(A;ID;FR;;;WD)", false},
                                           ApplyCase{"protected", L"D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FA;;;OW)", false},
                                           ApplyCase{"compressed", L"D:(A;;FA;;;BA)", true}),
                         zarvo::testing::CaseName());

TEST(ApplyFileAccess, ToNoFileIsTheSystemsError) {
  TemporaryFolder folder;
  // A default TFileAccess is the unknown one. With no file, the system's error comes back as the
  // result rather than as an exception.
  EXPECT_EQ(ApplyFileAccess((folder.Path() / L"missing.dll").wstring(), TFileAccess{}),
            static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

}  // namespace
}  // namespace zarvo::install
