#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "classlib/bounds.h"
#include "classlib/component.h"
#include "classlib/graphics.h"
#include "classlib/published.h"
#include "classlib/window_handle.h"

namespace classlib {

// Control notifications: a parent hands the notification it gets from a control's window
// to that control's object as CN_BASE plus the message, in the application's range
// (WM_APP to 0xBFFF), where no system class has messages of its own.
inline constexpr UINT CN_BASE = WM_APP + 0x3C00;
inline constexpr UINT CN_COMMAND = CN_BASE + WM_COMMAND;

// A control with a window of its own, the base of the form and its controls: the window,
// where it stands, its caption and font, its place among its parent's controls. Each
// control handles the messages of its own window (WndProc); a parent hands the
// notifications its controls' windows send it to those controls' WndProc (CN_COMMAND), so
// a button handles its own click.
//
// The windows are made when first needed (HandleNeeded), once the object is whole and its
// properties are read: a window made where and as it belongs costs no moves and renames
// afterwards, and its messages reach the most derived WndProc. A control's window is made
// after its parent's and before those of its controls, which follow in tab order: the
// dialog keyboard interface walks the controls in the order they were created.
class TWinControl : public TComponent {
 public:
  // Left, Top, Width, Height, Caption and Font.*, for every windowed control.
  static const PublishedClass kClass;

  ~TWinControl() override;

  // The window; made here, with its parent's and its controls', if it does not exist yet.
  [[nodiscard]] HWND Handle();
  [[nodiscard]] bool HandleAllocated() const noexcept { return static_cast<bool>(window_); }
  // Makes the window, and first its parent's, unless it exists.
  void HandleNeeded();

  // The control whose window holds this one's; set before the windows are made.
  [[nodiscard]] TWinControl* Parent() const noexcept { return parent_; }
  void SetParent(TWinControl* parent);
  // A stream's object stands on the windowed control it is read inside of.
  void SetParentComponent(TComponent* parent) override;

  // For a top-level window its outer rectangle on the screen, for a control its rectangle
  // in the parent's client area.
  [[nodiscard]] const Bounds& GetBounds() const noexcept { return bounds_; }
  void SetBounds(const Bounds& bounds);
  [[nodiscard]] const std::string& Caption() const noexcept { return caption_; }
  void SetCaption(const std::string& value);
  [[nodiscard]] int TabOrder() const noexcept { return tab_order_; }
  void SetTabOrder(int value) noexcept { tab_order_ = value; }

  // A font the stream described is made here, so that a font the system refuses is
  // reported with the object that describes it.
  void Loaded() override;

  // Rescales the control from `from` to `to` pixels per inch, as a form laid out for one
  // screen is shown on another: its bounds, its own font's height and the controls on it,
  // each length by MulDiv(length, to, from). Sides left to the system stay theirs.
  void ChangeScale(int to, int from);

 protected:
  TWinControl(TComponent* Owner, const Bounds& bounds);

  // The window, null while it does not exist; never makes it.
  [[nodiscard]] HWND WindowHandle() const noexcept { return window_.get(); }
  // Makes the window with MakeWindow: each kind of control names its class and style.
  virtual void CreateWnd() = 0;
  // Makes the window at `at` with the caption, on the parent's window with the control's
  // identifier when it has a parent. A window of a class registered with WindowProc is
  // bound to this object from WM_NCCREATE on (the few messages before it, such as
  // WM_GETMINMAXINFO, get DefWindowProcA); one of a system class is subclassed once made.
  void MakeWindow(const char* window_class, DWORD style, const Bounds& at);
  // Takes the bounds that the system gave the window.
  void TakeBoundsFromWindow() noexcept;
  // Rescales what ChangeScale does but the control's own bounds, which a form takes from
  // the system when the scale of its monitor changes. The windows that exist take the new
  // font before the old one is deleted.
  void ScaleContents(int to, int from);
  // Handles a message of the control's window; what it leaves goes to DefaultHandler.
  // WM_COMMAND from a control goes to that control's WndProc as CN_COMMAND.
  virtual LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam);
  // The window class's own handling of a message.
  [[nodiscard]] LRESULT DefaultHandler(UINT message, WPARAM wparam, LPARAM lparam) const;

  // The procedure of every window class a control registers. It binds the window to its
  // object at WM_NCCREATE; messages before the binding go to DefWindowProcA; the binding
  // ends at WM_NCDESTROY.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept;

 private:
  friend struct WinControlProperties;

  // Control identifiers start above IDOK, IDCANCEL and the other dialog results, which
  // the dialog keyboard interface sends on Enter and Escape.
  static constexpr int kFirstControlId = 100;

  // Makes the window, then those of the controls on it in tab order. The parent's window
  // exists.
  void CreateHandle();
  // The font the control draws in: its parent's, unless its stream describes one of its
  // own (a control without a parent always has its own). Made on first use.
  [[nodiscard]] bool UsesParentFont() const noexcept;
  [[nodiscard]] HFONT FontHandle();
  // Stops the window's messages from reaching this object, then destroys the window.
  void DestroyHandle() noexcept;
  void Unbind(HWND window) noexcept;

  UniqueWindow window_;
  // Where the window's messages go when the control leaves them: DefWindowProcA for a
  // class of ours, the class's own procedure for a subclassed system window.
  WNDPROC default_proc_ = &::DefWindowProcA;
  TWinControl* parent_ = nullptr;
  std::vector<TWinControl*> controls_;
  int id_ = 0;
  int next_control_id_ = kFirstControlId;
  Bounds bounds_;
  std::string caption_;
  int tab_order_ = 0;
  TFont font_;
  bool parent_font_ = true;
  UniqueFont font_handle_;
};

}  // namespace classlib
