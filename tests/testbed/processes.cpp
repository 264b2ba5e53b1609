#include "tests/testbed/processes.h"

#include <tlhelp32.h>

#include <stdexcept>

namespace testbed {

namespace {

constexpr DWORD kEndWaitMs = 5000;

// TerminateProcess returns before the process is gone, hence the wait. The handle needs both
// PROCESS_TERMINATE and SYNCHRONIZE.
void EndProcess(HANDLE process, UINT status) {
  ::TerminateProcess(process, status);
  ::WaitForSingleObject(process, kEndWaitMs);
}

}  // namespace

ChildProcess::ChildProcess(const std::string& command_line, std::optional<WORD> show_command,
                           HANDLE standard_error) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  if (show_command.has_value()) {
    startup.dwFlags = STARTF_USESHOWWINDOW;
    startup.wShowWindow = *show_command;
  }
  const BOOL inherit = standard_error != nullptr ? TRUE : FALSE;
  if (inherit) {
    startup.dwFlags |= STARTF_USESTDHANDLES;
    startup.hStdError = standard_error;
  }
  PROCESS_INFORMATION info{};
  std::string writable = command_line;
  if (!::CreateProcessA(nullptr, writable.data(), nullptr, nullptr, inherit, 0, nullptr, nullptr,
                        &startup, &info)) {
    throw std::runtime_error("CreateProcess failed for " + command_line + ": error " +
                             std::to_string(::GetLastError()));
  }
  const classlib::UniqueHandle thread(info.hThread);
  process_.reset(info.hProcess);
}

ChildProcess::~ChildProcess() { End(); }

void ChildProcess::End() {
  // A timeout of 0 only asks: WAIT_TIMEOUT means the process still runs. One that has already
  // exited keeps its own status.
  if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    EndProcess(process_.get(), 1);
  }
}

std::optional<DWORD> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  // Read only once the process has ended, so even 259 (STILL_ACTIVE) would be a real exit status
  // here.
  DWORD status = 0;
  ::GetExitCodeProcess(process_.get(), &status);
  return status;
}

void EndProcessesNamed(const char* file_name) {
  const classlib::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32 entry{};
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.get(), &entry); more;
       more = ::Process32Next(snapshot.get(), &entry)) {
    if (::lstrcmpiA(entry.szExeFile, file_name) != 0) continue;
    // Null when the process has ended since the snapshot or may not be opened; the walk then goes
    // on to the next.
    const classlib::UniqueHandle process(
        ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, entry.th32ProcessID));
    if (process) EndProcess(process.get(), 0);
  }
}

}  // namespace testbed
