#pragma once

// Processes a test starts, and ending processes it did not start.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "classlib/unique_handle.h"

namespace testbed {

// A process started by a test; ended when it goes out of scope, if it still runs.
class ChildProcess {
 public:
  // `show_command`, when given, is passed in the start-up information, as a shortcut or
  // `start /min` passes it. `standard_error`, when given, is an inheritable handle that
  // the process takes as its standard error stream.
  explicit ChildProcess(const std::string& command_line,
                        std::optional<WORD> show_command = std::nullopt,
                        HANDLE standard_error = nullptr);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Ends the process now if it still runs.
  void End();
  // The exit status, or nothing if the process still runs after the timeout.
  std::optional<DWORD> Wait(std::chrono::milliseconds timeout);
  [[nodiscard]] HANDLE Handle() const { return process_.get(); }
  [[nodiscard]] DWORD Id() const { return ::GetProcessId(process_.get()); }

 private:
  classlib::UniqueHandle process_;
};

// Ends every process whose executable has this file name, and waits (bounded) for each
// to be gone.
void EndProcessesNamed(const char* file_name);

}  // namespace testbed
