// A process for the stress tests, so that what it starts dies with it:
//   stress_host refuse REAL REFUSED [abandon]
//     starts REAL watchdogs, then makes the system refuse every further thread and
//     creates REFUSED more, as a user pressing Button2 past the system's limit would,
//     and waits for the refused watchdogs' objects to be deleted (or kPatience) before it
//     measures; with "abandon" the memory of every object deleted from then on stays
//     taken, as if the refused objects were never reclaimed: a leak to be caught;
//   stress_host launch N [leak handle | leak BYTES]
//     launches the target N times, as watchdogs do while its window is absent; with
//     "leak" each launch leaves one handle open, or BYTES of memory taken, a leak to be
//     caught.
// It writes what it measured to D:\Hi\stress.txt as "name value" lines, then waits to
// be ended.
//
// Both faults live here, not in the product: the host links a CreateThread that refuses
// on request (tests/testbed/refusing_create_thread.h) and its own operator delete, which
// also counts the objects of a watchdog's size that are deleted: nothing else of that
// size is deleted while the refused watchdogs are.
#include <windows.h>

#include <malloc.h>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <new>
#include <string>

#include "supervision/Unit2.h"
#include "supervision/target.h"
#include "supervision/tests/host_status.h"
#include "tests/testbed/process_usage.h"
#include "tests/testbed/refusing_create_thread.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/waiting.h"

namespace {

// Set for "abandon": operator delete then keeps what it is given.
std::atomic<bool> keep_deleted_memory{false};
std::atomic<long> watchdogs_deleted{0};

}  // namespace

// The program's own allocation functions, so that "abandon" can keep deleted objects'
// memory; they take and give back as the standard library's do.
void* operator new(std::size_t size) {
  void* const block = std::malloc(size == 0 ? 1 : size);
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void operator delete(void* block) noexcept {
  if (!keep_deleted_memory.load(std::memory_order_relaxed)) std::free(block);
}

void operator delete(void* block, std::size_t size) noexcept {
  if (size == sizeof(TMyThread)) watchdogs_deleted.fetch_add(1, std::memory_order_relaxed);
  ::operator delete(block);
}

namespace {

std::uint64_t CommittedBytes() { return testbed::CurrentAddressSpaceUse().committed_private_bytes; }

// The bytes of the C runtime's heap, where operator new takes watchdogs' objects, given out
// and not freed. Refused watchdogs are judged by this, not by committed memory: the
// system's thread pool, which deletes them, starts and ends threads whose stacks come and
// go with its load (under emulation, by tens of megabytes).
std::uint64_t HeapBytesInUse() {
  const auto heap = reinterpret_cast<HANDLE>(::_get_heap_handle());
  std::uint64_t bytes = 0;
  ::HeapLock(heap);
  PROCESS_HEAP_ENTRY entry{};
  while (::HeapWalk(heap, &entry)) {
    if ((entry.wFlags & PROCESS_HEAP_ENTRY_BUSY) != 0) bytes += entry.cbData;
  }
  ::HeapUnlock(heap);
  return bytes;
}

void StartWatchdogs(long count) {
  // Each owns itself; the analyser follows this program's operator new into malloc.
  for (long i = 0; i < count; ++i) new TMyThread(false);  // NOLINT(clang-analyzer-unix.Malloc)
}

// Waits until `count` watchdogs' objects have been deleted since the start; how many were.
long WaitForDeletedWatchdogs(long count) {
  testbed::WaitUntil([count] { return watchdogs_deleted.load() >= count; });
  return watchdogs_deleted.load();
}

// The handle a launch would leak if it kept one of the new process's handles open.
void LeakAHandle() {
  HANDLE copy = nullptr;
  ::DuplicateHandle(::GetCurrentProcess(), ::GetCurrentProcess(), ::GetCurrentProcess(), &copy, 0,
                    FALSE, DUPLICATE_SAME_ACCESS);
}

// The memory a launch would leak if it kept a copy of something on the heap.
void LeakBytes(std::size_t bytes) { static_cast<void>(::HeapAlloc(::GetProcessHeap(), 0, bytes)); }

int Usage() {
  std::cerr << "usage: stress_host refuse REAL REFUSED [abandon] | launch N [leak handle|BYTES]\n";
  return hosts::kBadArguments;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  const bool refuse =
      mode == "refuse" && (argc == 4 || (argc == 5 && argv[4] == std::string("abandon")));
  const bool launch =
      mode == "launch" && (argc == 3 || (argc == 5 && argv[3] == std::string("leak")));
  if (!refuse && !launch) return Usage();

  std::ofstream report(std::string(testbed::kHiDirectory) + "stress.txt.part");
  if (refuse) {
    StartWatchdogs(std::strtol(argv[2], nullptr, 10));
    testbed::RefuseThreads(true);
    keep_deleted_memory.store(argc == 5);
    const long refused = std::strtol(argv[3], nullptr, 10);
    StartWatchdogs(refused / 2);
    WaitForDeletedWatchdogs(refused / 2);
    report << "heap_in_use_after_first_half " << HeapBytesInUse() << '\n';
    StartWatchdogs(refused - refused / 2);
    report << "refused_reclaimed " << WaitForDeletedWatchdogs(refused) << '\n'
           << "heap_in_use_after_second_half " << HeapBytesInUse() << '\n'
           << "object_bytes " << sizeof(TMyThread) << '\n'
           << "refused_creations " << testbed::RefusedThreads() << '\n';
  } else {
    const std::string leak = argc == 5 ? argv[4] : "";
    const auto leaked_bytes = static_cast<std::size_t>(std::strtoul(leak.c_str(), nullptr, 10));
    const long launches = std::strtol(argv[2], nullptr, 10);
    const long warm_up = launches / 10;
    for (long i = 0; i < launches; ++i) {
      if (i == warm_up) {
        report << "handles_after_warm_up " << testbed::OpenHandleCount() << '\n'
               << "committed_after_warm_up " << CommittedBytes() << '\n';
      }
      supervision::LaunchTarget();
      if (leak == "handle") LeakAHandle();
      if (leaked_bytes > 0) LeakBytes(leaked_bytes);
      ::Sleep(20);  // about as many Wine processes starting as the machine can take
    }
    report << "launches_measured " << launches - warm_up << '\n'
           << "handles_at_end " << testbed::OpenHandleCount() << '\n'
           << "committed_at_end " << CommittedBytes() << '\n';
  }
  report.close();
  // The report appears whole or not at all.
  ::MoveFileExA((std::string(testbed::kHiDirectory) + "stress.txt.part").c_str(),
                (std::string(testbed::kHiDirectory) + "stress.txt").c_str(),
                MOVEFILE_REPLACE_EXISTING);
  ::Sleep(INFINITE);
}
