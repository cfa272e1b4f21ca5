// zarvo-pack: builds a payload archive from a manifest and a folder, and lists, extracts,
// verifies and dry-runs the install of an existing one with the same core the setup uses.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "payload/Archive.h"
#include "payload/DateTime.h"
#include "payload/Manifest.h"
#include "payload/ManifestChecker.h"
#include "payload/NameComparer.h"
#include "payload/NameIndex.h"
#include "payload/Selection.h"
#include "text/Lines.h"
#include "text/Utf.h"
#include "tools/ArchiveWriter.h"

#ifdef _WIN32
#include "platform/Text.h"
#ifdef ZARVO_PACK_WIN32_INSTALL
#include "install/LocaleNameComparer.h"
#include "install/Win32FileProbe.h"
#endif
#else
#include "payload/PosixFileProbe.h"
#endif

namespace fs = std::filesystem;
using namespace zarvo::payload;
using zarvo::text::Utf16ToUtf8;
using zarvo::text::Utf8ToUtf16;
using zarvo::tools::AppendEntry;

namespace {

// Printed to standard output for -h or --help, and to standard error after the message of any
// usage error.
constexpr const char* UsageText =
    "usage: zarvo-pack build --manifest FILE --root DIR -o PAYLOAD [--level 0-9]\n"
    "       zarvo-pack list PAYLOAD\n"
    "       zarvo-pack cat PAYLOAD NAME\n"
    "       zarvo-pack verify PAYLOAD\n"
    "       zarvo-pack plan PAYLOAD --dir DIR [--edition L] [--force]\n";

// Wrong command line: exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Bad input files or contents: exit status 1.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Builds the path from UTF-8 code units, so names outside ASCII reach the file system as Unicode
// whatever the narrow code page is.
fs::path PathFromUtf8(std::string_view utf8) {
  return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string PathToUtf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Writes the bytes unchanged; a failed write is caught later, when Run flushes standard output and
// checks its error state.
void WriteOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

// Rejects anything that is not a regular file, such as a folder or a missing path, then seeks to
// the end to learn the length and reads exactly that many bytes; a short read throws rather than
// returning a partial copy.
std::vector<std::uint8_t> ReadWholeFile(const fs::path& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) throw InputError("not a file: " + PathToUtf8(path));
  std::ifstream in(path, std::ios::binary);
  if (!in) throw InputError("cannot open " + PathToUtf8(path));
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  in.seekg(0, std::ios::beg);
  if (length < 0) throw InputError("cannot read " + PathToUtf8(path));
  // A 32-bit build would otherwise read a cut-off copy of a file above 4 GB.
  if (static_cast<std::uintmax_t>(length) > std::numeric_limits<std::size_t>::max())
    throw InputError("too large to load: " + PathToUtf8(path));
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  if (!in.read(reinterpret_cast<char*>(bytes.data()), length))
    throw InputError("cannot read " + PathToUtf8(path));
  return bytes;
}

// The comparison and file-system probe the setup itself uses on this platform.
#if defined(_WIN32) && defined(ZARVO_PACK_WIN32_INSTALL)
using HostNameComparer = zarvo::install::LocaleNameComparer;
using HostFileProbe = zarvo::install::Win32FileProbe;
#elif defined(_WIN32)
using HostNameComparer = CaseFoldingNameComparer;
#else
using HostNameComparer = CaseFoldingNameComparer;
using HostFileProbe = PosixFileProbe;
#endif

// A payload file loaded whole, with its directory read by the core.
class LoadedPayload {
 public:
  // bytes_ is declared before stream_, so it is already filled when stream_ is built from it.
  explicit LoadedPayload(const fs::path& path) : bytes_(ReadWholeFile(path)), stream_(bytes_) {}
  LoadedPayload(const LoadedPayload&) = delete;
  LoadedPayload& operator=(const LoadedPayload&) = delete;

  // Throws MalformedArchiveError; the entries before the fault stay readable.
  void LoadIndex() {
    // If LoadArchiveIndex throws, index_ is not rebuilt, so Find does not cover the names read
    // before the fault; List reads Names and Items directly for that reason.
    LoadArchiveIndex(stream_, names_, items_);
    index_ = NameIndex(comparer_, names_);
  }

  ArchiveStream& Stream() { return stream_; }
  const ArchiveNames& Names() const { return names_; }
  const ArchiveItemList& Items() const { return items_; }
  const std::shared_ptr<const NameComparer>& Comparer() const { return comparer_; }

  ArchiveItemLookup Find(std::u16string_view name) const {
    return FindArchiveItem(names_, items_, index_, name);
  }

  // The entry "list" inflated: the manifest's bytes, empty when there is none.
  std::vector<std::uint8_t> LoadManifest() {
    // Returns an empty vector when there is no "list" entry, so callers that must tell a missing
    // manifest from an empty one have to check Find first, as Verify does.
    const ArchiveItemLookup list = Find(u"list");
    if (!list.Found) return {};
    return InflateArchiveItem(stream_, list.Item);
  }

  // The manifest as the setup loads it: the entry "list" inflated, then cut into lines.
  ManifestLines LoadFileList() { return LoadManifestLines(LoadManifest()); }

 private:
  std::vector<std::uint8_t> bytes_;
  ArchiveStream stream_;
  ArchiveNames names_;
  ArchiveItemList items_;
  // comparer_ is declared before index_, so index_ is built with this comparer and LoadIndex
  // rebuilds it with the same one.
  std::shared_ptr<const NameComparer> comparer_ = std::make_shared<HostNameComparer>();
  NameIndex index_{comparer_};
};

void WarnToStandardError(const std::string& message) {
  std::fprintf(stderr, "zarvo-pack: warning: %s\n", message.c_str());
}

// Manifest bytes that are not UTF-8 would give names that match no file; reports the first line
// holding any, counted as the setup counts its lines. A line break is never inside a UTF-8
// sequence, so each line can be checked on its own.
void CheckUtf8(std::span<const std::uint8_t> manifest) {
  // Bytes from the first NUL on are not checked.
  std::string_view text(reinterpret_cast<const char*>(manifest.data()), manifest.size());
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    text = text.substr(0, nul);
  const std::vector<std::string_view> lines = zarvo::text::SplitLines(text);
  // The round trip through UTF-16 gives back the same bytes only when the conversion lost or
  // replaced nothing; lines are numbered from 1 in the message.
  for (std::size_t i = 0; i < lines.size(); ++i)
    if (Utf16ToUtf8(Utf8ToUtf16(lines[i])) != lines[i])
      throw InputError("manifest line " + std::to_string(i + 1) + ": not valid UTF-8");
}

// Splits the manifest path at either slash and drops empty parts, so "a\\b//c" under root gives
// root/a/b/c. Trace of "a\\b": start 0 finds end 1 and adds "a"; start 2 finds no separator, takes
// end 3 and adds "b"; start 4 exceeds 3 and the loop stops. An empty path gives root itself.
fs::path DiskPath(const fs::path& root, std::u16string_view manifestPath) {
  fs::path path = root;
  std::size_t start = 0;
  while (start <= manifestPath.size()) {
    std::size_t end = manifestPath.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = manifestPath.size();
    const std::string part = Utf16ToUtf8(manifestPath.substr(start, end - start));
    if (!part.empty()) path /= PathFromUtf8(part);
    start = end + 1;
  }
  return path;
}

// Converts the file clock to the system clock, then to whole seconds as a time_t, the form
// DosDateTimeFromTime takes.
std::time_t LastWriteTime(const fs::path& path) {
  const auto stamp = fs::last_write_time(path);
  return std::chrono::system_clock::to_time_t(
      std::chrono::time_point_cast<std::chrono::system_clock::duration>(
          std::chrono::file_clock::to_sys(stamp)));
}

// The output file under a temporary name beside it; removed unless committed.
class PendingOutput {
 public:
  // target_ is declared first, so temporary_ is copied from the moved-in target and then gets
  // ".partial" appended: "out.pak" is written as "out.pak.partial".
  explicit PendingOutput(fs::path target) : target_(std::move(target)), temporary_(target_) {
    temporary_ += ".partial";
    out_.open(temporary_, std::ios::binary | std::ios::trunc);
    if (!out_) throw InputError("cannot create " + PathToUtf8(temporary_));
  }
  PendingOutput(const PendingOutput&) = delete;
  PendingOutput& operator=(const PendingOutput&) = delete;
  // Any exit before Commit, including an exception during the build, closes and removes the
  // temporary file; removal errors are ignored so the destructor never throws.
  ~PendingOutput() {
    if (committed_) return;
    out_.close();
    std::error_code ignored;
    fs::remove(temporary_, ignored);
  }

  void Write(std::span<const std::uint8_t> bytes) {
    out_.write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    if (!out_) throw InputError("cannot write " + PathToUtf8(temporary_));
  }

  // Closing first flushes the buffer, so a write failure at the end is reported before the rename
  // rather than after it.
  void Commit() {
    out_.close();
    if (!out_) throw InputError("cannot write " + PathToUtf8(temporary_));
    std::error_code error;
    // Replaces an earlier output in one step (MoveFileExW with MOVEFILE_REPLACE_EXISTING on
    // Windows); when it fails the earlier output is left as it was.
    fs::rename(temporary_, target_, error);
    if (error) throw InputError("cannot write " + PathToUtf8(target_) + ": " + error.message());
    // Set only after a successful rename, so when the rename fails the destructor still removes
    // the temporary file.
    committed_ = true;
  }

 private:
  fs::path target_;
  fs::path temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

// Options keep their command-line order; a flag has no value and a valued option holds its text.
struct Arguments {
  std::vector<std::string> positional;
  std::vector<std::pair<std::string, std::optional<std::string>>> options;
};

// Splits arguments into positional ones and the options known to take a value or not.
Arguments ParseArguments(const std::vector<std::string>& args, std::size_t first,
                         const std::vector<std::string>& valued,
                         const std::vector<std::string>& flags) {
  Arguments parsed;
  for (std::size_t i = first; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // A lone "-" counts as positional. A valued option takes the next argument even when it starts
    // with '-', may appear only once, while a flag may repeat.
    if (arg.size() > 1 && arg[0] == '-') {
      if (std::find(valued.begin(), valued.end(), arg) != valued.end()) {
        if (i + 1 >= args.size()) throw UsageError(arg + " needs a value");
        for (const auto& option : parsed.options)
          if (option.first == arg) throw UsageError(arg + " given twice");
        parsed.options.emplace_back(arg, args[++i]);
      } else if (std::find(flags.begin(), flags.end(), arg) != flags.end()) {
        parsed.options.emplace_back(arg, std::nullopt);
      } else {
        throw UsageError("unknown option " + arg);
      }
    } else {
      parsed.positional.push_back(arg);
    }
  }
  return parsed;
}

// A flag that was given comes back as an empty string and an absent option as nullopt, so
// has_value alone tells whether a flag was set.
std::optional<std::string> Option(const Arguments& args, std::string_view name) {
  for (const auto& option : args.options)
    if (option.first == name) return option.second ? option.second : std::string();
  return std::nullopt;
}

std::string RequiredOption(const Arguments& args, std::string_view name) {
  std::optional<std::string> value = Option(args, name);
  if (!value) throw UsageError("missing " + std::string(name));
  return *value;
}

// Requires exactly count positional arguments and names the first extra one when there are more.
void ExpectPositional(const Arguments& args, std::size_t count) {
  if (args.positional.size() < count) throw UsageError("missing argument");
  if (args.positional.size() > count)
    throw UsageError("unexpected argument " + args.positional[count]);
}

int Build(const std::vector<std::string>& argv) {
  // Parsing starts at 2 to skip the program name and the command; build takes only options.
  const Arguments args = ParseArguments(argv, 2, {"--manifest", "--root", "-o", "--level"}, {});
  ExpectPositional(args, 0);
  const fs::path manifestPath = PathFromUtf8(RequiredOption(args, "--manifest"));
  const fs::path root = PathFromUtf8(RequiredOption(args, "--root"));
  const fs::path output = PathFromUtf8(RequiredOption(args, "-o"));
  // The smallest download by default: inflating costs the same at every level.
  int level = zarvo::tools::BestCompressionLevel;
  if (const std::optional<std::string> text = Option(args, "--level")) {
    // Only a single digit passes, so "10", "-1" and "" are all usage errors.
    if (text->size() != 1 || (*text)[0] < '0' || (*text)[0] > '9')
      throw UsageError("--level must be one of 0-9, not '" + *text + "'");
    level = (*text)[0] - '0';
  }

  const std::vector<std::uint8_t> manifest = ReadWholeFile(manifestPath);
  // Checked before LoadManifestLines cuts the bytes into lines, so invalid UTF-8 fails with its
  // line number.
  CheckUtf8(manifest);
  const ManifestLines lines = LoadManifestLines(manifest);
  std::error_code error;
  if (!fs::is_directory(root, error)) throw InputError("not a folder: " + PathToUtf8(root));

  // Every line is checked before anything is written.
  struct PlannedEntry {
    std::string name;
    fs::path file;
    std::string line;
  };
  std::vector<PlannedEntry> planned;
  // The empty prefix makes messages start with the line description; warnings go to standard error
  // and do not stop the build.
  ManifestChecker checker(std::make_shared<HostNameComparer>(), "", WarnToStandardError);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::u16string& line = lines[i];
    checker.Check(i, line);
    // Empty lines and deletion lines have no file, so they get no entry.
    if (line.empty() || HasDeletionFlags(line)) continue;
    const std::u16string_view path = CutManifestLine(line).Path;
    std::string name = Utf16ToUtf8(path);
    // The limit counts UTF-8 bytes, as the name is stored, not UTF-16 units.
    if (name.size() > MaxEntryNameBytes)
      throw InputError(DescribeManifestLine(i, line) + ": path longer than " +
                       std::to_string(MaxEntryNameBytes) + " bytes");
    fs::path file = DiskPath(root, path);
    if (!fs::is_regular_file(file, error)) {
      // A line whose flags contain K but were not taken as deletion flags installs a file, so the
      // message says why its missing file is an error.
      const bool kWithOthers = CutManifestLine(line).Flags.find(u'K') != std::u16string_view::npos;
      throw InputError(DescribeManifestLine(i, line) + ": file not found: " + PathToUtf8(file) +
                       (kWithOthers ? " (only a line whose flags are exactly \"K\" deletes; "
                                      "this one installs a file)"
                                    : ""));
    }
    // Sizes above 2147483647 bytes are refused; when the size cannot be read this check is skipped
    // and ReadWholeFile reports the file later.
    if (const std::uintmax_t size = fs::file_size(file, error);
        !error && size > static_cast<std::uintmax_t>(std::numeric_limits<std::int32_t>::max()))
      throw InputError(DescribeManifestLine(i, line) + ": file of " + std::to_string(size) +
                       " bytes is larger than an entry can hold");
    // The line's description is kept so a failure in the writing loop can still name its manifest
    // line.
    planned.push_back({std::move(name), std::move(file), DescribeManifestLine(i, line)});
  }

  // The output is created only after every line has passed, so a bad manifest leaves any earlier
  // output as it was.
  PendingOutput out(output);
  std::vector<std::uint8_t> entry;
  // The manifest goes in first as "list", with its bytes as read and date 0.
  AppendEntry(entry, "list", manifest, 0, level);
  out.Write(entry);
  for (const PlannedEntry& item : planned) {
    std::uint32_t date = 0;
    try {
      date = zarvo::tools::DosDateTimeFromTime(LastWriteTime(item.file));
    } catch (const InvalidDateTimeError&) {
      throw InputError(item.line + ": file date outside 1980-2107: " + PathToUtf8(item.file));
    }
    // Each file is read whole only when its turn comes, and the entry buffer is cleared and reused
    // for each one.
    const std::vector<std::uint8_t> content = ReadWholeFile(item.file);
    entry.clear();
    try {
      AppendEntry(entry, item.name, content, date, level);
    } catch (const zarvo::tools::ArchiveWriteError& failure) {
      throw InputError(item.line + ": " + failure.what());
    }
    out.Write(entry);
  }
  // Until this rename a failure anywhere above leaves the target unchanged and removes the partial
  // file.
  out.Commit();
  return 0;
}

std::string FormatDate(TDateTime value) {
  // A zero value prints as "0" rather than being decoded into a date.
  if (value == 0) return "0";
  const DateTimeFields f = DecodeDateTime(value);
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.Year, f.Month, f.Day, f.Hour,
                f.Minute, f.Second);
  return text;
}

int List(const std::vector<std::string>& argv) {
  const Arguments args = ParseArguments(argv, 2, {}, {});
  ExpectPositional(args, 1);
  LoadedPayload payload(PathFromUtf8(args.positional[0]));
  // A damaged directory is held until the entries read before it are printed, then reported with
  // exit status 1.
  std::optional<MalformedArchiveError> fault;
  try {
    payload.LoadIndex();
  } catch (const MalformedArchiveError& error) {
    fault = error;
  }
  // One tab-separated line per entry: name, size, packed size, position and date.
  for (std::size_t k = 0; k < payload.Names().size(); ++k) {
    const TFileItem& item = payload.Items()[k];
    WriteOut(Utf16ToUtf8(payload.Names()[k]) + "\t" + std::to_string(item.Size) + "\t" +
             std::to_string(item.PackSize) + "\t" + std::to_string(item.Position) + "\t" +
             FormatDate(item.FDate) + "\n");
  }
  if (fault) throw InputError(fault->what());
  return 0;
}

int Cat(const std::vector<std::string>& argv) {
  const Arguments args = ParseArguments(argv, 2, {}, {});
  ExpectPositional(args, 2);
  LoadedPayload payload(PathFromUtf8(args.positional[0]));
  payload.LoadIndex();
  const std::u16string name = Utf8ToUtf16(args.positional[1]);
  // The name is matched through the payload's comparer, not by byte equality.
  const ArchiveItemLookup entry = payload.Find(name);
  if (!entry.Found) throw InputError("no entry named " + args.positional[1]);
  // Whole before any of it is written: a damaged entry prints nothing.
  const std::vector<std::uint8_t> bytes = InflateArchiveItem(payload.Stream(), entry.Item);
  // A short write is an error; the later flush in Run catches what the buffer still holds.
  if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size())
    throw InputError("cannot write the content");
  return 0;
}

int Verify(const std::vector<std::string>& argv) {
  const Arguments args = ParseArguments(argv, 2, {}, {});
  ExpectPositional(args, 1);
  LoadedPayload payload(PathFromUtf8(args.positional[0]));
  payload.LoadIndex();
  // Streamed: an entry of gigabytes needs no buffer of its size.
  struct DiscardingSink final : ContentSink {
    void Write(std::span<const std::uint8_t>) override {}
  } discard;
  for (std::size_t k = 0; k < payload.Names().size(); ++k) {
    try {
      InflateArchiveItemTo(payload.Stream(), payload.Items()[k], discard);
    } catch (const std::exception& error) {
      // The first failing entry stops the check, numbered from 1 and with its name and position in
      // the payload.
      throw InputError("entry " + std::to_string(k + 1) + " \"" + Utf16ToUtf8(payload.Names()[k]) +
                       "\" at " + std::to_string(payload.Items()[k].Position) + ": " +
                       error.what());
    }
  }
  // The setup installs nothing without a manifest, and a file line without its entry fails.
  if (!payload.Find(u"list").Found) throw InputError("no entry named list");
  const std::vector<std::uint8_t> manifest = payload.LoadManifest();
  CheckUtf8(manifest);
  const ManifestLines lines = LoadManifestLines(manifest);
  ManifestChecker checker(payload.Comparer(), "manifest ", WarnToStandardError);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    checker.Check(i, lines[i]);
    if (lines[i].empty() || HasDeletionFlags(lines[i])) continue;
    // Each file line must find its entry through the same comparer the index uses.
    if (!payload.Find(CutManifestLine(lines[i]).Path).Found)
      throw InputError("manifest " + DescribeManifestLine(i, lines[i]) + ": no entry of that name");
  }
  WriteOut("ok " + std::to_string(payload.Names().size()) + " entries\n");
  return 0;
}

int Plan(const std::vector<std::string>& argv) {
  const Arguments args = ParseArguments(argv, 2, {"--dir", "--edition"}, {"--force"});
  ExpectPositional(args, 1);
  const std::u16string dir = Utf8ToUtf16(RequiredOption(args, "--dir"));
  // The edition defaults to "F" and must be exactly one UTF-16 unit, since only edition[0] is
  // passed on.
  const std::u16string edition = Utf8ToUtf16(Option(args, "--edition").value_or("F"));
  if (edition.size() != 1) throw UsageError("--edition takes one letter");
  // Must come before installDir.back() below, which needs at least one character.
  if (dir.empty()) throw UsageError("--dir needs a folder");
  const bool forced = Option(args, "--force").has_value();
#if defined(_WIN32) && !defined(ZARVO_PACK_WIN32_INSTALL)
  (void)forced;
  throw InputError("plan is not available in this build");
#else
  LoadedPayload payload(PathFromUtf8(args.positional[0]));
  payload.LoadIndex();
  ManifestLines fileList = payload.LoadFileList();
  std::u16string installDir = dir;
  // A folder without a trailing separator gets a backslash: "C:\\App" becomes "C:\\App\\".
  if (installDir.back() != u'\\' && installDir.back() != u'/') installDir += u'\\';
  HostFileProbe probe;
  // Comp gets the manifest lines, the folder, the edition letter, the force flag, a lookup into
  // this payload and the host probe; the lines are printed afterwards, one per line.
  Comp(
      fileList, installDir, edition[0], forced,
      [&payload](std::u16string_view name) { return payload.Find(name); }, probe);
  for (const std::u16string& line : fileList) WriteOut(Utf16ToUtf8(line) + "\n");
  return 0;
#endif
}

int Dispatch(const std::vector<std::string>& argv) {
  // argv[0] is the program name, so fewer than two arguments means no command was given.
  if (argv.size() < 2) throw UsageError("no command");
  const std::string& command = argv[1];
  if (command == "-h" || command == "--help") {
    WriteOut(UsageText);
    return 0;
  }
  if (command == "build") return Build(argv);
  if (command == "list") return List(argv);
  if (command == "cat") return Cat(argv);
  if (command == "verify") return Verify(argv);
  if (command == "plan") return Plan(argv);
  throw UsageError("unknown command " + command);
}

// Maps outcomes to exit statuses: 0 on success, 2 for a usage error, 1 for any other exception.
int Run(const std::vector<std::string>& argv) {
  try {
    const int status = Dispatch(argv);
    // Output still in the buffer can fail to reach its file (a full disk): that is no success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
      throw InputError("cannot write to standard output");
    return status;
  } catch (const UsageError& error) {
    std::fprintf(stderr, "zarvo-pack: %s\n%s", error.what(), UsageText);
    return 2;
  } catch (const std::exception& error) {
    // Flushed first so output already produced appears before the error message when both go to
    // the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "zarvo-pack: %s\n", error.what());
    return 1;
  }
}

}  // namespace

#ifdef _WIN32
int wmain(int argc, wchar_t** argv) {
  // Binary mode keeps cat from turning line feeds into CR LF pairs.
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> args;
  // Wide arguments are converted to UTF-8, so the rest of the tool handles text in one encoding.
  for (int i = 0; i < argc; ++i) args.push_back(zarvo::platform::ToUtf8(argv[i]));
  return Run(args);
}
#else
// Arguments are taken as bytes and treated as UTF-8 by the rest of the tool.
int main(int argc, char** argv) { return Run(std::vector<std::string>(argv, argv + argc)); }
#endif
