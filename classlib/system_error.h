#pragma once

#include <windows.h>

#include <string_view>

#include "classlib/exception.h"
#include "classlib/message.h"

namespace classlib {

namespace detail {

// Throws an Exception describing `code` for `call`.
[[noreturn]] void RaiseSystemError(std::string_view call, DWORD code);

}  // namespace detail

// Throws an Exception naming the call (its parts joined as Cat joins them), the system's
// own text for GetLastError() and the code: "CreateWindowExA(TForm1): Invalid window
// handle. (error 1400)". The code is read before the message is built, so that nothing the
// building does can change it: pass the parts, not a string made of them.
template <typename... Parts>
[[noreturn]] void RaiseLastError(const Parts&... call) {
  const DWORD code = ::GetLastError();
  detail::RaiseSystemError(Cat(call...), code);
}

}  // namespace classlib
