#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <utility>

#include "classlib/component.h"
#include "classlib/exception.h"
#include "classlib/form.h"
#include "classlib/program_title.h"

namespace classlib {

// The program's application object: creates the forms, runs the message loop on the
// main thread and reports exceptions. It owns every form it creates, learns as their
// owner when one is closed, and ends the message loop when that is the main form; it
// learns from the main form of the Windows session's end, tells the program
// (OnSessionEnd), and ends the process when the session ends. It sits
// on top of the class layer: the windows report what they catch through the reporter it
// installs (exception_report.h), and boxes take their caption from the program's title.
class TApplication : public TComponent {
 public:
  // Built before the program's entry runs; installs the application's exception handler
  // as the reporter of the windows' edge.
  TApplication() noexcept;

  // The program's entry calls it first, as the class library's programs do; construction
  // has already prepared everything.
  void Initialize() noexcept {}
  // Builds a form of class T with the application as owner, makes its window once the
  // object is whole, and stores it in `reference`; the first form becomes the main form.
  // If building fails, `reference` is null and the exception passes on.
  template <class T>
  void CreateForm(T*& reference) {
    reference = nullptr;
    auto made = std::make_unique<T>(this);
    made->HandleNeeded();
    T& form = Adopt(std::move(made));
    if (main_form_ == nullptr) main_form_ = &form;
    reference = &form;
  }
  // Shows the main form as the program was started to show it (minimised, maximised or
  // normal) and handles messages until the application is told to end.
  void Run();
  // Ends the message loop: Run returns once the messages queued before are handled.
  void Terminate() noexcept;
  // Ends the process with `status` at once; the application's forms and their windows go
  // with it. Threads that own themselves may still be running, inside system calls; the
  // system's usual exit would notify every loaded library while they are, and destroying
  // the windows one by one would wait on the common controls' own locks, either of which
  // can hang the exit for good when hundreds of watchdogs are busy in the shell. Ended at
  // once, they end wherever they stand: one inside the shell's CreateProcess may leave
  // behind a process it created and never resumed.
  [[noreturn]] void Halt(UINT status) noexcept;

  // Reports an exception in a message box with the error icon.
  void ShowException(const Exception& E) noexcept;
  // Reports the exception being handled; call it only inside a catch block.
  void HandleException() noexcept;

  [[nodiscard]] TForm* MainForm() const noexcept { return main_form_; }
  // The program file's name without its extension.
  [[nodiscard]] const std::string& Title() const noexcept { return ProgramTitle(); }

  // What the program is told of the Windows session's end, on the main thread, before
  // the application acts on it and, for the query, before the form answers; it must not
  // throw, and what it takes delays the answer. Null: nothing.
  using TSessionEvent = void (*)(TSessionEnd phase) noexcept;
  TSessionEvent OnSessionEnd = nullptr;

  // Closing the main form ends the message loop.
  void ComponentClosed(TComponent& component) override;
  // The main form's word on the session's end goes to OnSessionEnd. A session that ends
  // then ends the process with status 0 (Halt) at once, as closing the main form does once
  // the loop returns: the system may end the process any moment after it has been told.
  // The system sends WM_ENDSESSION, so whatever loop runs handles it, a message box's
  // modal loop too, and the process ends from there.
  void ComponentSessionEnd(TComponent& component, TSessionEnd phase) noexcept override;

 private:
  TForm* main_form_ = nullptr;
};

// The one application object, made before the program's entry runs. An entry that returns
// leaves it to be destroyed with the forms it owns; Keeper's entry ends the process with
// Halt instead, and the object goes with the process.
extern TApplication* const Application;

}  // namespace classlib
