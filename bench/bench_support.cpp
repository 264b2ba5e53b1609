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
#include "supervision/target.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/refusing_create_thread.h"
#include "tests/testbed/stand_in.h"

namespace bench {
namespace {

// Children hand their figures back through this file in the stand-in's folder, one line
// of numbers.
std::string ResultFile() { return std::string(testbed::kHiDirectory) + "bench-result.txt"; }

std::string KindName(Kind kind) { return kind == Kind::kWatchdog ? "watchdog" : "bare"; }

// The bare baseline: what a watchdog does, written straight against Win32.
DWORD WINAPI BareWatchdog(LPVOID) {
  const supervision::TargetDescriptor& target = supervision::kTarget;
  for (;;) {
    if (::FindWindowA(target.window_class, target.window_title) == nullptr) {
      ::ShellExecuteA(target.owner_window, target.verb, target.file, target.parameters,
                      target.directory, target.show_mode);
    }
    ::Sleep(TMyThread::kCycleMs);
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

double Minimum(const std::vector<double>& values) {
  return *std::min_element(values.begin(), values.end());
}

double MsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string Quoted(const std::string& path) { return "\"" + path + "\""; }

void PrintRow(const std::string& figure, const std::string& keeper, const std::string& bare,
              const std::string& ratio, const std::string& goal) {
  std::cout << "| " << figure << " | " << keeper << " | " << bare << " | " << ratio << " | " << goal
            << " |\n"
            << std::flush;  // each row as soon as it is measured, also into a pipe
}

bool StartThread(Kind kind, std::vector<classlib::UniqueHandle>& bare_threads) {
  if (kind == Kind::kWatchdog) {
    // The watchdog owns itself: once constructed it may already be gone (a refused one is
    // deleted on a pool thread), so whether it got its thread is read from this program's
    // CreateThread, which counts the calls that made none.
    const long failed = testbed::FailedThreadCreations();
    new TMyThread(false);
    return testbed::FailedThreadCreations() == failed;
  }
  classlib::UniqueHandle thread(::CreateThread(nullptr, 0, BareWatchdog, nullptr, 0, nullptr));
  if (!thread) return false;
  bare_threads.push_back(std::move(thread));
  return true;
}

[[noreturn]] void Finish(const std::vector<double>& figures) {
  {
    std::ofstream file(ResultFile(), std::ios::trunc);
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
  ::DeleteFileA(ResultFile().c_str());
  testbed::ChildProcess child(Quoted(testbed::ProgramPath()) + " " + arguments);
  const auto status = child.Wait(timeout);
  if (!status) throw std::runtime_error("'" + arguments + "' did not finish in time");
  std::ifstream file(ResultFile());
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
