// Reading the setup's command line.
#include "ui/CommandLine.h"

#include <algorithm>
#include <array>
#include <span>

#include "install/InstallFolder.h"
#include "ui/Texts.h"

namespace zarvo::ui {
namespace {

constexpr std::array<std::wstring_view, 5> Options = {SilentSwitch, LogSwitch, NoDesktopSwitch, NoStartMenuSwitch,
                                                      ForcedSwitch};

// ASCII only: every switch is, and a folder's own letters must never make one.
bool SameSwitch(std::wstring_view argument, std::wstring_view name) {
  return std::ranges::equal(argument, name, [](wchar_t a, wchar_t b) {
    if (a >= L'A' && a <= L'Z') a = static_cast<wchar_t>(a - L'A' + L'a');
    return a == b;
  });
}

bool IsOption(std::wstring_view argument) {
  return std::ranges::any_of(Options, [&](std::wstring_view name) { return SameSwitch(argument, name); });
}

// The options after the folder, into `line`; the first fault's words, or empty.
std::wstring ReadOptions(std::span<const std::wstring> options, TCommandLine& line) {
  for (std::size_t i = 0; i < options.size(); ++i) {
    const std::wstring& option = options[i];
    if (SameSwitch(option, SilentSwitch)) {
      line.Silent = true;
    } else if (SameSwitch(option, NoDesktopSwitch)) {
      line.Desktop = false;
    } else if (SameSwitch(option, NoStartMenuSwitch)) {
      line.StartMenu = false;
    } else if (SameSwitch(option, ForcedSwitch)) {
      line.Forced = true;
    } else if (SameSwitch(option, LogSwitch)) {
      if (line.LogFile) return std::wstring(LogTexts().LogTwice);
      if (i + 1 == options.size() || options[i + 1].empty() || IsOption(options[i + 1]))
        return std::wstring(LogTexts().LogWithoutFile);
      line.LogFile = options[++i];
    } else {
      return Fill(LogTexts().UnknownOption, {option});
    }
  }
  return {};
}

}  // namespace

TCommandLine ReadCommandLine(const std::vector<std::wstring>& arguments) {
  TCommandLine line;
  line.Silent = std::ranges::any_of(arguments, [](const std::wstring& a) { return SameSwitch(a, SilentSwitch); });
  line.UpdateMode = !arguments.empty() && SameSwitch(arguments[0], UpdateSwitch);
  if (!line.UpdateMode) {
    // Without "/update" every argument is ignored, unless one is an option: whoever wrote it meant
    // an unattended or logged run, and a window would wait for a person who is not there.
    if (std::ranges::any_of(arguments, [](const std::wstring& a) { return IsOption(a); }))
      line.Error = LogTexts().OptionsWithoutUpdate;
    return line;
  }
  if (arguments.size() < 2) return line;
  if (IsOption(arguments[1])) {
    line.Error = LogTexts().OptionsBeforeFolder;
    return line;
  }
  line.Folder = arguments[1];
  const std::span<const std::wstring> rest(arguments.begin() + 2, arguments.end());
  // A command line without options keeps ignoring what follows the folder.
  if (!std::ranges::any_of(rest, [](const std::wstring& a) { return IsOption(a); })) return line;
  line.Error = ReadOptions(rest, line);
  if (line.Error.empty() && line.Silent && !install::IsFullPath(line.Folder))
    line.Error = Fill(LogTexts().NotAFullPath, {line.Folder});
  return line;
}

std::wstring ArgumentsText(const std::vector<std::wstring>& arguments) {
  std::wstring text;
  for (const std::wstring& argument : arguments) {
    if (!text.empty()) text += L' ';
    const bool quoted = argument.empty() || argument.find_first_of(L" \t") != std::wstring::npos;
    text += quoted ? L"\"" + argument + L"\"" : argument;
  }
  return text;
}

}  // namespace zarvo::ui
