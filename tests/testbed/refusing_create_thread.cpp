#include "tests/testbed/refusing_create_thread.h"

#include <windows.h>

#include <atomic>

#include "tests/testbed/system_function.h"

namespace testbed {

namespace {

std::atomic<bool> refusing{false};
std::atomic<long> refused{0};

HANDLE WINAPI RefusingCreateThread(LPSECURITY_ATTRIBUTES security, SIZE_T stack_size,
                                   LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                   LPDWORD thread_id) {
  if (refusing.load()) {
    refused.fetch_add(1);
    ::SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  static const auto system_create =
      SystemFunction<decltype(&::CreateThread)>("kernel32.dll", "CreateThread");
  return system_create(security, stack_size, start, parameter, flags, thread_id);
}

}  // namespace

void RefuseThreads(bool refuse) noexcept { refusing.store(refuse); }

long RefusedThreads() noexcept { return refused.load(); }

}  // namespace testbed

extern "C" {
#if defined(_WIN64)
decltype(&::CreateThread) create_thread_slot asm("__imp_CreateThread") =
    &testbed::RefusingCreateThread;
#else
decltype(&::CreateThread) create_thread_slot asm("__imp__CreateThread@24") =
    &testbed::RefusingCreateThread;
#endif
}
