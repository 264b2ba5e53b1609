// suite_runner [--stand-in EXE] [--timeout SECONDS] PROGRAM [ARGS...]
//
// Runs one Windows test suite in Keeper's test bed with Windows' own means, and exits with
// the suite's status:
//  - drive D: for the run, with the stand-in EXE as D:\Hi\Zantrel1.exe: mapped for the
//    user's session to a fresh folder where D: is free, or D:\Hi made on a D: that is taken,
//    where it can be (tests/runner/run_drive.h); the run stops at once, saying why in one
//    line, where neither can be had;
//  - the suite and everything it starts in a job object, which ends whatever is left
//    running when the suite has ended, or after SECONDS (status 124 then);
//  - afterwards what the run made on D: is removed, and the mapping with it.
// The same program serves on Windows itself (ctest --preset win32) and under Wine, where
// scripts/wine-run gives it the prefix, the display and a D: of the test bed's own.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/runner/run_drive.h"
#include "tests/runner/run_error.h"
#include "tests/runner/suite_job.h"

namespace {

constexpr int kTimedOut = 124;
constexpr int kUsage = 2;
constexpr int kCannotRun = 3;
constexpr std::chrono::seconds kDefaultTimeout{300};

struct Options {
  std::filesystem::path stand_in;
  std::chrono::seconds timeout = kDefaultTimeout;
  std::vector<std::string> command;
};

void Usage() {
  std::fputs("usage: suite_runner [--stand-in EXE] [--timeout SECONDS] PROGRAM [ARGS...]\n",
             stderr);
}

std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  int i = 1;
  for (; i + 1 < argc && std::string_view(argv[i]).starts_with("--"); i += 2) {
    const std::string_view name = argv[i];
    const std::string value = argv[i + 1];
    if (name == "--stand-in") {
      options.stand_in = value;
    } else if (name == "--timeout") {
      std::size_t used = 0;
      long seconds = 0;
      try {
        seconds = std::stol(value, &used);
      } catch (const std::exception&) {
        used = 0;
      }
      if (used != value.size() || seconds <= 0) {
        std::fprintf(stderr, "suite_runner: --timeout %s: not a count of seconds\n", value.c_str());
        return std::nullopt;
      }
      options.timeout = std::chrono::seconds(seconds);
    } else {
      std::fprintf(stderr, "suite_runner: unknown option %s\n", argv[i]);
      return std::nullopt;
    }
  }
  for (; i < argc; ++i) options.command.emplace_back(argv[i]);
  if (options.command.empty()) return std::nullopt;
  return options;
}

// One argument as the C runtime's parser reads it back: quoted where it holds a space, a
// tab or a quote, or is empty, with the backslashes before each quote doubled.
std::string Quoted(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  return quoted + '"';
}

std::string CommandLine(const std::vector<std::string>& command) {
  std::string line;
  for (const std::string& argument : command) {
    if (!line.empty()) line += ' ';
    line += Quoted(argument);
  }
  return line;
}

// Ctrl+C reaches the suite too, which ends; the runner then clears up after it.
BOOL WINAPI OnConsoleControl(DWORD /*event*/) { return TRUE; }

int Run(const Options& options) {
  std::optional<runner::RunDrive> drive;
  if (!options.stand_in.empty()) drive.emplace(options.stand_in);
  runner::SuiteJob job(CommandLine(options.command));
  const std::optional<DWORD> status = job.Wait(options.timeout);
  if (!status) {
    std::fprintf(stderr, "suite_runner: %s did not end within %lld s\n",
                 options.command.front().c_str(), static_cast<long long>(options.timeout.count()));
  }
  job.EndLeftovers();
  return status ? static_cast<int>(*status) : kTimedOut;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    const std::optional<Options> options = Parse(argc, argv);
    if (!options) {
      Usage();
      return kUsage;
    }
    ::SetConsoleCtrlHandler(OnConsoleControl, TRUE);
    return Run(*options);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "suite_runner: %s\n", error.what());
    return kCannotRun;
  }
}
