// The stand-in target for tests: copied to D:\Hi\Zantrel1.exe by the test bed. Each start
// appends one line to launches.log beside the executable:
//   <milliseconds since 1601>\t<process id>\t<arguments>\t<current directory>
// Then, as mode.txt beside the executable says:
//   (missing) or "none"   show no window and exit at once;
//   "window"              show a top-level window titled "D:\Hi\Zantrel1.exe" until it is closed;
//   "window-after N"      wait N milliseconds, then do as "window".
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/testbed/program_info.h"

namespace {

constexpr char kWindowTitle[] = "D:\\Hi\\Zantrel1.exe";
constexpr char kWindowClass[] = "KeeperStandInTarget";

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

// One WriteFile of one whole line, opened for appending: concurrent starts do not tear
// each other's lines.
void RecordStart(const std::string& directory) {
  std::ostringstream line;
  line << testbed::NowMs() << '\t' << ::GetCurrentProcessId() << '\t' << Arguments() << '\t'
       << CurrentDirectory() << '\n';
  const std::string text = line.str();
  const HANDLE file = ::CreateFileA((directory + "launches.log").c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  ::CloseHandle(file);
}

LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_DESTROY) {
    ::PostQuitMessage(0);
    return 0;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

int ShowWindowUntilClosed(HINSTANCE instance) {
  WNDCLASSA window_class{};
  window_class.lpfnWndProc = WindowProc;
  window_class.hInstance = instance;
  window_class.lpszClassName = kWindowClass;
  window_class.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  ::RegisterClassA(&window_class);
  const HWND window = ::CreateWindowA(kWindowClass, kWindowTitle, WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                                      600, 400, 240, 120, nullptr, nullptr, instance, nullptr);
  if (window == nullptr) return 1;
  MSG message;
  while (::GetMessageA(&message, nullptr, 0, 0) > 0) {
    ::TranslateMessage(&message);
    ::DispatchMessageA(&message);
  }
  return 0;
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  const std::string directory = testbed::ProgramDirectory();
  RecordStart(directory);

  std::ifstream mode_file(directory + "mode.txt");
  std::string mode;
  long delay_ms = 0;
  mode_file >> mode >> delay_ms;
  if (mode == "window") return ShowWindowUntilClosed(instance);
  if (mode == "window-after") {
    ::Sleep(static_cast<DWORD>(delay_ms));
    return ShowWindowUntilClosed(instance);
  }
  return 0;
}
