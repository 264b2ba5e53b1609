#pragma once

namespace classlib {

// How an exception caught where the system called in (a window procedure) is reported.
// The application installs its handler when it is made, before any window exists; it is
// called inside the catch block, so it may rethrow to see what was caught.
using ExceptionReporter = void (*)() noexcept;
void SetExceptionReporter(ExceptionReporter reporter) noexcept;

// Reports the exception being handled through the installed reporter, or, where none is
// installed, in a box with the error icon. Call it only inside a catch block.
void ReportCurrentException() noexcept;

}  // namespace classlib
