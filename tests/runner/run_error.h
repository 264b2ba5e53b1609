#pragma once

// What stops a run before or around its suite, said in one line.

#include <windows.h>

#include <stdexcept>
#include <string>

namespace runner {

class RunError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "error N: the system's message", for the last error of a failed call.
std::string SystemError(DWORD error = ::GetLastError());

}  // namespace runner
