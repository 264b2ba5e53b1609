#pragma once

#include <windows.h>

#include <string>

#include "classlib/bounds.h"
#include "classlib/component.h"
#include "classlib/notify_event.h"
#include "classlib/window_handle.h"

namespace classlib {

class TForm;

// A push button on a form: a real "Button" window, a tab stop drawn in the form's font.
// Its clicks reach the form as BN_CLICKED notifications, which the form passes to Click.
// Its window is made by CreateHandle, once its properties are read: a window made where
// and as it belongs costs no moves and renames afterwards.
class TButton : public TComponent {
 public:
  // `id` is the control identifier the form tells its controls apart by.
  TButton(TForm& Owner, int id);

  // Creates the button's window on its form, whose window and font must exist. The form
  // creates its buttons in tab order: the dialog keyboard interface walks the controls
  // in the order they were created.
  void CreateHandle();
  // Null until CreateHandle.
  [[nodiscard]] HWND Handle() const noexcept { return window_.get(); }
  [[nodiscard]] int Id() const noexcept { return id_; }

  // Position and size in the form's client area.
  [[nodiscard]] const Bounds& GetBounds() const noexcept { return bounds_; }
  void SetBounds(const Bounds& bounds);
  void SetCaption(const std::string& value);
  [[nodiscard]] int TabOrder() const noexcept { return tab_order_; }
  void SetTabOrder(int value) noexcept { tab_order_ = value; }

  // Runs OnClick with this button as Sender, if it is set.
  void Click();

  TNotifyEvent OnClick;

 private:
  TForm& form_;
  int id_;
  Bounds bounds_{0, 0, 75, 25};
  std::string caption_;
  int tab_order_ = 0;
  UniqueWindow window_;
};

}  // namespace classlib
