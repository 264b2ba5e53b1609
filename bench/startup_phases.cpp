// Start-up phases, for benchmark builds only: the linker's --wrap puts __wrap_WinMain in
// front of a program's own WinMain, so the shipped code carries none of this. It notes
// when each phase of the start is first reached, on QueryPerformanceCounter, which every
// process reads alike, and writes the ticks to kStartupPhaseFile once every phase has
// been reached. keeper_bench reads them against the moment it started the process.
// Window hooks see the phases from outside the program's code, so Keeper and the bare
// program are observed in exactly the same way.
#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <memory>

#include "bench/startup_phases.h"

namespace {

// Ticks at which each phase was first reached; zero until then. Only the program's main
// thread writes them, from its own hooks.
std::array<LONGLONG, kStartupPhaseCount> reached{};

void WritePhases() noexcept {
  const std::unique_ptr<std::FILE, decltype(&std::fclose)> file(std::fopen(kStartupPhaseFile, "w"),
                                                                &std::fclose);
  if (!file) return;
  for (const LONGLONG ticks : reached) std::fprintf(file.get(), "%lld\n", ticks);
}

void Mark(StartupPhase phase) noexcept {
  auto& ticks = reached.at(static_cast<std::size_t>(phase));
  if (ticks != 0) return;
  LARGE_INTEGER now{};
  ::QueryPerformanceCounter(&now);
  ticks = now.QuadPart;
  if (std::ranges::find(reached, 0) == reached.end()) WritePhases();
}

LRESULT CALLBACK CreationHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  if (code == HCBT_CREATEWND) {
    const auto* creation = reinterpret_cast<const CBT_CREATEWNDA*>(lparam);
    Mark((creation->lpcs->style & WS_CHILD) != 0 ? StartupPhase::kControls : StartupPhase::kWindow);
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

// The first paint is sent by UpdateWindow or queued, whichever comes first.
void NotePaint(UINT message) noexcept {
  if (message == WM_PAINT) Mark(StartupPhase::kPaint);
}

LRESULT CALLBACK SentMessageHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  if (code == HC_ACTION) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    if (sent->message == WM_SHOWWINDOW && sent->wParam != 0 && ::GetParent(sent->hwnd) == nullptr) {
      Mark(StartupPhase::kShow);
    }
    NotePaint(sent->message);
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK QueuedMessageHook(int code, WPARAM wparam, LPARAM lparam) noexcept {
  if (code == HC_ACTION) {
    Mark(StartupPhase::kLoop);
    NotePaint(reinterpret_cast<const MSG*>(lparam)->message);
  }
  return ::CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

// The program's own entry, which the linker renames. --wrap fixes both names.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int WINAPI __real_WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line,
                                     int show);

// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" int WINAPI __wrap_WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR command_line,
                                     int show) {
  Mark(StartupPhase::kEntry);
  // The hooks live as long as the process; they end with it.
  const DWORD thread = ::GetCurrentThreadId();
  ::SetWindowsHookExA(WH_CBT, CreationHook, nullptr, thread);
  ::SetWindowsHookExA(WH_CALLWNDPROC, SentMessageHook, nullptr, thread);
  ::SetWindowsHookExA(WH_GETMESSAGE, QueuedMessageHook, nullptr, thread);
  return __real_WinMain(instance, previous, command_line, show);
}
