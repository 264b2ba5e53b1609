#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <string_view>

#include "classlib/component.h"
#include "classlib/exception.h"
#include "classlib/form.h"

namespace classlib {

// The program's application object: creates the forms, runs the message loop on the
// main thread and reports exceptions. It owns every form it creates.
class TApplication : public TComponent {
 public:
  using InitProcedure = void (*)();

  // Built before the program's entry runs, where nothing could catch an exception: a
  // failure to allocate the title this early ends the process either way.
  TApplication() noexcept;

  // Runs the start-up hook, if one is installed.
  void Initialize();
  // Builds a form of class T with the application as owner and stores it in
  // `reference`; the first form becomes the main form. If building fails, `reference`
  // is null and the exception passes on.
  template <class T>
  void CreateForm(T*& reference) {
    reference = nullptr;
    T& form = Adopt(TForm::Create<T>(this));
    if (main_form_ == nullptr) main_form_ = &form;
    reference = &form;
  }
  // Shows the main form as the program was started to show it (minimised, maximised or
  // normal) and handles messages until the application is told to end.
  void Run();
  // Handles the messages waiting in the queue, as Run would, and returns.
  void ProcessMessages();
  // Ends the message loop: Run returns once the messages queued before are handled.
  void Terminate() noexcept;
  // Ends the process with `status` at once; the application's forms and their windows go
  // with it. Threads that own themselves may still be running, inside system calls; the
  // system's usual exit would notify every loaded library while they are, and destroying
  // the windows one by one would wait on the common controls' own locks, either of which
  // can hang the exit for good when hundreds of watchdogs are busy in the shell. Ending
  // the process at once leaves them nothing to race: they end wherever they stand.
  [[noreturn]] void Halt(UINT status) noexcept;

  // Reports an exception in a message box with the error icon.
  void ShowException(const Exception& E) noexcept;
  // Reports the exception being handled; call it only inside a catch block.
  void HandleException() noexcept;

  [[nodiscard]] TForm* MainForm() const noexcept { return main_form_; }
  // The program file's name without its extension.
  [[nodiscard]] const std::string& Title() const noexcept { return title_; }
  void SetInitProc(InitProcedure procedure) noexcept { init_proc_ = procedure; }

 private:
  static void Dispatch(MSG& message);

  std::string title_;
  TForm* main_form_ = nullptr;
  InitProcedure init_proc_ = nullptr;
};

// The one application object, made before the program's entry runs and destroyed with
// the forms it owns after the entry returns.
extern TApplication* const Application;

// "C:\dir\Keeper.exe" -> "Keeper".
[[nodiscard]] std::string TitleFromPath(std::string_view path);

}  // namespace classlib
