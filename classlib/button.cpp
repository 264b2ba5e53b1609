#include "classlib/button.h"

#include <memory>

#include "classlib/formstream/form_tree.h"

namespace classlib {

namespace {

void SetTabOrder(TButton& button, const formstream::Value& value) {
  button.SetTabOrder(IntegerValue(value));
}

constexpr PublishedProperty kProperties[] = {
    Property<TButton, &SetTabOrder>("TabOrder"),
    Event<&TButton::OnClick>("OnClick"),
};

std::unique_ptr<TComponent> NewButton(TComponent* Owner) {
  return std::make_unique<TButton>(Owner);
}

// A Common Controls 6 button takes its hot look when it is told that the mouse hovers over
// it, and on each move of the mouse onto it asks to be told so after a millisecond,
// together with the mouse leaving. Wine watches for both with a timer of the hover time
// asked for, so it wakes the button's thread a hundred times a second for as long as the
// mouse rests on the button. A hover asked for within the shortest timer period is one
// asked for at once: the button is told now, and the system is asked to watch only for
// the mouse leaving, which Wine does at the system's hover time and Windows as the mouse
// moves.
void HoverAtOnce(HWND button, WPARAM keys, LPARAM point) noexcept {
  TRACKMOUSEEVENT tracking{};
  tracking.cbSize = sizeof tracking;
  tracking.dwFlags = TME_QUERY;
  if (!::TrackMouseEvent(&tracking) || tracking.hwndTrack != button ||
      (tracking.dwFlags & TME_HOVER) == 0 || tracking.dwHoverTime > USER_TIMER_MINIMUM) {
    return;
  }
  tracking.dwFlags = TME_LEAVE;
  tracking.dwHoverTime = HOVER_DEFAULT;
  ::TrackMouseEvent(&tracking);
  ::SendMessageA(button, WM_MOUSEHOVER, keys, point);
}

}  // namespace

const PublishedClass TButton::kClass{
    .name = "TButton",
    .base = &TWinControl::kClass,
    .properties = kProperties,
    .create = &NewButton,
};

TButton::TButton(TComponent* Owner) : TWinControl(Owner, {0, 0, 75, 25}) {}

void TButton::CreateWnd() {
  MakeWindow("Button", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, GetBounds());
}

LRESULT TButton::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == CN_COMMAND && HIWORD(wparam) == BN_CLICKED) {
    Click();
    return 0;
  }
  const LRESULT result = TWinControl::WndProc(message, wparam, lparam);
  if (message == WM_MOUSEMOVE) HoverAtOnce(Handle(), wparam, lparam);
  return result;
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace classlib
