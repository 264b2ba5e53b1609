#pragma once

// One suite run in a job object of its own: every process it starts, through the shell
// too, joins the job, and whatever is left running when the suite has ended, or when its
// time is up, is ended with the job. The job ends them also when the runner itself is
// ended, since the last handle to it then closes.

#include <windows.h>

#include <chrono>
#include <optional>
#include <string>

#include "classlib/unique_handle.h"

namespace runner {

class SuiteJob {
 public:
  // Starts the command line in the job; raises RunError where it cannot.
  explicit SuiteJob(const std::string& command_line);
  SuiteJob(const SuiteJob&) = delete;
  SuiteJob& operator=(const SuiteJob&) = delete;
  ~SuiteJob();

  // The suite's exit status, or nothing when it still runs after the timeout.
  std::optional<DWORD> Wait(std::chrono::seconds timeout);
  // Ends every process left in the job, naming on stderr each that still ran, and waits
  // (bounded) until they are gone.
  void EndLeftovers() noexcept;

 private:
  classlib::UniqueHandle job_;
  classlib::UniqueHandle suite_;
};

}  // namespace runner
