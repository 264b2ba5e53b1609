#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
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
// Enter); closing the application's main form ends the application.
//
// The stream lays the form out for a 96-PPI screen. The form is scaled to its window's
// pixels per inch before it shows: its place and size, its controls' and the fonts'
// heights. When the window's monitor changes scale (WM_DPICHANGED), the controls and
// fonts are scaled again and the form takes the rectangle the system suggests.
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

  // Builds a form of class T and sets its published fields. The fields belong to T,
  // whose members do not exist yet while TForm's constructor reads the stream: they are
  // set here, once the whole object stands.
  template <class T, class... Args>
  static std::unique_ptr<T> Create(Args&&... args) {
    auto form = std::make_unique<T>(std::forward<Args>(args)...);
    form->AssignFields();
    return form;
  }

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
  // Registers the form class's window class and makes the window where the stream placed
  // it; sides the stream left out are the system's choice.
  void CreateWnd() override;
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override;

 private:
  void AssignFields() noexcept;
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
