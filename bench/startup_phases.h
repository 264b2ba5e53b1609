#pragma once

#include <cstddef>

// The phases of a program's start that the benchmark builds note (startup_phases.cpp),
// in the order they are reached, and where they leave the ticks for keeper_bench.
enum class StartupPhase : std::size_t {
  kEntry,     // WinMain entered: the loader and the run time's start are behind
  kWindow,    // the main window is about to be created
  kControls,  // the first button is about to be created
  kShow,      // the main window is being shown
  kPaint,     // the first paint was asked for
  kLoop,      // the message loop took its first message
};

inline constexpr std::size_t kStartupPhaseCount = static_cast<std::size_t>(StartupPhase::kLoop) + 1;

inline constexpr char kStartupPhaseFile[] = "D:\\Hi\\startup-phases.txt";
