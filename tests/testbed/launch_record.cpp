#include "tests/testbed/launch_record.h"

#include <charconv>
#include <stdexcept>
#include <vector>

namespace testbed {

namespace {

constexpr std::size_t kFieldCount = 6;

template <typename Number>
Number NumberField(std::string_view text, const char* name) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) {
    throw std::runtime_error("launch record: " + std::string(name) + " is not a number: '" +
                             std::string(text) + "'");
  }
  return value;
}

}  // namespace

std::string FormatLaunch(const Launch& launch) {
  return std::to_string(launch.time_ms) + '\t' + std::to_string(launch.created_ms) + '\t' +
         std::to_string(launch.process_id) + '\t' + std::to_string(launch.show_mode) + '\t' +
         launch.arguments + '\t' + launch.directory + '\n';
}

Launch ParseLaunch(std::string_view line) {
  std::vector<std::string_view> fields;
  // The directory comes last and keeps any tab it holds.
  while (fields.size() + 1 < kFieldCount) {
    const std::size_t tab = line.find('\t');
    if (tab == std::string_view::npos) break;
    fields.push_back(line.substr(0, tab));
    line.remove_prefix(tab + 1);
  }
  fields.push_back(line);
  if (fields.size() != kFieldCount) {
    throw std::runtime_error("launch record: " + std::to_string(fields.size()) + " fields, not " +
                             std::to_string(kFieldCount));
  }
  Launch launch;
  launch.time_ms = NumberField<std::int64_t>(fields[0], "time");
  launch.created_ms = NumberField<std::int64_t>(fields[1], "creation time");
  launch.process_id = NumberField<DWORD>(fields[2], "process id");
  launch.show_mode = NumberField<int>(fields[3], "show mode");
  launch.arguments = fields[4];
  launch.directory = fields[5];
  return launch;
}

}  // namespace testbed
