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
  return TWinControl::WndProc(message, wparam, lparam);
}

void TButton::Click() {
  if (OnClick) OnClick(this);
}

}  // namespace classlib
