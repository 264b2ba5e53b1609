#pragma once

#include <windows.h>

#include <atomic>

#include "classlib/unique_handle.h"

namespace classlib {

// A thread object in the manner of a RAD class library's thread class: derive, override
// Execute, construct. Execute runs on a thread of its own.
//
// How a thread starts. The operating-system thread is made suspended in TThread's
// constructor, whatever CreateSuspended says, and is released by Resume. C++ has no step
// that runs after the most derived constructor, so that constructor takes the step
// itself: its last statement is AfterConstruction(), which calls Resume unless the thread
// was made with CreateSuspended true.
//  - Made with CreateSuspended false, the thread runs from that last statement on.
//    A class meant to be derived from leaves AfterConstruction to its derived classes:
//    called earlier, it would let Execute run on a half-built object. A class that is
//    derived from TThread and calls neither AfterConstruction nor Resume never runs.
//  - Made with CreateSuspended true, it stays suspended until its owner calls Resume;
//    AfterConstruction leaves it so. A thread that owns itself (FreeOnTerminate) is its
//    own owner: its constructor may call Resume as its last step instead.
// Either way Execute begins only at the call of Resume that releases the thread, once every
// constructor in the chain has done all it does before that call, so the virtual call
// reaches the most derived Execute. It may begin before that call, and the constructor
// that makes it, have returned.
//
// With FreeOnTerminate set the object deletes itself once Execute has returned; its
// creator keeps no pointer to it, as the object may be gone as soon as the step that
// starts it returns. FreeOnTerminate is set before that step.
//
// If the system refuses to create the thread, nothing is raised and Execute never runs.
// A refused thread that owns itself is deleted when it would have
// started, on a thread of the system's thread pool, as its own thread would have deleted
// it once Execute returned; should the system not even take that small work item, the
// object stays.
//
// Each thread gets the stack reserve that the executable's header names (1 MiB for ours):
// the shell calls a thread may make run extensions and compatibility code of their own
// on it, and a stack overflow would end the whole process.
class TThread {
 public:
  explicit TThread(bool CreateSuspended);
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;
  // An owner that deletes a running thread (FreeOnTerminate false) first calls Terminate
  // and WaitFor: the derived part of the object is gone by the time ~TThread runs. A
  // thread that never started ends without running Execute.
  virtual ~TThread();

  // Starts a thread that has not run yet; on a running thread it changes nothing.
  void Resume();
  // Waits until Execute has returned. Only for threads that do not free themselves.
  void WaitFor() const noexcept;
  // Asks Execute to return; Execute looks at Terminated when it sees fit.
  void Terminate() noexcept { terminated_.store(true, std::memory_order_relaxed); }

  [[nodiscard]] bool Terminated() const noexcept {
    return terminated_.load(std::memory_order_relaxed);
  }
  void SetFreeOnTerminate(bool value) noexcept { free_on_terminate_ = value; }

 protected:
  // The last step of the most derived constructor: starts the thread unless it was made
  // with CreateSuspended true.
  void AfterConstruction();
  virtual void Execute() = 0;

 private:
  static DWORD WINAPI ThreadProc(LPVOID parameter);

  UniqueHandle handle_;
  // Tells the destructor that it runs on the object's own thread, after Execute.
  DWORD thread_id_ = 0;
  bool create_suspended_;
  std::atomic<bool> terminated_{false};
  // Set by the first Resume, which releases the thread or, for a refused thread that
  // owns itself, hands the object to the thread pool.
  std::atomic<bool> resumed_{false};
  // Set when the object is destroyed before its thread was ever released: the thread
  // then returns without calling Execute.
  std::atomic<bool> cancelled_{false};
  // Written by the creator before Resume, read by the thread after Execute: the start of
  // the thread orders the two.
  bool free_on_terminate_ = false;
};

}  // namespace classlib
