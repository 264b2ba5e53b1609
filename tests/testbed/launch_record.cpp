/*
 * Turns a launch into one line of tab-separated name=value fields and back. Both directions go by
 * position in kFieldNames, so the values listed in FormatLaunch and the indices used in
 * ParseLaunch must follow its order. Parsing takes the fields in any order, but throws
 * std::runtime_error on an unknown, repeated or missing one.
 */
#include "tests/testbed/launch_record.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <stdexcept>

namespace testbed {

namespace {

// The fields in the order they are written.
constexpr std::array<std::string_view, 6> kFieldNames{"time", "created",   "process",
                                                      "show", "arguments", "directory"};

// A tab or line break inside a value would split the field or the record. Parsing does not restore
// them: "a\tb" comes back as "a b".
std::string OneLine(std::string text) {
  std::ranges::replace_if(
      text, [](char c) { return c == '\t' || c == '\r' || c == '\n'; }, ' ');
  return text;
}

template <typename Number>
Number NumberField(std::string_view name, std::string_view text) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that does not fit, so "12x" gives 12 without an error;
  // the end check rejects it.
  if (error != std::errc{} || end != text.data() + text.size()) {
    throw std::runtime_error("launch record: " + std::string(name) + " is not a number: '" +
                             std::string(text) + "'");
  }
  return value;
}

}  // namespace

std::string FormatLaunch(const Launch& launch) {
  const std::array<std::string, kFieldNames.size()> values{
      std::to_string(launch.time_ms),    std::to_string(launch.created_ms),
      std::to_string(launch.process_id), std::to_string(launch.show_mode),
      OneLine(launch.arguments),         OneLine(launch.directory)};
  std::string line;
  for (std::size_t i = 0; i < values.size(); ++i) {
    line.append(i == 0 ? "" : "\t").append(kFieldNames[i]).append("=").append(values[i]);
  }
  return line + '\n';
}

// Expects the line without its final newline, which would otherwise stay in the last field's
// value.
Launch ParseLaunch(std::string_view line) {
  std::array<std::string_view, kFieldNames.size()> values{};
  std::array<bool, kFieldNames.size()> seen{};
  while (!line.empty()) {
    const std::string_view field = line.substr(0, line.find('\t'));
    // No tab follows the last field: for "show=5" the step would be 7 with 6 characters left,
    // hence the min.
    line.remove_prefix(std::min(line.size(), field.size() + 1));
    // Only the first equals sign separates, so a value may contain more.
    const std::size_t equals = field.find('=');
    const auto known = std::ranges::find(kFieldNames, field.substr(0, equals));
    if (equals == std::string_view::npos || known == kFieldNames.end()) {
      throw std::runtime_error("launch record: unknown field '" + std::string(field) + "'");
    }
    const auto index = static_cast<std::size_t>(known - kFieldNames.begin());
    if (seen[index]) throw std::runtime_error("launch record: " + std::string(*known) + " twice");
    seen[index] = true;
    values[index] = field.substr(equals + 1);
  }
  if (const auto missing = std::ranges::find(seen, false); missing != seen.end()) {
    throw std::runtime_error(
        "launch record: no " +
        std::string(kFieldNames[static_cast<std::size_t>(missing - seen.begin())]));
  }
  Launch launch;
  launch.time_ms = NumberField<std::int64_t>(kFieldNames[0], values[0]);
  launch.created_ms = NumberField<std::int64_t>(kFieldNames[1], values[1]);
  launch.process_id = NumberField<DWORD>(kFieldNames[2], values[2]);
  launch.show_mode = NumberField<int>(kFieldNames[3], values[3]);
  launch.arguments = values[4];
  launch.directory = values[5];
  return launch;
}

}  // namespace testbed
