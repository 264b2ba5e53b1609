#pragma once

// Keeper.exe as the user meets it: a started process with its main form, the message
// boxes it shows, and copies of the executable with other names or other resources.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/testbed/boxes.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/window_lookup.h"

namespace e2e {

using namespace std::chrono_literals;

// The Keeper.exe under test, as a Windows path; set once by main().
const std::string& KeeperPath();
void SetKeeperPath(const std::string& path);
// A path as the Linux side names it ("/work/x") becomes the one Wine maps it to
// ("Z:\work\x"); Windows paths pass unchanged.
std::string WindowsPath(const std::string& path);

// Starts a Keeper executable (with a show command in its start-up information, if
// given), waits (bounded) for its main form and ends the process at
// the end of its scope if it still runs, with any target it was just starting. Throws
// when no form shows.
class KeeperProcess {
 public:
  explicit KeeperProcess(const std::string& path = KeeperPath(),
                         std::optional<WORD> show_command = std::nullopt);
  KeeperProcess(const KeeperProcess&) = delete;
  KeeperProcess& operator=(const KeeperProcess&) = delete;
  ~KeeperProcess();

  [[nodiscard]] DWORD ProcessId() const { return ::GetProcessId(process_.Handle()); }
  [[nodiscard]] HANDLE ProcessHandle() const { return process_.Handle(); }
  [[nodiscard]] DWORD ThreadId() const { return ::GetWindowThreadProcessId(form_, nullptr); }
  [[nodiscard]] HWND Form() const { return form_; }
  // The form's push button captioned `caption`; throws when there is none.
  [[nodiscard]] HWND Button(const std::string& caption) const;
  [[nodiscard]] HWND Focus() const { return testbed::FocusOf(ThreadId()); }
  [[nodiscard]] std::optional<testbed::Box> WaitForBox(
      std::chrono::milliseconds timeout = testbed::kPatience) const {
    return testbed::WaitForBox(ProcessId(), timeout);
  }
  // Brings the form to the front with a click on an empty spot of it, as a user would
  // before typing; true when the form is then the foreground window.
  [[nodiscard]] bool Activate() const;
  std::optional<DWORD> Wait(std::chrono::milliseconds timeout) { return process_.Wait(timeout); }

 private:
  testbed::ChildProcess process_;
  HWND form_ = nullptr;
};

// A copy of an executable under another path (the title follows the file name), deleted
// at the end of its scope.
class ExeCopy {
 public:
  ExeCopy(const std::string& source, std::string path);
  ExeCopy(const ExeCopy&) = delete;
  ExeCopy& operator=(const ExeCopy&) = delete;
  ~ExeCopy();

  [[nodiscard]] const std::string& Path() const { return path_; }
  // Puts `bytes` in place of the raw-data resource `name`, in every language it has.
  void ReplaceRcData(const char* name, std::span<const std::uint8_t> bytes) const;

 private:
  std::string path_;
};

}  // namespace e2e
