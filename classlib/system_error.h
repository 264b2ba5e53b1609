#pragma once

#include <windows.h>

#include <string>
#include <string_view>

#include "classlib/exception.h"

namespace classlib {

// "CreateWindowExA(TForm1): Invalid window handle. (error 1400)": the call, what it was
// given and the system's own text for the error code.
[[nodiscard]] std::string DescribeSystemError(std::string_view call, DWORD code);

// Throws an Exception describing GetLastError() for `call`; read the code first thing.
[[noreturn]] void RaiseLastError(std::string_view call);

}  // namespace classlib
