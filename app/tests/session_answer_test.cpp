// Keeper's answer to the system's query whether the session may end, while a start of the
// target is held inside the shell's load or inside the shell (session_host). Nothing is
// started after the answer: a watchdog's start inside the load starts nothing, one inside
// the shell is waited for, for a bounded time. Button1's start, on the thread that
// answers, is not waited for. Each test prints how long the answer took.
#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "app/tests/session_host.h"
#include "classlib/unique_handle.h"
#include "supervision/session.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/input.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/watchdog_cycle.h"
#include "tests/testbed/window_lookup.h"

namespace {

using namespace std::chrono_literals;
using supervision::SessionHold;

// How long the system waits for a program's answer before it counts it as not responding.
constexpr std::int64_t kSystemPatienceMs = 5000;
// A wait of the tick count may end up to a tick (16 ms) early; a little more for the clocks.
constexpr std::int64_t kTickMs = 50;

// Keeper as session_host runs it, with the start of the target held in `mode` until the
// test releases it.
class SessionHost {
 public:
  explicit SessionHost(const char* mode)
      : events_("keeper-session-host-" + std::to_string(::GetCurrentProcessId())),
        inside_(::CreateEventA(nullptr, TRUE, FALSE, hosts::InsideEvent(events_).c_str())),
        release_(::CreateEventA(nullptr, TRUE, FALSE, hosts::ReleaseEvent(events_).c_str())),
        process_("\"" + testbed::ProgramDirectory() + "session_host.exe\" " + mode + " " +
                 events_) {
    if (!inside_ || !release_) throw std::runtime_error("no events for the host");
    testbed::WaitUntil([&] { return (form_ = FormOf(process_.Id())) != nullptr; },
                       2 * testbed::kPatience);
    if (form_ == nullptr) throw std::runtime_error("session_host showed no form");
  }
  SessionHost(const SessionHost&) = delete;
  SessionHost& operator=(const SessionHost&) = delete;
  ~SessionHost() {
    process_.End();
    testbed::EndRunningTargets();
  }

  [[nodiscard]] HWND Button(const std::string& caption) const {
    for (const HWND button : testbed::ChildrenOfClass(form_, "Button")) {
      if (testbed::WindowText(button) == caption) return button;
    }
    throw std::runtime_error("the form has no button " + caption);
  }
  [[nodiscard]] DWORD ProcessId() const { return process_.Id(); }

  // Presses Button2; true once the watchdog's start is held.
  [[nodiscard]] bool HoldAWatchdog() const {
    testbed::Click(Button("Button2"));
    return WaitUntilInside();
  }
  // True once a start is held.
  [[nodiscard]] bool WaitUntilInside() const {
    return ::WaitForSingleObject(inside_.get(), static_cast<DWORD>(testbed::kPatience.count())) ==
           WAIT_OBJECT_0;
  }
  void Release() const { ::SetEvent(release_.get()); }

  // The form's answer to `message`, sent as the system sends it, and when it came.
  struct Answer {
    std::optional<LRESULT> result;  // nothing when none came in time
    std::int64_t sent_ms;
    std::int64_t answered_ms;
    [[nodiscard]] std::int64_t TookMs() const { return answered_ms - sent_ms; }
  };
  [[nodiscard]] Answer Send(UINT message, WPARAM wparam) const {
    Answer answer{std::nullopt, testbed::NowMs(), 0};
    DWORD_PTR result = 0;
    const auto timeout = static_cast<UINT>(testbed::kPatience.count());
    if (::SendMessageTimeoutA(form_, message, wparam, static_cast<LPARAM>(ENDSESSION_LOGOFF),
                              SMTO_ABORTIFHUNG, timeout, &result) != 0) {
      answer.result = static_cast<LRESULT>(result);
    }
    answer.answered_ms = testbed::NowMs();
    return answer;
  }

 private:
  static HWND FormOf(DWORD process_id) {
    for (const HWND window : testbed::VisibleWindowsOf(process_id)) {
      if (!testbed::IsBox(window)) return window;
    }
    return nullptr;
  }

  std::string events_;
  classlib::UniqueHandle inside_;
  classlib::UniqueHandle release_;
  testbed::ChildProcess process_;
  HWND form_ = nullptr;
};

void Report(const char* what, const SessionHost::Answer& answer) {
  std::printf("[ FIGURE   ] the answer %s took %lld ms\n", what,
              static_cast<long long>(answer.TookMs()));
}

// Asks whether the session may end: Keeper must say yes.
SessionHost::Answer Query(const SessionHost& host, const char* what) {
  SessionHost::Answer answer = host.Send(WM_QUERYENDSESSION, 0);
  EXPECT_EQ(answer.result, std::optional<LRESULT>(TRUE));
  Report(what, answer);
  return answer;
}

// After the end was cancelled, the watchdog starts the target again.
void CancelAndExpectStarts(const SessionHost& host) {
  testbed::ClearLaunches();
  EXPECT_EQ(host.Send(WM_ENDSESSION, FALSE).result, std::optional<LRESULT>(0));
  EXPECT_FALSE(testbed::WaitForLaunches(1).empty()) << "no start after the end was cancelled";
}

using SessionAnswerTest = testbed::TargetTestBase;

// A watchdog whose first start is inside the load of the shell's library when the query
// comes: nothing is inside the shell, so the answer comes at once; once loaded, the
// watchdog starts nothing.
TEST_F(SessionAnswerTest, AStartInsideTheShellsLoadStartsNothingOnceAnswered) {
  const SessionHost host(hosts::kSlowLoad);
  ASSERT_TRUE(host.HoldAWatchdog()) << "the watchdog did not load the shell";
  const SessionHost::Answer answer = Query(host, "with no start inside the shell");
  host.Release();
  testbed::WatchForUnwantedStarts(testbed::kQuietWatch);
  const auto launches = testbed::ReadLaunches();
  EXPECT_TRUE(launches.empty()) << launches.size() << " start(s) after the answer, the first "
                                << launches.front().created_ms - answer.answered_ms
                                << " ms after it";
  CancelAndExpectStarts(host);
}

// A watchdog inside the shell when the query comes: the answer waits until the shell has
// returned, so the target's process was created before it.
TEST_F(SessionAnswerTest, AStartInsideTheShellEndsBeforeTheAnswer) {
  const SessionHost host(hosts::kHeldShell);
  ASSERT_TRUE(host.HoldAWatchdog()) << "the watchdog did not call the shell";
  std::optional<SessionHost::Answer> answer;
  std::thread system([&] { answer = host.Send(WM_QUERYENDSESSION, 0); });
  // The shell returns a while after the query came in.
  std::this_thread::sleep_for(300ms);
  host.Release();
  system.join();
  EXPECT_EQ(answer->result, std::optional<LRESULT>(TRUE));
  Report("with a start inside a shell that returned 300 ms after the query", *answer);
  const auto launches = testbed::WaitForLaunches(1);
  ASSERT_EQ(launches.size(), 1u) << "the held start did not start the target";
  EXPECT_LE(launches.front().created_ms, answer->answered_ms)
      << "the target was created " << launches.front().created_ms - answer->answered_ms
      << " ms after the answer";
  CancelAndExpectStarts(host);
}

// A shell that never returns delays the answer by the bound, well within the system's
// patience, and the answer is still yes.
TEST_F(SessionAnswerTest, AShellThatNeverReturnsDelaysTheAnswerByTheBoundAtMost) {
  const SessionHost host(hosts::kHeldShell);
  ASSERT_TRUE(host.HoldAWatchdog()) << "the watchdog did not call the shell";
  const SessionHost::Answer answer = Query(host, "with a start inside a shell that never returns");
  EXPECT_GE(answer.TookMs(), SessionHold::kStartsWait.count() - kTickMs)
      << "the answer did not wait for the start inside the shell";
  EXPECT_LT(answer.TookMs(), kSystemPatienceMs);
}

// Button1's start runs on the thread that answers. When the shell lets the query in while
// that start is inside it, the answer cannot wait for it: it comes at once, and the target
// is created after it, once the shell goes on.
TEST_F(SessionAnswerTest, Button1sStartInsideTheShellIsNotWaitedFor) {
  const SessionHost host(hosts::kHeldShell);
  testbed::Click(host.Button("Button1"));
  const auto box = testbed::WaitForBox(host.ProcessId());
  ASSERT_TRUE(box.has_value()) << "no box";
  testbed::Click(box->button_windows.front());
  ASSERT_TRUE(host.WaitUntilInside()) << "Button1 did not call the shell";
  const SessionHost::Answer answer = Query(host, "with Button1's start inside the shell");
  EXPECT_LT(answer.TookMs(), SessionHold::kStartsWait.count())
      << "the answer waited for the start below it";
  host.Release();
  const auto launches = testbed::WaitForLaunches(1);
  ASSERT_EQ(launches.size(), 1u) << "Button1's start did not go on";
  EXPECT_GE(launches.front().created_ms, answer.answered_ms - kTickMs);
}

}  // namespace
