#include "tests/testbed/testbed.h"

#include <tlhelp32.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testbed {

namespace {

std::string HiPath(const char* name) { return std::string(kHiDirectory) + name; }

LRESULT CALLBACK TargetWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  // WM_QUIT, posted here, is what makes GetMessage return 0 and the window's thread leave its
  // loop.
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

// Opens the process with just the rights to end it and to wait for it. The wait, at most five
// seconds, is there because TerminateProcess returns before the process is gone.
void EndProcess(DWORD process_id) {
  const classlib::UniqueHandle process(
      ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, process_id));
  // The process may have ended since its id was read from the snapshot; then there is nothing left
  // to do.
  if (!process) return;
  ::TerminateProcess(process.get(), 0);
  ::WaitForSingleObject(process.get(), 5000);
}

}  // namespace

void SetStandInMode(StandInMode mode, std::chrono::milliseconds window_delay) {
  std::ofstream file(HiPath("mode.txt"), std::ios::trunc);
  if (mode == StandInMode::kNoWindow) {
    file << "none\n";
  } else if (window_delay.count() > 0) {
    // For example, a delay of 300 ms gives the line "window-after 300".
    file << "window-after " << window_delay.count() << '\n';
  } else {
    file << "window\n";
  }
  if (!file) throw std::runtime_error("cannot write D:\\Hi\\mode.txt");
}

void RemoveStandIn() { ::DeleteFileA(HiPath("Zantrel1.exe").c_str()); }

void ClearLaunches() { ::DeleteFileA(HiPath("launches.log").c_str()); }

void EndRunningTargets() {
  // CreateToolhelp32Snapshot reports failure as INVALID_HANDLE_VALUE and not as null, as file
  // functions do, hence the file handle type.
  const classlib::UniqueFileHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
  if (!snapshot) return;
  PROCESSENTRY32 entry{};
  // Process32First fails unless the structure's size is filled in first.
  entry.dwSize = sizeof entry;
  for (BOOL more = ::Process32First(snapshot.get(), &entry); more;
       more = ::Process32Next(snapshot.get(), &entry)) {
    // The comparison ignores case, as Windows file names do.
    if (::lstrcmpiA(entry.szExeFile, "Zantrel1.exe") == 0) EndProcess(entry.th32ProcessID);
  }
}

void TargetTestBase::SetUp() {
  EndRunningTargets();
  ClearLaunches();
  SetStandInMode(StandInMode::kNoWindow);
}

// Ends what the test left running, so that it cannot record a launch during the next test.
void TargetTestBase::TearDown() { EndRunningTargets(); }

// Reads the whole log on each call; a log that is not there gives an empty list.
std::vector<Launch> ReadLaunches() {
  std::vector<Launch> launches;
  std::ifstream file(HiPath("launches.log"));
  std::string line;
  while (std::getline(file, line)) {
    std::istringstream fields(line);
    Launch launch;
    std::string time, pid;
    // Fields are taken by position, split at tabs, and the last one takes the rest of the line. A
    // line that runs out before the fourth field is skipped, and the numbers are converted only
    // when all four were read.
    if (std::getline(fields, time, '\t') && std::getline(fields, pid, '\t') &&
        std::getline(fields, launch.arguments, '\t') && std::getline(fields, launch.directory)) {
      launch.time_ms = std::stoll(time);
      launch.process_id = static_cast<DWORD>(std::stoul(pid));
      launches.push_back(launch);
    }
  }
  return launches;
}

std::vector<Launch> WaitForLaunches(std::size_t count, std::chrono::milliseconds timeout) {
  // The steady clock keeps the timeout right even if the system time is changed during the wait.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  auto launches = ReadLaunches();
  // The log is read once before the loop, so a timeout of 0 still returns what is there. With a
  // count of 2 and one launch recorded, it reads again every 50 ms until the second appears or the
  // deadline passes.
  while (launches.size() < count && std::chrono::steady_clock::now() < deadline) {
    ::Sleep(50);
    launches = ReadLaunches();
  }
  return launches;
}

std::vector<HWND> VisibleTopLevelWindows() {
  // Its address travels through the callback's LPARAM; EnumWindows returns only after the last
  // callback, so the vector outlives its use.
  std::vector<HWND> windows;
  ::EnumWindows(
      [](HWND window, LPARAM context) CALLBACK -> BOOL {
        if (::IsWindowVisible(window))
          reinterpret_cast<std::vector<HWND>*>(context)->push_back(window);
        // TRUE goes on to the next window; FALSE would end the enumeration.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&windows));
  return windows;
}

TargetWindow::TargetWindow() {
  // The constructor waits on this event, so when it returns thread_id_ is set and the thread has
  // made its window calls. Those calls give the thread the message queue that PostThreadMessage in
  // Close needs.
  const HANDLE ready = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
  thread_ = std::thread([this, ready] {
    thread_id_ = ::GetCurrentThreadId();
    WNDCLASSA window_class{};
    window_class.lpfnWndProc = TargetWindowProc;
    window_class.hInstance = ::GetModuleHandleA(nullptr);
    // The class stays registered for the whole process. For a second TargetWindow the registration
    // fails, and CreateWindow uses the class already there.
    window_class.lpszClassName = "KeeperTestTargetWindow";
    ::RegisterClassA(&window_class);
    const HWND window =
        ::CreateWindowA(window_class.lpszClassName, kTargetTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                        700, 500, 200, 100, nullptr, nullptr, window_class.hInstance, nullptr);
    ::SetEvent(ready);
    MSG message;
    while (::GetMessageA(&message, nullptr, 0, 0) > 0) ::DispatchMessageA(&message);
    ::DestroyWindow(window);
  });
  ::WaitForSingleObject(ready, INFINITE);
  ::CloseHandle(ready);
}

TargetWindow::~TargetWindow() { Close(); }

void TargetWindow::Close() {
  // Lets Close be called again, by hand or by the destructor, without joining the thread twice.
  if (!thread_.joinable()) return;
  // The window's own thread destroys it once its message loop has ended.
  ::PostThreadMessageA(thread_id_, WM_QUIT, 0, 0);
  thread_.join();
}

ChildProcess::ChildProcess(const std::string& command_line) {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  // CreateProcessA wants a command line it may write to, which the const parameter does not offer.
  std::string writable = command_line;
  if (!::CreateProcessA(nullptr, writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &info)) {
    throw std::runtime_error("CreateProcess failed for: " + command_line);
  }
  ::CloseHandle(info.hThread);
  // From here on the object owns the process handle, and End and Wait work through it.
  process_.reset(info.hProcess);
}

ChildProcess::~ChildProcess() { End(); }

void ChildProcess::End() {
  // Waiting 0 ms only tests whether the process still runs, so one that has ended by itself is
  // left with its own exit status.
  if (process_ && ::WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT) {
    ::TerminateProcess(process_.get(), 1);
    ::WaitForSingleObject(process_.get(), 5000);
  }
}

std::optional<DWORD> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  if (::WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) {
    return std::nullopt;
  }
  // Reached only after the process has ended, so the status is final and not STILL_ACTIVE standing
  // for a running process.
  DWORD status = 0;
  ::GetExitCodeProcess(process_.get(), &status);
  return status;
}

}  // namespace testbed
