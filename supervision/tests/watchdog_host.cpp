// A process that hosts watchdogs for the tests:
//   watchdog_host COUNT HOLD_MS [suspended | failing-probe | stop | instant-pauses]
// creates COUNT watchdogs back to back, each created running or, with "suspended", created
// suspended (a watchdog's constructor resumes it either way); writes the time it finished
// to D:\Hi\watchdogs-created.txt, sleeps HOLD_MS and returns from main while they run. With
// "failing-probe" every look for the target's window fails, as the system's call may. With "stop"
// it creates one watchdog, keeps it, and asks it to stop once it has begun its first pause (COUNT
// must be 1). With "instant-pauses" it creates one watchdog whose pauses return at once, and
// returns once it has made a day's cycles, or when it makes none for kStalledMs (COUNT must be 1).
// Exit statuses: supervision/tests/host_status.h.
//
// It records every call its watchdogs make to look for the target's window, to start the
// target and to pause (supervision/tests/watchdog_calls.h). For that it writes its own
// FindWindowA, Sleep and GetProcAddress into its import table in place of the system's
// (tests/testbed/import_slot.h); its GetProcAddress hands out its own ShellExecuteA. Each
// records the call and passes it on to the system's.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <string>
#include <string_view>

#include "supervision/Unit2.h"
#include "supervision/tests/host_status.h"
#include "supervision/tests/watchdog_calls.h"
#include "tests/testbed/import_slot.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/shell_execute_slot.h"
#include "tests/testbed/stand_in.h"

namespace {

// Written by main before any watchdog exists, read by the watchdogs afterwards.
DWORD main_thread = 0;
bool failing_probe = false;
bool instant_pauses = false;
HANDLE calls_file = INVALID_HANDLE_VALUE;  // never closed: watchdogs write until the end
// Guards calls_file, so that each line goes out whole. Statically initialised and never
// destroyed: the watchdogs may still write while the process exits.
SRWLOCK calls_lock = SRWLOCK_INIT;

// The system's functions, set by main before any watchdog exists.
decltype(&::FindWindowA) system_find_window = nullptr;
decltype(&::Sleep) system_sleep = nullptr;

std::atomic<int> pauses{0};
// The kept watchdog of "stop", once it may be deleted.
std::atomic<const void*> stopped_watchdog{nullptr};

// One line of the record, made without the heap: the watchdogs write while the process
// may be ending, and a thread ended inside the heap would hold its lock.
class CallLine {
 public:
  explicit CallLine(const char* kind) {
    Number(::GetCurrentThreadId());
    Number(testbed::NowMs());
    Text(kind);
  }

  CallLine& Text(const char* text) {
    Field(text != nullptr ? text : hosts::kNullText);
    return *this;
  }
  CallLine& Number(long long number) {
    std::array<char, 24> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), number).ptr;
    Field(std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())));
    return *this;
  }

  void Write() {
    line_[size_++] = '\n';
    ::AcquireSRWLockExclusive(&calls_lock);
    DWORD written = 0;
    ::WriteFile(calls_file, line_.data(), static_cast<DWORD>(size_), &written, nullptr);
    ::ReleaseSRWLockExclusive(&calls_lock);
  }

 private:
  void Field(std::string_view text) {
    if (size_ > 0) Append("\t");
    Append(text);
  }
  // A line too long is cut short; the last byte is kept for its newline.
  void Append(std::string_view text) {
    const std::size_t taken = std::min(text.size(), line_.size() - 1 - size_);
    std::memcpy(line_.data() + size_, text.data(), taken);
    size_ += taken;
  }

  std::array<char, 512> line_{};
  std::size_t size_ = 0;
};

// The watchdogs' calls are recorded; the host's own are not.
bool Recorded() noexcept {
  return main_thread != 0 && ::GetCurrentThreadId() != main_thread && !instant_pauses;
}

// A watchdog that makes no cycle for this long, with instant pauses, has stopped.
constexpr DWORD kStalledMs = 10000;

HWND WINAPI RecordedFindWindowA(LPCSTR class_name, LPCSTR window_name) {
  if (Recorded()) CallLine("probe").Text(class_name).Text(window_name).Write();
  if (failing_probe) {
    ::SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  return system_find_window(class_name, window_name);
}

void WINAPI RecordedSleep(DWORD milliseconds) {
  if (instant_pauses && ::GetCurrentThreadId() != main_thread) {
    pauses.fetch_add(1);
    return;
  }
  if (Recorded()) {
    CallLine("pause").Number(milliseconds).Write();
    pauses.fetch_add(1);
  }
  system_sleep(milliseconds);
}

HINSTANCE WINAPI RecordedShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                       LPCSTR directory, INT show) {
  if (Recorded()) {
    CallLine("launch")
        .Number(static_cast<long long>(reinterpret_cast<std::uintptr_t>(owner)))
        .Text(verb)
        .Text(file)
        .Text(parameters)
        .Text(directory)
        .Number(show)
        .Write();
  }
  return testbed::SystemShellExecute()(owner, verb, file, parameters, directory, show);
}

}  // namespace

// The deletion of the stopped watchdog is seen where every object goes.
void* operator new(std::size_t size) {
  if (void* const memory = ::HeapAlloc(::GetProcessHeap(), 0, size != 0 ? size : 1)) {
    return memory;
  }
  throw std::bad_alloc();
}
void operator delete(void* memory) noexcept {
  if (memory == nullptr) return;
  const void* expected = memory;
  if (stopped_watchdog.compare_exchange_strong(expected, nullptr)) CallLine("deleted").Write();
  ::HeapFree(::GetProcessHeap(), 0, memory);
}
void operator delete(void* memory, std::size_t /*size*/) noexcept { ::operator delete(memory); }

namespace {

// Lets one watchdog with instant pauses run until it has made a day's cycles, or until it
// stops making them.
int RunThroughADaysCycles() {
  new TMyThread(false);  // owns itself
  int seen = 0;
  for (;;) {
    ::Sleep(kStalledMs);
    const int made = pauses.load();
    if (made >= hosts::kDaysCycles || made == seen) {
      std::ofstream(std::string(testbed::kHiDirectory) + hosts::kWatchdogCyclesFile)
          << made << '\n';
      return made >= hosts::kDaysCycles ? hosts::kWatchdogsRan : hosts::kWatchdogStalled;
    }
    seen = made;
  }
}

}  // namespace

int main(int argc, char** argv) {
  system_find_window = testbed::ReplaceImport("user32.dll", "FindWindowA", &RecordedFindWindowA);
  system_sleep = testbed::ReplaceImport("kernel32.dll", "Sleep", &RecordedSleep);
  testbed::HandOutShellExecute(&RecordedShellExecuteA);
  const std::string mode = argc == 4 ? argv[3] : "";
  const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 0;
  const bool known_mode = argc == 3 || mode == "suspended" || mode == "failing-probe" ||
                          ((mode == "stop" || mode == "instant-pauses") && count == 1);
  if ((argc != 3 && argc != 4) || !known_mode) return hosts::kBadArguments;
  const long hold_ms = std::strtol(argv[2], nullptr, 10);

  calls_file = ::CreateFileA(
      (std::string(testbed::kHiDirectory) + hosts::kWatchdogCallsFile).c_str(), GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  failing_probe = mode == "failing-probe";
  instant_pauses = mode == "instant-pauses";
  main_thread = ::GetCurrentThreadId();
  if (instant_pauses) return RunThroughADaysCycles();
  if (mode == "stop") {
    auto* const watchdog = new TMyThread(false);
    while (pauses.load() == 0) ::Sleep(10);
    // Alive until it has seen the request, so the pointer is good until then.
    stopped_watchdog.store(watchdog);
    CallLine("stop").Write();
    watchdog->Terminate();
  } else {
    for (long i = 0; i < count; ++i) new TMyThread(mode == "suspended");  // each owns itself
  }
  std::ofstream(std::string(testbed::kHiDirectory) + "watchdogs-created.txt")
      << testbed::NowMs() << '\n';
  ::Sleep(static_cast<DWORD>(hold_ms));
  return hosts::kWatchdogsRan;
}
