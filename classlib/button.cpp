#include "classlib/button.h"

#include "classlib/form.h"
#include "classlib/system_error.h"

namespace classlib {

TButton::TButton(TForm& Owner, int id) : TComponent(&Owner), form_(Owner), id_(id) {}

void TButton::CreateHandle() {
  window_.reset(::CreateWindowExA(
      0, "Button", caption_.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
      bounds_.left, bounds_.top, bounds_.width, bounds_.height, form_.Handle(),
      reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), ::GetModuleHandleA(nullptr), nullptr));
  if (!window_) RaiseLastError("CreateWindowExA(Button)");
  ::SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(form_.Font()), FALSE);
}

void TButton::SetBounds(const Bounds& bounds) {
  bounds_ = bounds;
  if (window_) MoveWindowTo(window_.get(), bounds_);
}

void TButton::SetCaption(const std::string& value) {
  caption_ = value;
  if (window_) ::SetWindowTextA(window_.get(), caption_.c_str());
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace classlib
