#include "bench/bench_support.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstddef>
#include <fstream>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "supervision/Unit2.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"

namespace bench {
namespace {

// Children hand their figures back through this file, one line of numbers.
constexpr char kResultFile[] = "D:\\Hi\\bench-result.txt";

std::string KindName(Kind kind) { return kind == Kind::kWatchdog ? "watchdog" : "bare"; }

// The bare baseline: what a watchdog does, written straight against Win32.
DWORD WINAPI BareWatchdog(LPVOID) {
  for (;;) {
    if (::FindWindowA(nullptr, "D:\\Hi\\Zantrel1.exe") == nullptr) {
      ::ShellExecuteA(nullptr, "open", "Zantrel1", "exe", "D:\\Hi\\", SW_SHOW);
    }
    ::Sleep(1000);
  }
}

}  // namespace

std::string Fixed(double value, int decimals) {
  std::ostringstream text;
  text << std::fixed << std::setprecision(decimals) << value;
  return text.str();
}

std::string Ratio(double ours, double bare) {
  return bare > 0 ? Fixed(ours / bare, 2) + "x" : "n/a";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double Minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

std::vector<HWND> TopLevelWindowsTitled(const char* title) {
  std::vector<HWND> windows;
  for (HWND window = ::FindWindowExA(nullptr, nullptr, nullptr, title); window != nullptr;
       window = ::FindWindowExA(nullptr, window, nullptr, title)) {
    windows.push_back(window);
  }
  return windows;
}

HWND VisibleForm1Of(DWORD process_id) {
  for (const HWND window : TopLevelWindowsTitled("Form1")) {
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner == process_id && ::IsWindowVisible(window)) return window;
  }
  return nullptr;
}

void PrintRow(const std::string& figure, const std::string& keeper, const std::string& bare,
              const std::string& ratio, const std::string& goal) {
  std::cout << "| " << figure << " | " << keeper << " | " << bare << " | " << ratio << " | " << goal
            << " |\n"
            << std::flush;  // each row as soon as it is measured, also into a pipe
}

bool StartThread(Kind kind, std::vector<classlib::UniqueHandle>& bare_threads) {
  if (kind == Kind::kWatchdog) {
    // The watchdog owns itself. Asking it right away is safe: a running watchdog is never
    // deleted, and a refused one only by the next watchdog's construction.
    const auto* const watchdog = new TMyThread(false);
    return watchdog->Started();
  }
  classlib::UniqueHandle thread(::CreateThread(nullptr, 0, BareWatchdog, nullptr, 0, nullptr));
  if (!thread) return false;
  bare_threads.push_back(std::move(thread));
  return true;
}

[[noreturn]] void Finish(const std::vector<double>& figures) {
  {
    std::ofstream file(kResultFile, std::ios::trunc);
    for (const double figure : figures) file << std::setprecision(17) << figure << ' ';
    file << '\n';
  }
  ::ExitProcess(0);
}

[[noreturn]] void Fail(const char* why) {
  std::cerr << "keeper_bench: " << why << '\n';
  ::ExitProcess(1);
}

std::vector<double> RunChild(const std::string& arguments, std::chrono::milliseconds timeout) {
  ::DeleteFileA(kResultFile);
  testbed::ChildProcess child(Quoted(testbed::ProgramPath()) + " " + arguments);
  const auto status = child.Wait(timeout);
  if (!status) throw std::runtime_error("'" + arguments + "' did not finish in time");
  std::ifstream file(kResultFile);
  std::vector<double> figures;
  double figure = 0;
  while (file >> figure) figures.push_back(figure);
  if (*status != 0 || figures.empty()) {
    throw std::runtime_error("'" + arguments + "' failed with status " + std::to_string(*status));
  }
  return figures;
}

std::string ChildArguments(std::string_view mode, Kind kind, const std::vector<int>& numbers) {
  std::string arguments = std::string(mode) + " " + KindName(kind);
  for (const int number : numbers) arguments += " " + std::to_string(number);
  return arguments;
}

}  // namespace bench
