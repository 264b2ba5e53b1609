// The end of the Windows session: the system asks Keeper's window whether the session may
// end (WM_QUERYENDSESSION), closes the programs, then says whether it ends
// (WM_ENDSESSION). Keeper lets it end, starts nothing once it has answered, ends itself when
// the session ends and goes on as before when the end is cancelled. The messages are sent
// as the system sends them, with a time-out, from outside.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "tests/e2e/keeper_process.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/input.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/watchdog_cycle.h"

namespace e2e {
namespace {

// A log-off says so in lParam; a restart or shutdown says nothing there.
constexpr auto kLogOff = static_cast<LPARAM>(ENDSESSION_LOGOFF);
constexpr LPARAM kShutDown = 0;

// Keeper's answer to a message sent as the system sends it; nothing when none came in
// time, or when Keeper ended while handling it.
std::optional<LRESULT> SendAsTheSystem(const KeeperProcess& keeper, UINT message, WPARAM wparam,
                                       LPARAM lparam) {
  DWORD_PTR answer = 0;
  const auto timeout = static_cast<UINT>(testbed::kPatience.count());
  if (::SendMessageTimeoutA(keeper.Form(), message, wparam, lparam, SMTO_ABORTIFHUNG, timeout,
                            &answer) == 0) {
    return std::nullopt;
  }
  return static_cast<LRESULT>(answer);
}

// The session may end: Keeper must say yes, and ask the user nothing.
void Query(const KeeperProcess& keeper, LPARAM lparam) {
  EXPECT_EQ(SendAsTheSystem(keeper, WM_QUERYENDSESSION, 0, lparam), std::optional<LRESULT>(TRUE));
  EXPECT_TRUE(testbed::BoxesOf(keeper.ProcessId()).empty()) << "Keeper asked the user";
}

// The session ends: Keeper must end by itself, with status 0.
void EndAndExpectKeeperGone(KeeperProcess& keeper, LPARAM lparam) {
  static_cast<void>(SendAsTheSystem(keeper, WM_ENDSESSION, TRUE, lparam));
  const auto status = keeper.Wait(testbed::kPatience);
  ASSERT_TRUE(status.has_value()) << "Keeper still runs after the session ended";
  EXPECT_EQ(*status, 0u);
}

// Watches first, so that a start made just before Keeper ended is seen too.
void ExpectNoStartFor(const char* what) {
  const std::int64_t from = testbed::NowMs();
  testbed::WatchForUnwantedStarts(testbed::kQuietWatch);
  const auto launches = testbed::ReadLaunches();
  EXPECT_TRUE(launches.empty()) << launches.size() << " start(s) " << what << ", the first "
                                << launches.front().created_ms - from << " ms in";
}

using SessionEndTest = testbed::TargetTestBase;

// How a session's end goes: for a log-off or a restart or shutdown, and whether it goes
// through or another program cancels it.
struct SessionEnd {
  const char* name;
  LPARAM lparam;
  bool ends;
};
constexpr SessionEnd kSessionEnds[] = {
    {"log-off, ends", kLogOff, true},
    {"shutdown, ends", kShutDown, true},
    {"log-off, cancelled", kLogOff, false},
    {"shutdown, cancelled", kShutDown, false},
};

TEST_F(SessionEndTest, WatchdogsStartNothingFromTheQueryOnAndKeeperEndsOrGoesOnAsTheSystemSays) {
  for (const SessionEnd& c : kSessionEnds) {
    SCOPED_TRACE(c.name);
    testbed::SetStandInMode(testbed::StandInMode::kWindow);
    KeeperProcess keeper;
    testbed::Click(keeper.Button("Button2"));
    ASSERT_TRUE(testbed::WaitForTargetWindow()) << "the watchdog did not start the target";
    // A start the watchdog asked for before the window showed has shown too.
    testbed::WatchForUnwantedStarts(testbed::kQuietWatch);

    Query(keeper, c.lparam);
    // A watchdog started while the session may end holds like the one before.
    testbed::Click(keeper.Button("Button2"));
    // The system closes the programs, the target among them.
    testbed::SetStandInMode(testbed::StandInMode::kNoWindow);
    testbed::EndRunningTargets();
    testbed::ClearLaunches();
    ExpectNoStartFor("after the query, the target ended");

    if (c.ends) {
      EndAndExpectKeeperGone(keeper, c.lparam);
      ExpectNoStartFor("as the session ended");
    } else {
      const std::int64_t cancelled = testbed::NowMs();
      EXPECT_EQ(SendAsTheSystem(keeper, WM_ENDSESSION, FALSE, c.lparam), std::optional<LRESULT>(0));
      // Both watchdogs go on, one launch a cycle each while the window stays missing.
      EXPECT_TRUE(testbed::WatchdogsLaunchOnceACycle(2, cancelled, cancelled));
    }
    testbed::EndRunningTargets();
    testbed::ClearLaunches();
  }
}

// Button1 while the session may end still checks and says so, but starts nothing once
// its box is closed; and a box left open does not keep Keeper from ending with the session.
TEST_F(SessionEndTest, Button1StartsNothingWhileTheSessionMayEnd) {
  KeeperProcess keeper;
  Query(keeper, kLogOff);

  testbed::Click(keeper.Button("Button1"));
  const auto box = keeper.WaitForBox();
  ASSERT_TRUE(box.has_value()) << "no box";
  EXPECT_EQ(box->text, "2");
  testbed::Click(box->button_windows.front());
  ASSERT_TRUE(testbed::WaitUntil([&] { return !::IsWindow(box->window); })) << "the box stays";
  ExpectNoStartFor("after the box was closed");

  testbed::Click(keeper.Button("Button1"));
  const auto open_box = keeper.WaitForBox();
  ASSERT_TRUE(open_box.has_value()) << "no second box";
  EndAndExpectKeeperGone(keeper, kLogOff);
  ExpectNoStartFor("as the session ended");
}

// Started minimised, Keeper's window still gets the session's messages.
TEST_F(SessionEndTest, AMinimisedKeeperEndsWithTheSession) {
  KeeperProcess keeper(KeeperPath(), SW_SHOWMINNOACTIVE);
  ASSERT_TRUE(::IsIconic(keeper.Form()));
  Query(keeper, kShutDown);
  EndAndExpectKeeperGone(keeper, kShutDown);
}

}  // namespace
}  // namespace e2e
