#include "classlib/system_error.h"

namespace classlib {

std::string DescribeSystemError(std::string_view call, DWORD code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string system_text = length > 0 ? std::string(text, length) : "unknown error";
  ::LocalFree(text);
  while (!system_text.empty() && (system_text.back() == '\n' || system_text.back() == '\r')) {
    system_text.pop_back();
  }
  std::string message(call);
  message += ": ";
  message += system_text;
  message += " (error ";
  message += std::to_string(code);
  message += ')';
  return message;
}

void RaiseLastError(std::string_view call) {
  const DWORD code = ::GetLastError();
  throw Exception(DescribeSystemError(call, code));
}

}  // namespace classlib
