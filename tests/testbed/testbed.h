#pragma once

// What Windows tests share: the stand-in target on drive D:, its launch records, a
// stand-in window of the target, and child processes that are always ended.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "classlib/unique_handle.h"
#include "tests/testbed/program_info.h"

namespace testbed {

inline constexpr char kHiDirectory[] = "D:\\Hi\\";
inline constexpr char kTargetTitle[] = "D:\\Hi\\Zantrel1.exe";

enum class StandInMode { kNoWindow, kWindow };

// What the stand-in does on its next starts; kWindow with a delay shows the window late.
void SetStandInMode(StandInMode mode, std::chrono::milliseconds window_delay = {});
// Takes D:\Hi\Zantrel1.exe away, so that a start of the target fails.
void RemoveStandIn();
// Forgets the launches recorded so far.
void ClearLaunches();
// Ends every process of the stand-in that runs now, also one started so recently that it
// has not yet recorded its start (which it then never does).
void EndRunningTargets();

struct Launch {
  std::int64_t time_ms = 0;  // same clock as NowMs, across processes
  DWORD process_id = 0;
  std::string arguments;
  std::string directory;
};

std::vector<Launch> ReadLaunches();
// Waits until at least `count` launches are recorded or the timeout passes.
std::vector<Launch> WaitForLaunches(std::size_t count, std::chrono::milliseconds timeout);

// Top-level windows that are visible now, across all processes.
std::vector<HWND> VisibleTopLevelWindows();

// A visible top-level window titled like the target's, owned by a thread of its own that
// pumps its messages. Destroyed by Close() or at the end of its scope.
class TargetWindow {
 public:
  TargetWindow();
  TargetWindow(const TargetWindow&) = delete;
  TargetWindow& operator=(const TargetWindow&) = delete;
  ~TargetWindow();

  void Close();

 private:
  std::thread thread_;
  DWORD thread_id_ = 0;
};

// A process started by a test; ended when it goes out of scope, if it still runs.
class ChildProcess {
 public:
  explicit ChildProcess(const std::string& command_line);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  ~ChildProcess();

  // Ends the process now if it still runs.
  void End();
  // The exit status, or nothing if the process still runs after the timeout.
  std::optional<DWORD> Wait(std::chrono::milliseconds timeout);
  [[nodiscard]] HANDLE Handle() const { return process_.get(); }

 private:
  classlib::UniqueHandle process_;
};

// A test that works with the stand-in target: starts from no recorded launches, a
// stand-in that shows no window, and ends every stand-in it started.
class TargetTestBase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testbed
