/*
 * Makes thread creation fail on demand. ReplaceImport redirects the program's CreateThread calls
 * during static initialisation; from then on each call either fails at once or goes on to the
 * system, as the switch says. The switch and the counts are atomic because threads may be created
 * from several threads at a time.
 */
#include "tests/testbed/refusing_create_thread.h"

#include <windows.h>

#include <atomic>

#include "tests/testbed/import_slot.h"

namespace testbed {

namespace {

// Initialised at compile time, so the three hold their values before system_create_thread's
// initialiser redirects the first call.
std::atomic<bool> refusing{false};
std::atomic<long> refused{0};
std::atomic<long> failed{0};

HANDLE WINAPI RefusingCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                                   LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                   LPDWORD thread_id);

// The system's CreateThread. The program's calls go to RefusingCreateThread from its
// start-up on, before its main runs.
const auto system_create_thread =
    ReplaceImport("kernel32.dll", "CreateThread", &RefusingCreateThread);

HANDLE WINAPI RefusingCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                                   LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                   LPDWORD thread_id) {
  if (refusing.load()) {
    refused.fetch_add(1);
    // A refusal counts in both: two refusals and one failure of the system's own give refused 2
    // and failed 3.
    failed.fetch_add(1);
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const HANDLE thread =
      system_create_thread(security, stack_size, start, parameter, flags, thread_id);
  if (thread == nullptr) failed.fetch_add(1);
  return thread;
}

}  // namespace

void RefuseThreads(bool refuse) noexcept { refusing.store(refuse); }

long RefusedThreads() noexcept { return refused.load(); }

long FailedThreadCreations() noexcept { return failed.load(); }

}  // namespace testbed
