#pragma once

// One start of the stand-in target as it records it: one line of D:\Hi\launches.log, a
// tab between named fields,
//   time=<ms> created=<ms> process=<id> show=<mode> arguments=<text> directory=<text>
// written by the stand-in and read back by the tests and by scripts/run.sh, which look
// fields up by these names. A tab, carriage return or newline in a text is written as a
// space, so that a record is always one line of six fields.

#include <windows.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace testbed {

struct Launch {
  std::int64_t time_ms = 0;     // when the stand-in recorded its start (NowMs clock)
  std::int64_t created_ms = 0;  // when its process was created, inside the caller's shell call
  DWORD process_id = 0;
  int show_mode = -1;  // the show mode it was started with; -1 when the starter gave none
  std::string arguments;
  std::string directory;
};

// The record's line, ending in a newline.
std::string FormatLaunch(const Launch& launch);
// Reads one line (without its newline); throws std::runtime_error naming the field that
// is wrong or missing.
Launch ParseLaunch(std::string_view line);

}  // namespace testbed
