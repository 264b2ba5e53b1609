/*
 * Turns a Windows error code into an Exception whose message joins the failed call, the system's
 * text and the number.
 */
#include "classlib/system_error.h"

#include <string>

namespace classlib::detail {

namespace {

// The system's own text for `code`, without its line end.
std::string SystemText(DWORD code) {
  char* text = nullptr;
  // With the allocating flag, the call stores its own buffer's address through `text`, hence the
  // cast; on failure `text` stays null, which LocalFree accepts.
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string system_text = length > 0 ? std::string(text, length) : "unknown error";
  ::LocalFree(text);
  while (!system_text.empty() && (system_text.back() == '\n' || system_text.back() == '\r')) {
    system_text.pop_back();
  }
  return system_text;
}

}  // namespace

void RaiseSystemError(std::string_view call, DWORD code) {
  throw Exception(Cat(call, ": ", SystemText(code), " (error ", code, ")"));
}

}  // namespace classlib::detail
