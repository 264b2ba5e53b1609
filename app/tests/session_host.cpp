// Keeper with a start of the target that the test holds inside the shell's load or inside
// the shell (app/tests/session_host.h).
#include "app/tests/session_host.h"

#include <windows.h>

#include <string>

#include "app/Unit1.h"
#include "classlib/application.h"
#include "supervision/session.h"
#include "tests/testbed/import_slot.h"
#include "tests/testbed/shell_execute_slot.h"

namespace {

using classlib::Application;

// Set by main before the form exists, read by the starts afterwards.
HANDLE inside = nullptr;
HANDLE release = nullptr;
decltype(&::LoadLibraryExA) system_load_library = nullptr;

// Waits until the test releases the start, handling the messages sent to this thread.
void HoldUntilReleased() noexcept {
  ::SetEvent(inside);
  while (::MsgWaitForMultipleObjects(1, &release, FALSE, INFINITE, QS_SENDMESSAGE) !=
         WAIT_OBJECT_0) {
    MSG message{};
    ::PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
}

HMODULE WINAPI HeldLoadLibraryExA(LPCSTR name, HANDLE file, DWORD flags) {
  const std::string asked = name;
  if (asked.size() >= 11 && ::lstrcmpiA(asked.c_str() + asked.size() - 11, "shell32.dll") == 0) {
    HoldUntilReleased();
  }
  return system_load_library(name, file, flags);
}

HINSTANCE WINAPI HeldShellExecuteA(HWND owner, LPCSTR verb, LPCSTR file, LPCSTR parameters,
                                   LPCSTR directory, INT show) {
  HoldUntilReleased();
  return testbed::SystemShellExecute()(owner, verb, file, parameters, directory, show);
}

}  // namespace

int main(int argc, char** argv) {
  constexpr int kBadArguments = 2;
  if (argc != 3) return kBadArguments;
  const std::string mode = argv[1];
  inside = ::OpenEventA(EVENT_MODIFY_STATE, FALSE, hosts::InsideEvent(argv[2]).c_str());
  release = ::OpenEventA(SYNCHRONIZE, FALSE, hosts::ReleaseEvent(argv[2]).c_str());
  if (inside == nullptr || release == nullptr) return kBadArguments;
  if (mode == hosts::kSlowLoad) {
    system_load_library =
        testbed::ReplaceImport("kernel32.dll", "LoadLibraryExA", &HeldLoadLibraryExA);
  } else if (mode == hosts::kHeldShell) {
    testbed::HandOutShellExecute(&HeldShellExecuteA);
  } else {
    return kBadArguments;
  }
  try {
    Application->OnSessionEnd = &supervision::HoldStartsWhileTheSessionEnds;
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const classlib::Exception& exception) {
    Application->ShowException(exception);
  }
  Application->Halt(0);
}
