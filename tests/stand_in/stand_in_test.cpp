// The stand-in target itself, started through the shell as Keeper starts it: in each mode
// it records its start completely, shows its window or not as asked, and ends with
// status 0. A stand-in that crashes fails here, whatever else would notice.
#include <windows.h>

#include <shellapi.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "classlib/unique_handle.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/target_window.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace {

using namespace std::chrono_literals;

// Starts D:\Hi\Zantrel1.exe with the argument "exe" in D:\Hi\, shown, as Keeper does, and
// keeps the process's handle.
classlib::UniqueHandle StartStandIn() {
  SHELLEXECUTEINFOA info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = "open";
  info.lpFile = "D:\\Hi\\Zantrel1.exe";
  info.lpParameters = "exe";
  info.lpDirectory = testbed::kHiDirectory;
  info.nShow = SW_SHOW;
  if (!::ShellExecuteExA(&info) || info.hProcess == nullptr) {
    ADD_FAILURE() << "the shell did not start the stand-in: error " << ::GetLastError();
  }
  return classlib::UniqueHandle(info.hProcess);
}

std::optional<DWORD> ExitStatus(HANDLE process) {
  if (::WaitForSingleObject(process, static_cast<DWORD>(testbed::kPatience.count())) !=
      WAIT_OBJECT_0) {
    return std::nullopt;
  }
  DWORD status = 0;
  ::GetExitCodeProcess(process, &status);
  return status;
}

// The target's window that the process shows, once it is visible; null when the process
// ends first. A window made visible at its creation exists, titled and hidden, while it is
// being created.
HWND WaitForShownWindowOf(HANDLE process) {
  HWND found = nullptr;
  testbed::WaitUntil([&] {
    found = ::FindWindowA(nullptr, testbed::kTargetTitle);
    if (found != nullptr && testbed::ProcessOf(found) == ::GetProcessId(process) &&
        ::IsWindowVisible(found)) {
      return true;
    }
    found = nullptr;
    return ::WaitForSingleObject(process, 0) == WAIT_OBJECT_0;
  });
  return found;
}

using StandInTest = testbed::TargetTestBase;

TEST_F(StandInTest, RecordsItsStartShowsItsWindowAsAskedAndEndsWithStatusZero) {
  struct Case {
    const char* name;
    bool mode_file;  // false: no mode file at all
    bool window;
    std::chrono::milliseconds delay;
  };
  const std::string mode_path = std::string(testbed::kHiDirectory) + "mode.txt";
  for (const Case& c :
       {Case{"no mode file", false, false, 0ms}, Case{"none", true, false, 0ms},
        Case{"window", true, true, 0ms}, Case{"window after a delay", true, true, 1500ms}}) {
    SCOPED_TRACE(c.name);
    testbed::ClearLaunches();
    ::DeleteFileA(mode_path.c_str());
    if (c.mode_file) {
      testbed::SetStandInMode(
          c.window ? testbed::StandInMode::kWindow : testbed::StandInMode::kNoWindow, c.delay);
    }

    const classlib::UniqueHandle process = StartStandIn();
    ASSERT_TRUE(process);
    const DWORD process_id = ::GetProcessId(process.get());
    const std::int64_t created_ms = testbed::CreatedMs(process.get());

    if (c.window) {
      const HWND window = WaitForShownWindowOf(process.get());
      const std::int64_t shown_ms = testbed::NowMs();
      ASSERT_NE(window, nullptr) << "no window titled " << testbed::kTargetTitle
                                 << " shown; exit status " << ExitStatus(process.get()).value_or(0);
      // The system clock moves in steps of up to 16 ms.
      EXPECT_GE(shown_ms - created_ms, c.delay.count() - 16) << "shown before its delay";
      ::PostMessageA(window, WM_CLOSE, 0, 0);
    }
    EXPECT_EQ(ExitStatus(process.get()), std::optional<DWORD>(0));
    EXPECT_EQ(::FindWindowA(nullptr, testbed::kTargetTitle), nullptr) << "a window stayed";

    const auto launches = testbed::ReadLaunches();
    ASSERT_EQ(launches.size(), 1u) << "records of the start";
    const testbed::Launch& launch = launches[0];
    EXPECT_EQ(launch.process_id, process_id);
    EXPECT_EQ(launch.created_ms, created_ms);
    EXPECT_GE(launch.time_ms, created_ms);
    EXPECT_EQ(launch.show_mode, SW_SHOW);
    EXPECT_EQ(launch.arguments, "exe");
    EXPECT_EQ(launch.directory, "D:\\Hi");
  }
}

}  // namespace
