#include "classlib/application.h"

#include <exception>

#include "classlib/dialogs.h"
#include "classlib/exception_report.h"
#include "classlib/message_loop.h"
#include "classlib/system_error.h"

namespace classlib {

namespace {

TApplication the_application;

// The window state the program was started to show its main window in: minimised from a
// shortcut set to "Minimized" or `start /min`, maximised from one set to "Maximized",
// otherwise normal. Asked explicitly: whether the system applies the start-up show
// command to a program's first window by itself is its guess, not a promise.
TWindowState StartUpWindowState() noexcept {
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  ::GetStartupInfoA(&startup);
  if ((startup.dwFlags & STARTF_USESHOWWINDOW) == 0) return TWindowState::wsNormal;
  switch (startup.wShowWindow) {
    case SW_SHOWMINIMIZED:
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
      return TWindowState::wsMinimized;
    case SW_SHOWMAXIMIZED:
      return TWindowState::wsMaximized;
    default:
      return TWindowState::wsNormal;
  }
}

}  // namespace

TApplication* const Application = &the_application;

TApplication::TApplication() noexcept : TComponent(nullptr) {
  SetExceptionReporter([]() noexcept { Application->HandleException(); });
}

void TApplication::ComponentClosed(TComponent& component) {
  if (&component == main_form_) Terminate();
}

void TApplication::ComponentSessionEnd(TComponent& component, TSessionEnd phase) noexcept {
  if (&component != main_form_) return;
  if (OnSessionEnd != nullptr) OnSessionEnd(phase);
  if (phase == TSessionEnd::seEnding) Halt(0);
}

void TApplication::Run() {
  if (main_form_ == nullptr) return;
  main_form_->SetWindowState(StartUpWindowState());
  main_form_->Show();
  MSG message{};
  for (;;) {
    const BOOL result = ::GetMessageA(&message, nullptr, 0, 0);
    if (result == 0) return;
    if (result == -1) RaiseLastError("GetMessageA");
    HandleMessage(message);
  }
}

void TApplication::Terminate() noexcept { ::PostQuitMessage(0); }

void TApplication::Halt(UINT status) noexcept {
  main_form_ = nullptr;
  ::TerminateProcess(::GetCurrentProcess(), status);
  ::ExitProcess(status);  // only if the system refused to end the process at once
}

void TApplication::ShowException(const Exception& E) noexcept { ShowErrorBox(E.what()); }

void TApplication::HandleException() noexcept {
  try {
    throw;
  } catch (const Exception& e) {
    ShowException(e);
  } catch (const std::exception& e) {
    ShowErrorBox(e.what());
  } catch (...) {
    ShowErrorBox("An exception of an unknown kind was raised.");
  }
}

}  // namespace classlib
