// zarvo-layout: compiles a window description into the C++ that builds the form.
//   zarvo-layout IN.layout OUT.cpp --class TForm1 [--namespace ns] [--include header]...
//                [--using ns]... [--fields]
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <string_view>

#include "tools/LayoutGenerator.h"

namespace {

// Prints both usage lines to standard error and returns 2, which main returns as the exit status
// for every wrong command line.
int Usage() {
  std::fputs("usage: zarvo-layout IN.layout OUT.cpp --class CLASS [--namespace NS] [--include HEADER]...\n"
             "                    [--using NS]... [--fields]\n",
             stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  zarvo::tools::LayoutOptions options;
  std::string input;
  std::string output;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // Takes the value after an option and moves i past it, so the loop does not read that value
    // again as an argument; at the last argument it gives null and the option becomes a usage
    // error.
    auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const char* value = nullptr;
    if (argument == "--fields") {
      options.Fields = true;
    } else if (argument == "--class" || argument == "--namespace" || argument == "--include" || argument == "--using") {
      if (!(value = next())) return Usage();
      // A repeated --class or --namespace keeps the last value, while each --include and --using
      // adds one more entry.
      if (argument == "--class") options.FormClass = value;
      if (argument == "--namespace") options.Namespace = value;
      if (argument == "--include") options.Includes.push_back(value);
      if (argument == "--using") options.Usings.push_back(value);
    } else if (argument.starts_with("--")) {
      return Usage();
    } else if (input.empty()) {
      input = argument;
    } else if (output.empty()) {
      output = argument;
    } else {
      return Usage();
    }
  }
  // Both files and the form class are required; the namespace, includes and usings may all be left
  // out.
  if (input.empty() || output.empty() || options.FormClass.empty()) return Usage();
  options.SourceName = input;

  std::ifstream in(input, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "%s: cannot read it\n", input.c_str());
    return 1;
  }
  // Read whole and in binary, so the generator gets the description's bytes and line ends
  // unchanged.
  std::string description((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string code;
  try {
    code = zarvo::tools::GenerateLayout(description, options);
  } catch (const zarvo::tools::LayoutError& error) {
    // Errors take the file:line: error: form, so editors and build logs can jump to the
    // description line.
    std::fprintf(stderr, "%s:%d: error: %s\n", input.c_str(), error.Line(), error.Problem().c_str());
    return 1;
  }

  // Unchanged output keeps its time, so what includes it is not built again for nothing.
  std::ifstream old(output, std::ios::binary);
  // When the output cannot be opened, for example because it does not exist yet, the comparison is
  // skipped and the file is written.
  if (old && std::string((std::istreambuf_iterator<char>(old)), std::istreambuf_iterator<char>()) == code) return 0;
  old.close();
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out << code;
  out.close();
  // Checked after close, so a failure while the buffered code is flushed at close is still
  // reported.
  if (!out) {
    std::fprintf(stderr, "%s: cannot write it\n", output.c_str());
    return 1;
  }
  return 0;
}
