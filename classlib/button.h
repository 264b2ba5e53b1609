#pragma once

#include <windows.h>

#include "classlib/component.h"
#include "classlib/notify_event.h"
#include "classlib/published.h"
#include "classlib/win_control.h"

namespace classlib {

// A push button: a real "Button" window, a tab stop drawn in its parent's font. Its
// parent hands it its BN_CLICKED notifications, which run Click.
class TButton : public TWinControl {
 public:
  // TabOrder and OnClick.
  // Each class publishes its own, hiding its base's.
  // cppcheck-suppress duplInheritedMember
  static const PublishedClass kClass;

  explicit TButton(TComponent* Owner);

  // Runs OnClick with this button as Sender, if it is set.
  void Click();

  TNotifyEvent OnClick;

 protected:
  void CreateWnd() override;
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;
};

}  // namespace classlib
