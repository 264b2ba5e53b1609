#include "tests/testbed/stand_in.h"

#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "tests/testbed/processes.h"
#include "tests/testbed/target_window.h"

namespace testbed {

namespace {

std::string HiPath(const char* name) { return std::string(kHiDirectory) + name; }

// A file that cannot be opened gives an empty string, so a log that was deleted or not yet written
// reads as no records.
std::string FileText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

}  // namespace

void SetStandInMode(StandInMode mode, std::chrono::milliseconds window_delay) {
  std::ofstream file(HiPath("mode.txt"), std::ios::trunc);
  if (mode == StandInMode::kNoWindow) {
    file << "none\n";
  } else if (window_delay.count() > 0) {
    // A delay of 1500 ms is written as "window-after 1500"; a delay of zero or less falls through
    // to plain "window".
    file << "window-after " << window_delay.count() << '\n';
  } else {
    file << "window\n";
  }
  // A failed open leaves the stream in a failed state, so this one check covers the open as well.
  if (!file) throw std::runtime_error("cannot write " + HiPath("mode.txt"));
}

void RemoveStandIn() {
  ::MoveFileExA(HiPath("Zantrel1.exe").c_str(), HiPath("Zantrel1.away").c_str(),
                MOVEFILE_REPLACE_EXISTING);
}

void RestoreStandIn() {
  ::MoveFileExA(HiPath("Zantrel1.away").c_str(), HiPath("Zantrel1.exe").c_str(),
                MOVEFILE_REPLACE_EXISTING);
}

void ClearLaunches() { ::DeleteFileA(HiPath("launches.log").c_str()); }

std::string StandInCrashes() { return FileText(HiPath("crashes.log")); }

void ClearStandInCrashes() { ::DeleteFileA(HiPath("crashes.log").c_str()); }

bool WaitForTargetWindow(std::chrono::milliseconds timeout) {
  bool shown = false;
  WaitUntil(
      [&shown] {
        shown = ::FindWindowA(nullptr, kTargetTitle) != nullptr;
        // A crash ends the wait early, since waiting out the timeout would then gain nothing;
        // `shown` stays false and is what the caller gets.
        return shown || !StandInCrashes().empty();
      },
      timeout);
  return shown;
}

void EndRunningTargets() { EndProcessesNamed("Zantrel1.exe"); }

std::vector<Launch> ReadLaunches() {
  const std::string text = FileText(HiPath("launches.log"));
  std::vector<Launch> launches;
  std::size_t line_number = 1;
  // Only text up to a newline counts as a line: "a\nb\nc" gives a and b, and c waits for a later
  // read, when its newline is there.
  for (std::size_t start = 0, end = 0; (end = text.find('\n', start)) != std::string::npos;
       start = end + 1, ++line_number) {
    try {
      launches.push_back(ParseLaunch(std::string_view(text).substr(start, end - start)));
    } catch (const std::runtime_error& error) {
      // Raised again with the file and the line, counted from 1, in front of ParseLaunch's
      // message.
      throw std::runtime_error(HiPath("launches.log") + " line " + std::to_string(line_number) +
                               ": " + error.what());
    }
  }
  return launches;
}

std::vector<Launch> WaitForLaunches(std::size_t count, std::chrono::milliseconds timeout) {
  std::vector<Launch> launches;
  // Each try reads the whole log afresh, so after a timeout the caller still gets the launches
  // found by the last read.
  WaitUntil([&] { return (launches = ReadLaunches()).size() >= count; }, timeout);
  return launches;
}

std::vector<Launch> LaunchesCreatedBetween(std::int64_t from_ms, std::int64_t to_ms) {
  auto launches = ReadLaunches();
  // Both ends are included: from 100 to 200 keeps launches created at 100 and at 200 and drops 99
  // and 201.
  std::erase_if(launches, [&](const Launch& launch) {
    return launch.created_ms < from_ms || launch.created_ms > to_ms;
  });
  // The log is in order of recording, which can differ from the order in which the processes were
  // created.
  std::ranges::sort(launches, {}, &Launch::created_ms);
  return launches;
}

}  // namespace testbed
