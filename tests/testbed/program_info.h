#pragma once

// What the stand-in target and the tests both need to know about the running program.

#include <windows.h>

#include <cstdint>
#include <string>

namespace testbed {

// Milliseconds since 1601 of a system time: the clock every process shares.
inline std::int64_t MsOf(const FILETIME& time) {
  const auto ticks = (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  return static_cast<std::int64_t>(ticks / 10000);
}

// Wall-clock milliseconds, comparable between processes.
inline std::int64_t NowMs() {
  FILETIME now{};
  ::GetSystemTimeAsFileTime(&now);
  return MsOf(now);
}

// When a process was created, on the NowMs clock; 0 when the system cannot say.
inline std::int64_t CreatedMs(HANDLE process) {
  FILETIME created{};
  FILETIME exited{};
  FILETIME kernel{};
  FILETIME user{};
  return ::GetProcessTimes(process, &created, &exited, &kernel, &user) ? MsOf(created) : 0;
}

// The full path of the running program.
inline std::string ProgramPath() {
  char path[MAX_PATH] = {};
  const DWORD length = ::GetModuleFileNameA(nullptr, path, MAX_PATH);
  return {path, length};
}

// The running program's PE headers, as the loader mapped them.
inline const IMAGE_NT_HEADERS& ProgramHeaders() {
  const auto* const base = reinterpret_cast<const BYTE*>(::GetModuleHandleA(nullptr));
  const auto* const dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  return *reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
}

// The folder of the running program, with a trailing backslash.
inline std::string ProgramDirectory() {
  const std::string path = ProgramPath();
  return path.substr(0, path.find_last_of('\\') + 1);
}

}  // namespace testbed
