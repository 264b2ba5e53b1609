#pragma once

#include <windows.h>

#include <atomic>

#include "classlib/unique_handle.h"

namespace classlib {

// A thread object in the manner of a RAD class library's thread class: derive, override
// Execute, construct. Execute runs on a thread of its own.
//
// Execute never runs on a half-built object: the operating-system thread is always
// created suspended and is released only by Resume(), which a derived class calls as the
// last step of its constructor (with CreateSuspended false) or whoever owns a suspended
// thread calls later. By then every constructor in the chain has finished, so the
// virtual call reaches the most derived Execute.
//
// With FreeOnTerminate set the object deletes itself once Execute has returned; its
// creator must then keep no pointer to it. If the system refuses to create the thread,
// nothing is raised and Execute never runs; a self-owning object of such a thread is
// reclaimed later by the class itself (see Resume), so refused threads do not pile up.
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
  // and WaitFor: the derived part of the object is gone by the time ~TThread runs.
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
  // False when the system refused to create the thread.
  [[nodiscard]] bool Started() const noexcept { return static_cast<bool>(handle_); }

 protected:
  virtual void Execute() = 0;

 private:
  static DWORD WINAPI ThreadProc(LPVOID parameter);
  static void ReclaimRefused() noexcept;

  UniqueHandle handle_;
  // Tells the destructor that it runs on the object's own thread, after Execute.
  DWORD thread_id_ = 0;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> resumed_{false};
  // Set when the object is destroyed before its thread was ever released: the thread
  // then returns without calling Execute.
  std::atomic<bool> cancelled_{false};
  // Written by the creator before Resume, read by the thread after Execute: the start of
  // the thread orders the two.
  bool free_on_terminate_ = false;
  TThread* next_refused_ = nullptr;
};

}  // namespace classlib
