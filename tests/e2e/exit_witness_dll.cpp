// The exit witness library (tests/e2e/exit_witness.h), loaded into a running Keeper. It
// takes Keeper's calls of TerminateProcess and of GetProcAddress through Keeper's import
// table, and writes its record with WriteFile on a handle opened at load, so that writing
// needs neither the heap nor a lock that a stopped thread may hold.
#include <windows.h>

#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/Unit1.h"
#include "classlib/application.h"
#include "classlib/unique_handle.h"
#include "supervision/Unit2.h"
#include "tests/e2e/exit_witness.h"
#include "tests/testbed/import_slot.h"

namespace {

// How long the end is held: every watchdog that sleeps at the end runs a cycle in it.
constexpr DWORD kHoldMs = 3 * TMyThread::kCycleMs;

HANDLE record = INVALID_HANDLE_VALUE;
// Set once the process has begun to end itself.
std::atomic<bool> ending{false};

// Writes take turns: Wine appends at the end that a write found, so two threads that
// append at once can write over each other's line.
SRWLOCK record_lock = SRWLOCK_INIT;

void Write(std::string_view text) noexcept {
  DWORD written = 0;
  ::AcquireSRWLockExclusive(&record_lock);
  ::WriteFile(record, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::ReleaseSRWLockExclusive(&record_lock);
}

// Writes "WORD FIRST SECOND\n" as one write, so that lines of several threads never mix;
// FIRST in base `first_base`.
void WriteLine(std::string_view word, DWORD first, DWORD second, int first_base = 10) noexcept {
  std::array<char, 48> line{};
  char* const last = line.data() + line.size();
  char* end = std::copy(word.begin(), word.end(), line.data());
  *end++ = ' ';
  end = std::to_chars(end, last, first, first_base).ptr;
  *end++ = ' ';
  end = std::to_chars(end, last, second).ptr;
  *end++ = '\n';
  Write({line.data(), static_cast<std::size_t>(end - line.data())});
}

// What Keeper's form and application objects hold once the process ends, word by word, as
// if they had been freed: read as a pointer it names the first 64 KiB of the address
// space, which the system never maps, so a thread that goes through it crashes.
constexpr std::uintptr_t kFreed = 0xBAD;

void Free(void* object, std::size_t size) noexcept {
  std::fill_n(static_cast<std::uintptr_t*>(object), size / sizeof(std::uintptr_t), kFreed);
}

// A crash of any thread is recorded, and the thread stops where it stands; the process
// goes on to end as it would have.
LONG CALLBACK RecordCrash(EXCEPTION_POINTERS* exception) noexcept {
  WriteLine("crashed", exception->ExceptionRecord->ExceptionCode, ::GetCurrentThreadId(), 16);
  for (;;) ::Sleep(INFINITE);
}

DWORD ThreadsOfThisProcess() noexcept {
  const classlib::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  if (!snapshot) return 0;
  DWORD count = 0;
  THREADENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
       more = ::Thread32Next(snapshot.get(), &entry)) {
    if (entry.th32OwnerProcessID == ::GetCurrentProcessId()) ++count;
  }
  return count;
}

BOOL CALLBACK TakeFormWindow(HWND window, LPARAM found) noexcept {
  std::array<char, 16> name{};
  ::GetClassNameA(window, name.data(), static_cast<int>(name.size()));
  if (std::strcmp(name.data(), "TForm1") != 0) return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

// Keeper's main form: the window of this thread's form class holds its object.
TForm1* MainForm() noexcept {
  HWND window = nullptr;
  ::EnumThreadWindows(::GetCurrentThreadId(), &TakeFormWindow, reinterpret_cast<LPARAM>(&window));
  if (window == nullptr) return nullptr;
  return static_cast<TForm1*>(
      reinterpret_cast<classlib::TWinControl*>(::GetWindowLongPtrA(window, GWLP_USERDATA)));
}

decltype(&::TerminateProcess) system_terminate_process = nullptr;
decltype(&::GetProcAddress) system_get_proc_address = nullptr;

BOOL WINAPI WitnessedTerminateProcess(HANDLE process, UINT status) noexcept {
  if (::GetProcessId(process) != ::GetCurrentProcessId()) {
    return system_terminate_process(process, status);
  }
  WriteLine("end", status, ThreadsOfThisProcess());
  ending.store(true);
  if (TForm1* const form = MainForm()) {
    classlib::TComponent* const application = form->Owner();
    Free(form, sizeof(TForm1));
    Free(application, sizeof(classlib::TApplication));
  }
  ::Sleep(kHoldMs);
  return system_terminate_process(process, status);
}

// Stored by every watchdog that loads the shell's library, all with the same value.
std::atomic<decltype(&::ShellExecuteA)> system_shell_execute{nullptr};

HINSTANCE WINAPI HeldShellExecute(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                  LPCSTR directory, INT show) noexcept {
  while (ending.load()) ::Sleep(INFINITE);
  return system_shell_execute.load()(owner, verb, file, parameters, directory, show);
}

FARPROC WINAPI WitnessedGetProcAddress(HMODULE module, LPCSTR name) noexcept {
  const FARPROC function = system_get_proc_address(module, name);
  if (function == nullptr || IS_INTRESOURCE(name) || std::strcmp(name, "ShellExecuteA") != 0) {
    return function;
  }
  system_shell_execute.store(
      reinterpret_cast<decltype(&::ShellExecuteA)>(reinterpret_cast<void*>(function)));
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&HeldShellExecute));
}

}  // namespace

// The entry the loader calls, by its C name.
extern "C" BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    record =
        ::CreateFileA(e2e::kExitRecordPath, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                      nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (record == INVALID_HANDLE_VALUE) return FALSE;
    ::SetUnhandledExceptionFilter(&RecordCrash);
    // A Keeper that does not import TerminateProcess never ends itself at once, which the
    // record then shows.
    system_terminate_process =
        testbed::ReplaceImport("kernel32.dll", "TerminateProcess", &WitnessedTerminateProcess);
    system_get_proc_address =
        testbed::ReplaceImport("kernel32.dll", "GetProcAddress", &WitnessedGetProcAddress);
    Write("loaded\n");
  } else if (reason == DLL_PROCESS_DETACH && reserved != nullptr) {
    Write("detached\n");
  }
  return TRUE;
}
