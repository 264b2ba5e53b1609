#pragma once

#include <windows.h>

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "classlib/component.h"
#include "classlib/form_reader.h"
#include "classlib/graphics.h"
#include "classlib/pixels_per_inch.h"
#include "classlib/published.h"
#include "classlib/win_control.h"

namespace classlib {

// How a form shows: as placed, minimised to the task bar, or filling the screen.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level window built from a form stream: its own properties, its controls, their
// event bindings. Keyboard navigation works as in a dialog (Tab, Shift+Tab, Space,
// Enter); closing the application's main form ends the application. When the Windows
// session may end, the form tells its owner what the system says and, once the owner has
// heard, says yes.
//
// The constructor reads the stream and makes the controls; the windows are made once the
// object is whole, when first needed (Handle, Show) or by the application's CreateForm,
// so that the window's messages, from WM_NCCREATE on, reach the most derived WndProc. A
// form class's published fields take the stream's objects as they are initialised (see
// Published), so they are set however the form is constructed.
//
// The stream lays the form out for a 96-PPI screen. The form is scaled to its window's
// pixels per inch before it shows: its place and size, its controls' and the fonts'
// heights. When the window's monitor changes scale (WM_DPICHANGED), the controls and
// fonts are scaled again and the form takes the rectangle the system suggests; a message
// of that kind with a scale or a rectangle that the system never sends changes nothing.
class TForm : public TWinControl {
 public:
  // Color, and the designer's OldCreateOrder, PixelsPerInch and TextHeight.
  // Each class publishes its own, hiding its base's.
  // cppcheck-suppress duplInheritedMember
  static const PublishedClass kClass;

  // Reads the RT_RCDATA resource named after the form's class in capitals.
  TForm(TComponent* Owner, const FormClass& form_class);
  // Reads `stream`; `source` says where it came from in error messages.
  TForm(TComponent* Owner, const FormClass& form_class, std::span<const std::uint8_t> stream,
        std::string_view source);
  ~TForm() override;

  void SetColor(TColor color);

  // The pixels per inch the form is laid out for now.
  [[nodiscard]] int PixelsPerInch() const noexcept { return pixels_per_inch_; }

  [[nodiscard]] TWindowState WindowState() const noexcept { return window_state_; }
  // The state the form takes when it is next shown.
  void SetWindowState(TWindowState state) noexcept { window_state_ = state; }

  // Shows the form in its window state; a minimised form does not take the activation.
  void Show();
  // Hides the form and tells its owner it was closed (the application ends its message
  // loop when that is the main form).
  void Close();

 protected:
  // The object that the stream made for the published field `name`, which holds a T;
  // null when the stream made none. A form class initialises each published field with
  // it, after TForm's constructor has read the stream:
  //   TButton* Button1 = Published<TButton>("Button1");
  // Raises Exception when the form class publishes no such field of that class.
  template <class T>
  [[nodiscard]] T* Published(std::string_view name) const {
    // The reader gives a field only objects of its class or of one derived from it.
    return static_cast<T*>(FieldObject(name, T::kClass));
  }

  // Registers the form class's window class and makes the window where the stream placed
  // it; sides the stream left out are the system's choice.
  void CreateWnd() override;
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  [[nodiscard]] TComponent* FieldObject(std::string_view name, const PublishedClass& type) const;
  // Lays the form out for `pixels_per_inch`, from those it is laid out for now.
  void ScaleTo(int pixels_per_inch);
  [[nodiscard]] HWND FirstTabStop() const noexcept;
  void RestoreFocus() const noexcept;
  void PaintBackground(HDC dc) const noexcept;

  const FormClass& class_;
  TColor color_{true, COLOR_BTNFACE};
  TWindowState window_state_ = TWindowState::wsNormal;
  int pixels_per_inch_ = kDesignPixelsPerInch;
  // The control that had the focus when the form was last deactivated.
  HWND focused_ = nullptr;
  std::vector<FieldBinding> fields_;
};

}  // namespace classlib
