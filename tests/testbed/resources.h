#pragma once

// Reading the raw-data resources of an executable file, as stored, without running it.

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

namespace testbed {

// Raises std::runtime_error naming the call, the file and the calling thread's last error.
[[noreturn]] void ThrowLastError(const std::string& call, const std::string& path);

// The raw-data resource `name` of an executable, as stored.
std::vector<std::uint8_t> ReadRcData(const std::string& exe_path, const char* name);
// The languages the executable holds the raw-data resource `name` in; raises when none.
std::vector<WORD> RcDataLanguages(const std::string& exe_path, const char* name);

}  // namespace testbed
