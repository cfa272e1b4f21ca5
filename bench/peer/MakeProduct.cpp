// Writes the mixed product the peer benchmark installs: N files of M megabytes in all, in nested
// folders, a third of them bytes that do not compress (programs, pictures), the rest text.
//   zarvo-peer-product OUT_DIR [--files N] [--size MB]
// The same files, byte for byte, in every run.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/Content.h"

namespace {

namespace fs = std::filesystem;
using namespace zarvo;

struct Folder {
  const char* Path;
  const char* Extension;
  bool Incompressible;
};

constexpr Folder Folders[] = {
    {"bin", ".dll", true},          {"data", ".dat", false},    {"data/maps", ".map", false},
    {"textures/hi", ".png", true},  {"docs/en", ".txt", false}, {"lang", ".lng", false},
};

int Usage() {
  std::fprintf(stderr, "usage: zarvo-peer-product OUT_DIR [--files N] [--size MB]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  const fs::path out = argv[1];
  int files = 1200;
  double megabytes = 240;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage();
    if (option == "--files") {
      files = std::atoi(argv[++i]);
    } else if (option == "--size") {
      megabytes = std::atof(argv[++i]);
    } else {
      return Usage();
    }
  }
  if (files < 1 || megabytes <= 0) return Usage();

  // One file in a hundred is twenty times the typical size.
  testing::Sequence random(7);
  std::vector<double> weights;
  double sum = 0;
  for (int i = 0; i < files; ++i) {
    const double weight = i % 100 == 7 ? 20.0 : 0.05 + 1.9 * static_cast<double>(random.Below(1000)) / 1000.0;
    weights.push_back(weight);
    sum += weight;
  }
  const bench::WordSource words;
  const double total = megabytes * 1024 * 1024;
  for (int i = 0; i < files; ++i) {
    const Folder& folder = Folders[static_cast<std::size_t>(i) % std::size(Folders)];
    const auto size = static_cast<std::size_t>(total * weights[static_cast<std::size_t>(i)] / sum) + 1;
    const bench::Bytes content = folder.Incompressible ? bench::RandomBytes(size, static_cast<std::uint64_t>(i) + 1)
                                                       : words.Text(size, static_cast<std::uint64_t>(i) + 1);
    std::string name = "f";
    name += std::to_string(i);
    name += folder.Extension;
    const fs::path path = out / folder.Path / name;
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(content.data()), static_cast<std::streamsize>(content.size()));
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", path.c_str());
      return 1;
    }
  }
  return 0;
}
