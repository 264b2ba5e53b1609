#include "classlib/button.h"

#include "classlib/form.h"
#include "classlib/system_error.h"

namespace classlib {

TButton::TButton(TForm& Owner, int id) : TComponent(&Owner), id_(id) {
  window_.reset(::CreateWindowExA(
      0, "Button", "", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, bounds_.left,
      bounds_.top, bounds_.width, bounds_.height, Owner.Handle(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), ::GetModuleHandleA(nullptr), nullptr));
  if (!window_) RaiseLastError("CreateWindowExA(Button)");
  ::SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(Owner.Font()), FALSE);
}

void TButton::SetBounds(const Bounds& bounds) {
  bounds_ = bounds;
  MoveWindowTo(window_.get(), bounds_);
}

void TButton::SetCaption(const std::string& value) {
  ::SetWindowTextA(window_.get(), value.c_str());
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace classlib
