#pragma once

// What the window tests share: a small form class of their own, streams made from text,
// real keyboard and mouse input, and a watcher that reads and closes a message box while
// the test's thread sits in the box's modal loop.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "classlib/button.h"
#include "classlib/form.h"

namespace window_test {

using classlib::TButton;
using classlib::TComponent;
using classlib::TObject;

// Two buttons and two handlers; Button1Click raises whatever `raise` raises, if set.
class TTestForm : public classlib::TForm {
 public:
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

  TTestForm(TComponent* Owner, std::span<const std::uint8_t> stream);

  int clicks1 = 0;
  int clicks2 = 0;
  TObject* last_sender = nullptr;
  std::function<void()> raise;
};

// The form above with its buttons laid out; Button2 comes first in tab order.
extern const char kTestFormText[];

std::vector<std::uint8_t> StreamOf(std::string_view text);

// Handles this thread's messages until `done` holds or the timeout passes.
bool PumpUntil(const std::function<bool()>& done,
               std::chrono::milliseconds timeout = std::chrono::seconds(10));

void PressKey(WORD key, bool shift = false);
// A left click at a point on the screen.
void ClickAt(POINT point);

struct BoxInfo {
  bool found = false;
  std::string caption;
  std::string text;
  std::vector<std::string> buttons;
  bool has_icon = false;
  RECT rect{};
  bool owner_enabled = true;  // the watched owner's state while the box was open
  bool closed = false;        // by the chosen way, with no help from the watcher
};

enum class CloseBy { kOkClick, kEnter, kEscape, kCloseBox };

// Waits on a thread of its own for a message box of this process, reads it and closes
// it the chosen way. Result() waits for all that.
class BoxWatcher {
 public:
  BoxWatcher(HWND owner, CloseBy how);
  BoxWatcher(const BoxWatcher&) = delete;
  BoxWatcher& operator=(const BoxWatcher&) = delete;
  ~BoxWatcher();

  BoxInfo Result();

 private:
  void Watch(HWND owner, CloseBy how);

  BoxInfo info_;
  std::thread thread_;
};

}  // namespace window_test
