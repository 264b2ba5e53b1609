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

#include "tests/e2e/desktop.h"
#include "tests/testbed/testbed.h"

namespace e2e {

// The Keeper.exe under test, as a Windows path; set once by main().
const std::string& KeeperPath();
void SetKeeperPath(const std::string& path);
// A path as the Linux side names it ("/work/x") becomes the one Wine maps it to
// ("Z:\work\x"); Windows paths pass unchanged.
std::string WindowsPath(const std::string& path);

// A message box as it stands on the screen.
struct Box {
  HWND window = nullptr;
  std::string caption;
  std::string text;           // the visible text statics, joined by newlines
  std::vector<HWND> buttons;  // the visible buttons
  std::vector<std::string> button_captions;
  std::optional<RECT> icon;   // where a visible icon shows, if any
  double icon_red_share = 0;  // the error icon is a red disc
  RECT rect{};
};

// True for a dialog box (class "#32770"), which is what message boxes are.
bool IsBox(HWND window);
Box ReadBox(HWND window);
// The visible message boxes (dialog class "#32770") of a process.
std::vector<HWND> BoxesOf(DWORD process_id);
std::optional<Box> WaitForBox(DWORD process_id, std::chrono::milliseconds timeout);

// Starts a Keeper executable, waits (bounded) for its main form and ends the process at
// the end of its scope if it still runs, with any target it was just starting. Throws
// when no form shows.
class KeeperProcess {
 public:
  explicit KeeperProcess(const std::string& path = KeeperPath());
  KeeperProcess(const KeeperProcess&) = delete;
  KeeperProcess& operator=(const KeeperProcess&) = delete;
  ~KeeperProcess();

  [[nodiscard]] DWORD ProcessId() const { return ::GetProcessId(process_.Handle()); }
  [[nodiscard]] DWORD ThreadId() const { return ::GetWindowThreadProcessId(form_, nullptr); }
  [[nodiscard]] HWND Form() const { return form_; }
  // The form's push button captioned `caption`; throws when there is none.
  [[nodiscard]] HWND Button(const std::string& caption) const;
  [[nodiscard]] HWND Focus() const { return FocusOf(ThreadId()); }
  [[nodiscard]] std::optional<Box> WaitForBox(std::chrono::milliseconds timeout) const {
    return e2e::WaitForBox(ProcessId(), timeout);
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

// The raw-data resource `name` of an executable, as stored.
std::vector<std::uint8_t> ReadRcData(const std::string& exe_path, const char* name);

}  // namespace e2e
