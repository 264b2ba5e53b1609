/*
 * Builds a two-button form from form text, sends real key and mouse input, and reads and closes a
 * message box from a second thread. A modal box holds the thread that opens it, so a BoxWatcher
 * has to exist before the box is shown. Its thread polls FindBox, fills info_ through Read, then
 * closes the box by input or a posted message. Result joins that thread before copying info_, and
 * this join is what makes the unlocked data readable.
 */
#include "classlib/tests/window_test_support.h"

#include <array>
#include <cmath>
#include <cstring>

#include "classlib/application.h"
#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/form_text.h"

namespace window_test {

namespace {

constexpr classlib::PublishedField kFields[] = {
    classlib::Field<&TTestForm::Button1>("Button1"),
    classlib::Field<&TTestForm::Button2>("Button2"),
};
constexpr classlib::PublishedMethod kMethods[] = {
    classlib::Method<&TTestForm::Button1Click>("Button1Click"),
    classlib::Method<&TTestForm::Button2Click>("Button2Click"),
};
constexpr classlib::FormClass kTestFormClass{"TTestForm", kFields, kMethods};

std::string TextOf(HWND window) {
  // The zeroed buffer yields an empty string when the call fails; text beyond 511 characters is
  // cut.
  std::array<char, 512> text{};
  ::GetWindowTextA(window, text.data(), static_cast<int>(text.size()));
  return text.data();
}

std::string ClassOf(HWND window) {
  std::array<char, 64> name{};
  ::GetClassNameA(window, name.data(), static_cast<int>(name.size()));
  return name.data();
}

// A named callback: the system calls it with its own calling convention (stdcall on
// 32-bit Windows), which a lambda's conversion need not give.
BOOL CALLBACK RememberBox(HWND window, LPARAM param) noexcept {
  DWORD process = 0;
  ::GetWindowThreadProcessId(window, &process);
  std::array<char, 16> class_name{};
  ::GetClassNameA(window, class_name.data(), static_cast<int>(class_name.size()));
  // "#32770" is the system's dialog class. A longer class name is cut to 15 characters here and
  // still cannot compare equal. Returning FALSE ends the enumeration at the first match.
  if (process == ::GetCurrentProcessId() && ::IsWindowVisible(window) &&
      std::strcmp(class_name.data(), "#32770") == 0) {
    *reinterpret_cast<HWND*>(param) = window;
    return FALSE;
  }
  return TRUE;
}

HWND FindBox() {
  HWND found = nullptr;
  ::EnumWindows(&RememberBox, reinterpret_cast<LPARAM>(&found));
  return found;
}

// Runs on the watcher's thread, so the text and icon queries are answered by the box's own modal
// loop.
BoxInfo Read(HWND box, HWND owner) {
  BoxInfo info;
  info.found = true;
  info.caption = TextOf(box);
  ::GetWindowRect(box, &info.rect);
  info.owner_enabled = owner == nullptr || ::IsWindowEnabled(owner) != FALSE;
  for (HWND child = ::GetWindow(box, GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    const std::string kind = ClassOf(child);
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
    if (kind == "Button") {
      info.buttons.push_back(TextOf(child));
    } else if (kind == "Static" && (style & WS_VISIBLE) != 0) {
      if ((style & SS_TYPEMASK) == SS_ICON) {
        // Wine keeps the icon control of a box without an icon, visible but empty.
        info.has_icon = info.has_icon || ::SendMessageA(child, STM_GETICON, 0, 0) != 0;
      } else if (!TextOf(child).empty()) {
        // With several non-empty visible static controls, the last one in the walk wins.
        info.text = TextOf(child);
      }
    }
  }
  return info;
}

POINT CentreOf(HWND window) {
  RECT rect{};
  ::GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

}  // namespace

TTestForm::TTestForm(TComponent* Owner, std::span<const std::uint8_t> stream)
    : TForm(Owner, kTestFormClass, stream, "test stream") {}

void TTestForm::Button1Click(TObject* Sender) {
  ++clicks1;
  // Recorded ahead of raise, so a throwing callback still leaves the click visible to the test.
  last_sender = Sender;
  if (raise) raise();
}

void TTestForm::Button2Click(TObject* Sender) {
  ++clicks2;
  last_sender = Sender;
}

const char kTestFormText[] = R"(
object Form: TTestForm
  Left = 100
  Top = 80
  Width = 400
  Height = 300
  Caption = 'Test form'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
  OldCreateOrder = False
  PixelsPerInch = 96
  TextHeight = 13
  object Button1: TButton
    Left = 16
    Top = 24
    Width = 100
    Height = 30
    Caption = 'First'
    TabOrder = 1
    OnClick = Button1Click
  end
  object Button2: TButton
    Left = 140
    Top = 24
    Width = 110
    Height = 32
    Caption = 'Second'
    TabOrder = 0
    OnClick = Button2Click
  end
end
)";

std::vector<std::uint8_t> StreamOf(std::string_view text) {
  return classlib::formstream::WriteStream(classlib::formstream::ParseText(text));
}

bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // zero timeout and no messages handled.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    classlib::Application->ProcessMessages();
    ::Sleep(10);
  }
  return true;
}

void PressKey(WORD key, bool shift) {
  std::vector<INPUT> inputs;
  const auto add = [&inputs](WORD code, DWORD flags) {
    INPUT input{};
    input.type = INPUT_KEYBOARD;
    input.ki.wVk = code;
    input.ki.dwFlags = flags;
    inputs.push_back(input);
  };
  // Shift goes down first and up last, giving four events around the key; sending them in one call
  // keeps other input from slipping between.
  if (shift) add(VK_SHIFT, 0);
  add(key, 0);
  add(key, KEYEVENTF_KEYUP);
  if (shift) add(VK_SHIFT, KEYEVENTF_KEYUP);
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

void ClickAt(POINT point) {
  // Absolute input runs from 0 to 65535 across the screen; rounding up lands on the
  // intended pixel.
  const auto scale = [](LONG value, int extent) {
    // On a 1920-pixel width, x = 100 gives 3413.33, rounded up to 3414, which maps back to 100.02;
    // 3413 would map to 99.99 and land on pixel 99.
    return static_cast<LONG>(std::ceil(static_cast<double>(value) * 65536.0 / extent));
  };
  std::array<INPUT, 3> inputs{};
  for (INPUT& input : inputs) input.type = INPUT_MOUSE;
  inputs[0].mi.dx = scale(point.x, ::GetSystemMetrics(SM_CXSCREEN));
  inputs[0].mi.dy = scale(point.y, ::GetSystemMetrics(SM_CYSCREEN));
  inputs[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  // The button events carry no position and act where the move left the pointer.
  inputs[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  inputs[2].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  ::SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
}

BoxWatcher::BoxWatcher(HWND owner, CloseBy how)
    : thread_([this, owner, how] { Watch(owner, how); }) {}

BoxWatcher::~BoxWatcher() {
  if (thread_.joinable()) thread_.join();
}

BoxInfo BoxWatcher::Result() {
  // Joining twice would throw, so the check lets Result be called again and the destructor follow
  // it.
  if (thread_.joinable()) thread_.join();
  return info_;
}

void BoxWatcher::Watch(HWND owner, CloseBy how) {
  const auto wait_for = [](const std::function<bool()>& done) {
    // Up to 500 sleeps of 20 ms, about ten seconds, then one last test of the condition.
    for (int i = 0; i < 500 && !done(); ++i) ::Sleep(20);
    return done();
  };
  HWND box = nullptr;
  // When no box appears, info_ keeps its defaults and found stays false.
  if (!wait_for([&box] { return (box = FindBox()) != nullptr; })) return;
  ::Sleep(200);  // let the box settle where it is going to stay
  // Must come before closing, since the box's windows are gone afterwards.
  info_ = Read(box, owner);
  switch (how) {
    case CloseBy::kOkClick:
      ClickAt(CentreOf(::FindWindowExA(box, nullptr, "Button", nullptr)));
      break;
    case CloseBy::kEnter:
      PressKey(VK_RETURN);
      break;
    case CloseBy::kEscape:
      PressKey(VK_ESCAPE);
      break;
    case CloseBy::kCloseBox:
      ::PostMessageA(box, WM_SYSCOMMAND, SC_CLOSE, 0);
      break;
  }
  info_.closed = wait_for([box] { return ::IsWindow(box) == FALSE; });
  // Never leave the test's thread stuck in the box's loop.
  if (!info_.closed) ::PostMessageA(box, WM_COMMAND, IDOK, 0);
}

}  // namespace window_test
