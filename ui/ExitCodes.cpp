// Exit codes from an install run's result.
#include "ui/ExitCodes.h"

#include <algorithm>

#include "ui/Texts.h"

namespace zarvo::ui {

using install::TFailureReason;
using TKind = install::TInstallFailure::TKind;

TExitCode ExitCodeFor(const install::TInstallResult& result) {
  const auto any = [&](auto test) { return std::ranges::any_of(result.Failures, test); };
  const auto reason = [&](std::initializer_list<TFailureReason> reasons) {
    return any([&](const install::TInstallFailure& f) { return std::ranges::find(reasons, f.Reason) != reasons.end(); });
  };
  if (!result.Installed) {
    // The most specific cause first: a new setup, room on the disk, a program to close.
    if (reason({TFailureReason::MissingEntry, TFailureReason::DamagedEntry})) return TExitCode::PayloadDamaged;
    if (reason({TFailureReason::NoDiskSpace, TFailureReason::DiskFull})) return TExitCode::NoDiskSpace;
    if (reason({TFailureReason::InUse})) return TExitCode::FileInUse;
    return TExitCode::RolledBack;
  }
  // Obsolete files left behind matter more than a missing link.
  if (any([](const install::TInstallFailure& f) { return f.Kind == TKind::Deletion; }))
    return TExitCode::DeletionRefused;
  if (any([](const install::TInstallFailure& f) { return f.Kind == TKind::Link; })) return TExitCode::LinkNotMade;
  // A run that landed lists nothing else; should it ever, something was still not done.
  return result.Failures.empty() ? TExitCode::Done : TExitCode::Unexpected;
}

std::wstring_view ExitCodeMeaning(TExitCode code) {
  const std::size_t index = static_cast<std::size_t>(code);
  return index < LogTexts().ExitCodes.size() ? LogTexts().ExitCodes[index] : std::wstring_view();
}

}  // namespace zarvo::ui
