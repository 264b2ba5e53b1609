// The hold on starts while the Windows session may be ending, on a clock of the test's
// own, so that a hold of minutes is judged without waiting for it; starts and queries that
// meet; and LaunchTarget under the process's hold.
#include "supervision/session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <thread>
#include <vector>

#include "supervision/target.h"
#include "tests/testbed/emulation.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"

namespace {

using namespace std::chrono_literals;
using supervision::SessionHold;

std::uint64_t test_now_ms = 0;
std::uint64_t TestClock() noexcept { return test_now_ms; }

constexpr auto kHoldMs = static_cast<std::uint64_t>(SessionHold::kQueryHold.count());
// Some hours after the system started, where the tick count stands in practice.
constexpr std::uint64_t kBootedMs = std::uint64_t{5} * 3600 * 1000;

enum class Message { kNone, kQuery, kCancel, kEnd };

// At `at_ms` the message arrives, if any; then the hold is judged.
struct Step {
  std::uint64_t at_ms;
  Message message;
  bool holds;
};

struct Case {
  const char* name;
  std::vector<Step> steps;
};

TEST(SessionHoldTest, HoldsFromAQueryUntilACancelOrTheBoundAndForGoodFromAnEnd) {
  constexpr std::uint64_t q = kBootedMs;
  const Case cases[] = {
      {"nothing said", {{q, Message::kNone, false}}},
      {"a query without an end holds for the bound, no longer",
       {{q, Message::kQuery, true},
        {q + kHoldMs - 1, Message::kNone, true},
        {q + kHoldMs, Message::kNone, false},
        {q + 10 * kHoldMs, Message::kNone, false}}},
      {"a cancelled end releases at once",
       {{q, Message::kQuery, true}, {q + 1000, Message::kCancel, false}}},
      {"a query after a cancel holds again",
       {{q, Message::kQuery, true},
        {q + 1000, Message::kCancel, false},
        {q + 2000, Message::kQuery, true},
        {q + 2000 + kHoldMs - 1, Message::kNone, true}}},
      {"a second query holds from its own time",
       {{q, Message::kQuery, true},
        {q + kHoldMs - 1, Message::kQuery, true},
        {q + 2 * kHoldMs - 2, Message::kNone, true},
        {q + 2 * kHoldMs - 1, Message::kNone, false}}},
      {"an end after a query holds beyond the bound",
       {{q, Message::kQuery, true},
        {q + kHoldMs - 1, Message::kEnd, true},
        {q + 100 * kHoldMs, Message::kNone, true}}},
      {"an end without a query holds for good",
       {{q, Message::kEnd, true}, {q + 1000 * kHoldMs, Message::kNone, true}}},
      {"a query after an end does not shorten it",
       {{q, Message::kEnd, true},
        {q + 1, Message::kQuery, true},
        {q + 2 * kHoldMs, Message::kNone, true}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SessionHold hold(&TestClock);
    for (const Step& step : c.steps) {
      SCOPED_TRACE("at " + std::to_string(step.at_ms - q) + " ms");
      test_now_ms = step.at_ms;
      switch (step.message) {
        case Message::kNone:
          break;
        case Message::kQuery:
          hold.Queried();
          break;
        case Message::kCancel:
          hold.Cancelled();
          break;
        case Message::kEnd:
          hold.Ending();
          break;
      }
      EXPECT_EQ(hold.Holds(), step.holds);
    }
  }
}

// A few microseconds of work, as a stand-in for the shell's.
constexpr int kShellSpins = 2000;
void Spin(int spins) noexcept {
  for (int i = 0; i < spins; ++i) YieldProcessor();
}

// Starts on several threads while queries come and go: once a query is answered, no start
// is inside the shell, however the two meet.
TEST(SessionHoldTest, NoStartIsInsideTheShellOnceAQueryIsAnswered) {
  test_now_ms = kBootedMs;
  SessionHold hold(&TestClock);
  std::atomic<bool> answered{false};
  std::atomic<bool> done{false};
  std::atomic<long> starts{0};
  std::atomic<long> inside_after_an_answer{0};
  constexpr int kStarters = 4;
  std::vector<std::thread> starters;
  starters.reserve(kStarters);
  for (int i = 0; i < kStarters; ++i) {
    starters.emplace_back([&] {
      while (!done.load()) {
        hold.StartUnlessHeld([&]() noexcept {
          const bool early = answered.load();
          Spin(kShellSpins);
          if (early || answered.load()) inside_after_an_answer.fetch_add(1);
          starts.fetch_add(1);
        });
      }
    });
  }
  long queries = 0;
  for (const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
       std::chrono::steady_clock::now() < end; ++queries) {
    hold.Queried();
    answered.store(true);
    Spin(kShellSpins);
    answered.store(false);
    hold.Cancelled();
    Spin(kShellSpins);
  }
  done.store(true);
  for (std::thread& starter : starters) starter.join();
  EXPECT_EQ(inside_after_an_answer.load(), 0)
      << "of " << starts.load() << " starts and " << queries << " queries";
  EXPECT_GT(starts.load(), 0);
}

// Minutes, not seconds: the system's own end of a session can wait that long on the
// user, and a hold with no end after it must not stop the supervision for good.
static_assert(SessionHold::kQueryHold >= 1min && SessionHold::kQueryHold <= 30min);

using SessionLaunchTest = testbed::TargetTestBase;

TEST_F(SessionLaunchTest, LaunchStartsNothingWhileTheProcessHoldsAndAgainOnceReleased) {
  ASSERT_FALSE(supervision::SystemShutsDown()) << "the system reports a session that ends";
  supervision::ProcessSession().Queried();
  EXPECT_TRUE(supervision::ProcessSession().Holds());
  supervision::LaunchTarget();
  supervision::ProcessSession().Cancelled();
  EXPECT_FALSE(supervision::ProcessSession().Holds());
  supervision::LaunchTarget();
  // The one start the log shows is the second's: by the time it is recorded, one asked
  // before it would have been recorded too.
  ASSERT_EQ(testbed::WaitForLaunches(1).size(), 1u);
  ::Sleep(static_cast<DWORD>((1500ms + testbed::EmulationAllowance(1)).count()));
  EXPECT_EQ(testbed::ReadLaunches().size(), 1u) << "a start while the process held";
}

}  // namespace
