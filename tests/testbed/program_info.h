#pragma once

// What the stand-in target and the tests both need to know about the running program.

#include <windows.h>

#include <cstdint>
#include <string>

namespace testbed {

// Wall-clock milliseconds, comparable between processes.
inline std::int64_t NowMs() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  const auto ticks = (static_cast<std::uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000);
}

// The folder of the running program, with a trailing backslash.
inline std::string ProgramDirectory() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string result(path, length);
  return result.substr(0, result.find_last_of('\\') + 1);
}

}  // namespace testbed
