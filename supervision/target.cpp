#include "supervision/target.h"

#include <shellapi.h>

namespace supervision {

bool ProbeTarget() noexcept {
  return ::FindWindowA(kTarget.window_class, kTarget.window_title) != nullptr;
}

void LaunchTarget() noexcept {
  ::ShellExecuteA(kTarget.owner_window, kTarget.verb, kTarget.file, kTarget.parameters,
                  kTarget.directory, kTarget.show_mode);
}

}  // namespace supervision
