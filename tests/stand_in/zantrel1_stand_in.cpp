// The stand-in target for tests and the demo: copied to D:\Hi\Zantrel1.exe by the test bed
// and by scripts/run.sh. Each start appends one launch record (tests/testbed/
// launch_record.h) to launches.log beside the executable. Then, as mode.txt beside the
// executable says:
//   (missing) or "none"   show no window and exit at once;
//   "window"              show a top-level window titled "D:\Hi\Zantrel1.exe" until it is closed;
//   "window-after N"      wait N milliseconds, then do as "window".
// A crash appends a line to crashes.log beside the executable (the exception's code and
// address), so that the test bed sees it whatever the test was looking at.
#include <windows.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "classlib/unique_handle.h"
#include "tests/testbed/launch_record.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/target_window.h"

namespace {

// Apart from where a test shows a target window of its own.
constexpr POINT kWindowAt{600, 400};

// The command line after the program's own name.
std::string Arguments() {
  const std::string line = ::GetCommandLineA();
  std::size_t i = 0;
  if (!line.empty() && line[0] == '"') {
    i = line.find('"', 1);
    i = i == std::string::npos ? line.size() : i + 1;
  } else {
    i = line.find(' ');
    if (i == std::string::npos) i = line.size();
  }
  while (i < line.size() && line[i] == ' ') ++i;
  return line.substr(i);
}

std::string CurrentDirectory() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetCurrentDirectoryA(MAX_PATH, path);
  return {path, length};
}

// The show mode the starter asked for, or -1 when it asked none.
int ShowMode() {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoA(&startup);
  return (startup.dwFlags & STARTF_USESHOWWINDOW) != 0 ? startup.wShowWindow : -1;
}

// Holds the named mutex that orders the stand-ins' records, for as long as it lives.
class RecordLock {
 public:
  RecordLock() : mutex_(::CreateMutexA(nullptr, FALSE, "KeeperStandInLaunchRecords")) {
    // A holder ended mid-record leaves the mutex abandoned, and ours all the same.
    if (mutex_) {
      const DWORD result = ::WaitForSingleObject(mutex_.get(), 10000);
      owned_ = result == WAIT_OBJECT_0 || result == WAIT_ABANDONED;
    }
  }
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock() {
    if (owned_) ::ReleaseMutex(mutex_.get());
  }

 private:
  classlib::UniqueHandle mutex_;
  bool owned_ = false;
};

// Appends `line` to the file at `path` in one WriteFile.
void AppendLine(const char* path, std::string_view line) {
  const classlib::UniqueFileHandle file(
      ::CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) return;
  DWORD written = 0;
  ::WriteFile(file.get(), line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
}

// Set before anything can crash; the filter only reads it.
std::string crashes_path;

// Records the crash and lets the process end with the exception's code as its status.
LONG WINAPI RecordCrash(EXCEPTION_POINTERS* exception) noexcept {
  const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
  std::array<char, 64> line{};
  char* end = line.data();
  const auto append = [&](std::uintptr_t value, int base, char after) {
    end = std::to_chars(end, line.data() + line.size() - 1, value, base).ptr;
    *end++ = after;
  };
  append(::GetCurrentProcessId(), 10, '\t');
  append(record.ExceptionCode, 16, '\t');
  append(reinterpret_cast<std::uintptr_t>(record.ExceptionAddress), 16, '\n');
  AppendLine(crashes_path.c_str(),
             std::string_view(line.data(), static_cast<std::size_t>(end - line.data())));
  return EXCEPTION_EXECUTE_HANDLER;
}

// One WriteFile of one whole line, opened for appending, one stand-in at a time: Wine
// does not promise that appends several processes make at the same moment stay whole,
// and hundreds of watchdogs may start the target at once.
void RecordStart(const std::string& directory) {
  testbed::Launch launch;
  launch.time_ms = testbed::NowMs();
  launch.created_ms = testbed::CreatedMs(::GetCurrentProcess());
  launch.process_id = ::GetCurrentProcessId();
  launch.show_mode = ShowMode();
  launch.arguments = Arguments();
  launch.directory = CurrentDirectory();
  const std::string line = testbed::FormatLaunch(launch);
  const RecordLock lock;
  AppendLine((directory + "launches.log").c_str(), line);
}

int ShowWindowUntilClosed() {
  if (testbed::CreateTargetWindow(kWindowAt) == nullptr) return 1;
  testbed::HandleMessagesUntilQuit();
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  const std::string directory = testbed::ProgramDirectory();
  crashes_path = directory + "crashes.log";
  ::SetUnhandledExceptionFilter(RecordCrash);
  RecordStart(directory);

  std::ifstream mode_file(directory + "mode.txt");
  std::string mode;
  long delay_ms = 0;
  mode_file >> mode >> delay_ms;
  if (mode == "window") return ShowWindowUntilClosed();
  if (mode == "window-after") {
    ::Sleep(static_cast<DWORD>(delay_ms));
    return ShowWindowUntilClosed();
  }
  return 0;
}
