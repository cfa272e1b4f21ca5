// The Windows programs this build made import only DLLs that Windows always takes from its own
// folder (the known DLLs), so none can be planted beside the setup.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "tests/app/PeImports.h"
#include "tests/support/DataFileModule.h"

namespace zarvo::testing {
namespace {

namespace fs = std::filesystem;

// In the KnownDLLs list of every Windows from Vista to 11.
const std::set<std::string> kKnownDlls = {
    "advapi32.dll", "comdlg32.dll", "gdi32.dll",  "imagehlp.dll", "imm32.dll",
    "kernel32.dll", "msctf.dll",    "msvcrt.dll", "normaliz.dll", "nsi.dll",
    "ole32.dll",    "oleaut32.dll", "psapi.dll",  "rpcrt4.dll",   "setupapi.dll",
    "shell32.dll",  "shlwapi.dll",  "user32.dll", "wldap32.dll",  "ws2_32.dll",
};

std::string Lower(std::string text) {
  std::ranges::transform(text, text.begin(),
                         [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::vector<std::uint8_t> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path.string());
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Program {
  const char* name;
  std::wstring path;
  std::uint16_t machine;
  std::vector<std::string> mustImport;  // so that a reader that finds nothing cannot pass
};

void PrintTo(const Program& p, std::ostream* out) { *out << p.name << " " << fs::path(p.path).string(); }

class ImportTest : public ::testing::TestWithParam<Program> {};

TEST_P(ImportTest, ImportsOnlyKnownDlls) {
  const Program& program = GetParam();
  ASSERT_TRUE(fs::exists(program.path)) << fs::path(program.path).string() << " is missing";
  const PeImports imports = ReadPeImports(ReadBytes(program.path));
  EXPECT_EQ(imports.machine, program.machine);

  std::set<std::string> all;
  for (const auto* list : {&imports.dlls, &imports.delayed}) {
    for (const std::string& dll : *list) all.insert(Lower(dll));
  }
  for (const std::string& dll : all) {
    EXPECT_TRUE(kKnownDlls.contains(dll)) << program.name << " imports " << dll;
  }
  for (const std::string& dll : program.mustImport) {
    EXPECT_TRUE(all.contains(dll)) << program.name << " does not import " << dll;
  }
}

constexpr std::uint16_t kI386 = 0x14C;
constexpr std::uint16_t kAmd64 = 0x8664;
// The machine this build's programs are made for.
constexpr std::uint16_t kThisBuild = sizeof(void*) == 8 ? kAmd64 : kI386;

INSTANTIATE_TEST_SUITE_P(
    Builds, ImportTest,
    ::testing::Values(
        Program{"Setup", WindowsPath(ZARVO_SETUP_EXE), kThisBuild, {"kernel32.dll", "user32.dll"}},
        // Everything the widget toolkit and the program's controls link.
        Program{"Controls", WindowsPath(ZARVO_CONTROLS_SAMPLE), kThisBuild, {"gdi32.dll", "ole32.dll"}}),
    [](const auto& info) { return std::string(info.param.name); });

constexpr std::uint16_t kLargeAddressAware = 0x0020;  // IMAGE_FILE_LARGE_ADDRESS_AWARE

// A 32-bit program gets 4 GB of address space on 64-bit Windows only with this flag: room for the
// mapped payload beside the buffers. A 64-bit program has it by default.
TEST_P(ImportTest, IsLargeAddressAware) {
  const Program& program = GetParam();
  ASSERT_TRUE(fs::exists(program.path)) << fs::path(program.path).string() << " is missing";
  const PeImports image = ReadPeImports(ReadBytes(program.path));
  EXPECT_EQ(image.characteristics & kLargeAddressAware, kLargeAddressAware)
      << program.name << " characteristics 0x" << std::hex << image.characteristics;
}

TEST(PeImportsTest, ACutFileIsRefusedNotReadShort) {
  const fs::path setup = WindowsPath(ZARVO_SETUP_EXE);
  ASSERT_TRUE(fs::exists(setup)) << setup.string() << " is missing";
  const std::vector<std::uint8_t> bytes = ReadBytes(setup);
  const std::vector<std::size_t> lengths = {0, 0x40, 0x100, 0x400};
  for (const std::size_t length : lengths) {
    const std::vector<std::uint8_t> cut(bytes.begin(),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(length));
    EXPECT_THROW(ReadPeImports(cut), PeError) << length << " bytes";
  }
  std::vector<std::uint8_t> noSignature = bytes;
  noSignature[0] = 'X';
  EXPECT_THROW(ReadPeImports(noSignature), PeError);
}

}  // namespace
}  // namespace zarvo::testing
