// The thread class on real Win32 threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>

#include "classlib/thread.h"
#include "classlib/unique_handle.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/refusing_create_thread.h"

namespace {

using classlib::TThread;
using classlib::UniqueHandle;

UniqueHandle NewEvent() { return UniqueHandle(::CreateEventA(nullptr, TRUE, FALSE, nullptr)); }

bool Signalled(const UniqueHandle& event, DWORD timeout_ms = 10000) {
  return ::WaitForSingleObject(event.get(), timeout_ms) == WAIT_OBJECT_0;
}

// How long a Probe's constructor gives a thread that was released too early to show it.
constexpr DWORD kEarlyStartWindowMs = 500;

// Records what Execute saw and when the object goes away. Its constructor waits after the
// base is built, which is when a thread that started too early would run Execute on a
// half-built object, and ends with AfterConstruction whatever it was made as.
class Probe : public TThread {
 public:
  Probe(bool create_suspended, bool free_on_terminate, HANDLE executed, HANDLE destroyed,
        bool loop_until_terminated = false)
      : TThread(create_suspended),
        executed_(executed),
        destroyed_(destroyed),
        loop_(loop_until_terminated) {
    SetFreeOnTerminate(free_on_terminate);
    ::WaitForSingleObject(executed_, kEarlyStartWindowMs);
    whole_ = true;
    AfterConstruction();
  }
  ~Probe() override {
    if (destroyed_ != nullptr) ::SetEvent(destroyed_);
  }

  std::atomic<int> runs{0};
  std::atomic<bool> saw_whole{false};
  std::atomic<bool> saw_terminated_at_start{true};

 protected:
  void Execute() override {
    saw_terminated_at_start = Terminated();
    saw_whole = whole_.load();
    ++runs;
    ::SetEvent(executed_);
    while (loop_ && !Terminated()) ::Sleep(5);
  }

 private:
  HANDLE executed_;
  HANDLE destroyed_;
  bool loop_;
  std::atomic<bool> whole_{false};
};

TEST(Thread, CreatedRunningExecutesOnceOnTheWholeObject) {
  for (int i = 0; i < 5; ++i) {
    const auto executed = NewEvent();
    Probe thread(false, false, executed.get(), nullptr);
    ASSERT_TRUE(Signalled(executed));
    thread.Resume();  // on a running thread: changes nothing
    thread.WaitFor();
    EXPECT_EQ(thread.runs, 1);
    EXPECT_TRUE(thread.saw_whole) << "Execute ran before the constructor finished";
    EXPECT_FALSE(thread.saw_terminated_at_start);
  }
}

TEST(Thread, CreatedSuspendedStaysSuspendedUntilItsOwnerResumesIt) {
  const auto executed = NewEvent();
  Probe thread(true, false, executed.get(), nullptr);
  EXPECT_FALSE(Signalled(executed, 300)) << "ran without Resume";
  thread.Resume();
  EXPECT_TRUE(Signalled(executed));
  thread.WaitFor();
  EXPECT_TRUE(thread.saw_whole);
}

// The thread owns itself, so that an Execute that does not end fails the wait below rather
// than hanging the test in a destructor's WaitFor; the object lives until Execute has seen
// the request, and is not touched after it.
TEST(Thread, TerminateEndsALoopingExecute) {
  const auto executed = NewEvent();
  const auto destroyed = NewEvent();
  auto* const thread = new Probe(false, true, executed.get(), destroyed.get(), true);
  ASSERT_TRUE(Signalled(executed));
  EXPECT_FALSE(thread->Terminated());
  EXPECT_FALSE(Signalled(destroyed, 100)) << "Execute returned unasked";
  thread->Terminate();
  EXPECT_TRUE(Signalled(destroyed)) << "Execute did not return once asked to";
}

TEST(Thread, FreeOnTerminateDeletesTheObjectAfterExecute) {
  const auto executed = NewEvent();
  const auto destroyed = NewEvent();
  new Probe(false, true, executed.get(), destroyed.get());  // owns itself
  EXPECT_TRUE(Signalled(executed));
  EXPECT_TRUE(Signalled(destroyed));
}

TEST(Thread, DeletingANeverStartedThreadSkipsExecute) {
  const auto executed = NewEvent();
  { Probe thread(true, false, executed.get(), nullptr); }
  EXPECT_FALSE(Signalled(executed, 300));
}

class Thrower : public TThread {
 public:
  explicit Thrower(HANDLE destroyed) : TThread(false), destroyed_(destroyed) {
    SetFreeOnTerminate(true);
    AfterConstruction();
  }
  ~Thrower() override { ::SetEvent(destroyed_); }

 protected:
  void Execute() override { throw std::runtime_error("from Execute"); }

 private:
  HANDLE destroyed_;
};

TEST(Thread, AnExceptionFromExecuteEndsOnlyThatThread) {
  const auto destroyed = NewEvent();
  new Thrower(destroyed.get());  // owns itself
  EXPECT_TRUE(Signalled(destroyed));
}

// The address space reserved for the stack that the calling thread runs on: every region
// of the allocation that holds one of its locals.
SIZE_T OwnStackReservation() {
  MEMORY_BASIC_INFORMATION region{};
  const int local = 0;
  if (::VirtualQuery(&local, &region, sizeof region) != sizeof region) return 0;
  const auto* const base = static_cast<const std::uint8_t*>(region.AllocationBase);
  SIZE_T reserved = 0;
  for (const std::uint8_t* at = base;
       ::VirtualQuery(at, &region, sizeof region) == sizeof region && region.AllocationBase == base;
       at += region.RegionSize) {
    reserved += region.RegionSize;
  }
  return reserved;
}

class StackMeasure : public TThread {
 public:
  StackMeasure() : TThread(false) { AfterConstruction(); }
  // Read once WaitFor has returned.
  SIZE_T reserved = 0;

 protected:
  void Execute() override { reserved = OwnStackReservation(); }
};

// Wine gives every thread at least 1 MiB of stack whatever it asks for. This program's
// header names 2 MiB (see CMakeLists.txt), so that a thread created with less than the
// header names shows here as it would on Windows.
TEST(Thread, RunsOnAStackOfTheReserveTheHeaderNames) {
  constexpr SIZE_T kSystemFloor = SIZE_T{1} << 20;
  const auto header =
      static_cast<SIZE_T>(testbed::ProgramHeaders().OptionalHeader.SizeOfStackReserve);
  ASSERT_GT(header, kSystemFloor) << "linked with a reserve that the system's floor would hide";
  StackMeasure thread;
  thread.WaitFor();
  EXPECT_GE(thread.reserved, header);
}

// When the system refuses a thread nothing is raised and Execute never runs. A
// self-owning object is deleted as its thread would have deleted it, with no other
// thread made after it; one its owner keeps is the owner's to delete. This program's
// CreateThread refuses on request (tests/testbed/refusing_create_thread.h); GoogleTest
// makes a thread of its own to report a failure, so the checks follow the refusals.
TEST(Thread, ARefusedThreadRaisesNothingAndIsReclaimed) {
  const auto executed = NewEvent();
  const auto destroyed = NewEvent();
  const auto owned_destroyed = NewEvent();
  testbed::RefuseThreads(true);
  new Probe(false, true, executed.get(), destroyed.get());  // owns itself
  const bool reclaimed = Signalled(destroyed);
  auto owned = std::make_unique<Probe>(false, false, executed.get(), owned_destroyed.get());
  testbed::RefuseThreads(false);

  EXPECT_TRUE(reclaimed) << "the self-owning object was not deleted";
  EXPECT_FALSE(Signalled(owned_destroyed, 100));
  owned.reset();
  EXPECT_TRUE(Signalled(owned_destroyed, 0));
  EXPECT_FALSE(Signalled(executed, 100));
}

}  // namespace
