// Keeper's benchmarks. Every figure is measured next to a bare Win32 baseline in the same
// run and printed with the ratio of the two, because the machines they run on are shared
// and noisy. They print figures and judge nothing.
//
//   keeper_bench [--only start-up|capacity|cost|relaunch] [--starts N] [--runs N]
//                [--cap N] [--watchdogs N] [--seconds N] [--rounds N] [--cycles N]
//                [--also-keeper PATH]
//
// --also-keeper names another build of Keeper.exe (a Windows path, such as
// Z:\work\old\build\win64\app\Keeper.exe), given once for each, whose start-up and CPU are
// measured beside this tree's in the same run, taking turns with it.
//
// Runs in the test bed, with the stand-in target at D:\Hi\Zantrel1.exe. A measurement that
// starts threads runs in a child process of this program, so that its threads end with it:
//   keeper_bench capacity watchdog|bare CAP
//   keeper_bench cost watchdog|bare COUNT SECONDS
//   keeper_bench relaunch-host watchdog|bare
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <functional>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_support.h"
#include "bench/benchmarks.h"

namespace {

using bench::Kind;
using bench::Settings;

struct CountOption {
  std::string_view name;
  int Settings::*field;
};

constexpr CountOption kCountOptions[] = {
    {"--starts", &Settings::starts},   {"--runs", &Settings::runs},
    {"--cap", &Settings::cap},         {"--watchdogs", &Settings::watchdogs},
    {"--seconds", &Settings::seconds}, {"--rounds", &Settings::rounds},
    {"--cycles", &Settings::cycles},
};

constexpr std::string_view kSections[] = {"start-up", "capacity", "cost", "relaunch"};

int ParseCount(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value <= 0) {
    throw std::invalid_argument("not a positive count: '" + std::string(text) + "'");
  }
  return value;
}

Kind ParseKind(std::string_view text) {
  if (text == "watchdog") return Kind::kWatchdog;
  if (text == "bare") return Kind::kBare;
  throw std::invalid_argument("unknown kind '" + std::string(text) + "' (watchdog or bare)");
}

void Progress(const std::string& what) { std::cerr << "bench: " << what << '\n'; }

// Runs one group of figures; a group that fails says why in its row and the rest go on.
void Section(const Settings& settings, const std::string& name,
             const std::function<void(const Settings&)>& body) {
  if (!settings.only.empty() && settings.only != name) return;
  Progress(name);
  try {
    body(settings);
  } catch (const std::exception& error) {
    bench::PrintRow(name, std::string("failed: ") + error.what(), "", "", "");
  }
}

Settings ParseSettings(const std::vector<std::string_view>& arguments) {
  Settings settings;
  for (std::size_t i = 0; i < arguments.size(); i += 2) {
    const std::string option(arguments[i]);
    if (i + 1 >= arguments.size()) throw std::invalid_argument("option without a value: " + option);
    const std::string_view value = arguments[i + 1];
    if (option == "--also-keeper") {
      settings.also_keepers.emplace_back(value);
      continue;
    }
    if (option == "--only") {
      if (std::find(std::begin(kSections), std::end(kSections), value) == std::end(kSections)) {
        throw std::invalid_argument("unknown group of figures: " + std::string(value));
      }
      settings.only = value;
      continue;
    }
    const auto* const count = std::find_if(std::begin(kCountOptions), std::end(kCountOptions),
                                           [&](const CountOption& o) { return o.name == option; });
    if (count == std::end(kCountOptions)) throw std::invalid_argument("unknown option: " + option);
    settings.*(count->field) = ParseCount(value);
  }
  return settings;
}

int Run(const std::vector<std::string_view>& arguments) {
  const auto has = [&](std::string_view mode, std::size_t count) {
    return !arguments.empty() && arguments[0] == mode && arguments.size() == count;
  };
  if (has("capacity", 3)) {
    bench::CapacityChild(ParseKind(arguments[1]), ParseCount(arguments[2]));
  }
  if (has("cost", 4)) {
    bench::CostChild(ParseKind(arguments[1]), ParseCount(arguments[2]), ParseCount(arguments[3]));
  }
  if (has("relaunch-host", 2)) bench::RelaunchHostChild(ParseKind(arguments[1]));

  const Settings settings = ParseSettings(arguments);
  bench::PrintRow("figure", "Keeper", "bare Win32", "ratio", "goal");
  bench::PrintRow("---", "---", "---", "---", "---");
  Section(settings, "start-up", bench::BenchStartUp);
  Section(settings, "capacity", bench::BenchCapacity);
  Section(settings, "cost", bench::BenchCost);
  Section(settings, "relaunch", bench::BenchRelaunch);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string_view>(argv + 1, argv + argc));
  } catch (const std::exception& error) {
    std::cerr << "keeper_bench: " << error.what() << '\n';
    return 2;
  }
}
