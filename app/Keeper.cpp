#include <windows.h>

#include "app/Unit1.h"
#include "app/dll_search.h"
#include "classlib/application.h"
#include "supervision/session.h"

using classlib::Application;

int WINAPI WinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, LPSTR /*command_line*/,
                   int /*show*/) {
  keeper::LoadDllsFromTheSystemFolderOnly();
  UINT status = 0;
  try {
    Application->Initialize();
    // Nothing starts the target while the Windows session may be ending, nor after it ends.
    Application->OnSessionEnd = &supervision::HoldStartsWhileTheSessionEnds;
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const classlib::Exception& exception) {
    Application->ShowException(exception);
    // A failure that was reported still exits with status 1, so that whoever started
    // Keeper can tell it from a normal end.
    status = 1;
  }
  // Watchdogs are still running: end the process at once rather than through the
  // system's exit, which can hang while they are inside the shell.
  Application->Halt(status);
}
