#include "tests/runner/run_error.h"

#include <string_view>

namespace runner {

std::string SystemError(DWORD error) {
  char text[512] = {};
  const DWORD length = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, text, sizeof text, nullptr);
  std::string_view message(text, length);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' ||
                              message.back() == ' ' || message.back() == '.')) {
    message.remove_suffix(1);
  }
  std::string said = "error " + std::to_string(error);
  if (!message.empty()) said += ": " + std::string(message);
  return said;
}

}  // namespace runner
