#include "classlib/exception_report.h"

#include "classlib/dialogs.h"

namespace classlib {

namespace {

// Set on the main thread before the program's entry runs; read on that thread only, where
// windows handle their messages.
ExceptionReporter installed_reporter = nullptr;

}  // namespace

void SetExceptionReporter(ExceptionReporter reporter) noexcept { installed_reporter = reporter; }

void ReportCurrentException() noexcept {
  if (installed_reporter != nullptr) {
    installed_reporter();
    return;
  }
  ShowErrorBox("An exception was raised while a window message was handled.");
}

}  // namespace classlib
