/*
 * Ties a control object to its window, from creation through messages to destruction. Handle asks
 * HandleNeeded, which goes up to the topmost parent without a window; CreateHandle then works
 * downwards, making each window, giving it its font and going on to its controls. Messages enter
 * at WindowProc, which finds the object through the window's user data and calls WndProc; what
 * that leaves goes to default_proc_. Bounds, caption and font are kept in the object, so they can
 * be set before a window exists, and are passed on to the window once there is one.
 */
#include "classlib/win_control.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "classlib/exception_report.h"
#include "classlib/formstream/form_tree.h"
#include "classlib/message.h"
#include "classlib/pixels_per_inch.h"
#include "classlib/system_error.h"

namespace classlib {

namespace {

using formstream::Value;

// LOGFONT holds a face name of at most this many characters.
constexpr std::size_t kMaxFaceNameLength = LF_FACESIZE - 1;

// LF_FACESIZE is 32 and counts the terminating null, so a name of 31 characters passes and one of
// 32 throws.
std::string FontNameValue(const Value& value) {
  const std::string& name = value.AsString();
  if (name.empty() || name.size() > kMaxFaceNameLength) {
    throw Exception(Cat("font name '", name, "' is empty or too long"));
  }
  return name;
}

Bounds ScaledBounds(const Bounds& bounds, int to, int from) noexcept {
  const auto scaled = [to, from](int side) {
    // CW_USEDEFAULT is a marker, not a length: scaled, it would become an ordinary number and the
    // system would no longer choose the side. From 96 to 144, a side of 100 becomes 150.
    return side == CW_USEDEFAULT ? side : ScaledLength(side, to, from);
  };
  return {scaled(bounds.left), scaled(bounds.top), scaled(bounds.width), scaled(bounds.height)};
}

}  // namespace

// What every windowed control publishes: where it stands, its caption and its font.
struct WinControlProperties {
  template <int Bounds::*kSide>
  static void SetSide(TWinControl& control, const Value& value) {
    // The stream gives one side at a time, so the other three are read back and kept.
    Bounds bounds = control.GetBounds();
    bounds.*kSide = IntegerValue(value);
    control.SetBounds(bounds);
  }

  static void SetCaption(TWinControl& control, const Value& value) {
    control.SetCaption(value.AsString());
  }

  // A font the stream describes is the control's own, no longer its parent's.
  template <auto kPart, auto kConvert>
  static void SetFont(TWinControl& control, const Value& value) {
    control.font_.*kPart = kConvert(value);
    control.parent_font_ = false;
  }

  static constexpr PublishedProperty kProperties[] = {
      Property<TWinControl, &SetSide<&Bounds::left>>("Left"),
      Property<TWinControl, &SetSide<&Bounds::top>>("Top"),
      Property<TWinControl, &SetSide<&Bounds::width>>("Width"),
      Property<TWinControl, &SetSide<&Bounds::height>>("Height"),
      Property<TWinControl, &SetCaption>("Caption"),
      Property<TWinControl, &SetFont<&TFont::charset, &CharsetValue>>("Font.Charset"),
      Property<TWinControl, &SetFont<&TFont::color, &ColorValue>>("Font.Color"),
      Property<TWinControl, &SetFont<&TFont::height, &IntegerValue>>("Font.Height"),
      Property<TWinControl, &SetFont<&TFont::name, &FontNameValue>>("Font.Name"),
      Property<TWinControl, &SetFont<&TFont::style, &FontStylesValue>>("Font.Style"),
  };
};

const PublishedClass TWinControl::kClass{
    .name = "TWinControl",
    .properties = WinControlProperties::kProperties,
};

TWinControl::TWinControl(TComponent* Owner, const Bounds& bounds)
    : TComponent(Owner), bounds_(bounds) {}

TWinControl::~TWinControl() {
  DestroyHandle();
  // The controls are not deleted here. Clearing their parent keeps their own destructors from
  // reaching into this object's list later.
  for (TWinControl* control : controls_) control->parent_ = nullptr;
  SetParent(nullptr);
}

void TWinControl::SetParent(TWinControl* parent) {
  if (parent == parent_) return;
  if (parent_ != nullptr) std::erase(parent_->controls_, this);
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->controls_.push_back(this);
    // Numbers are not given out again when a control leaves: after 100 and 101, the next control
    // gets 102 even if 100 is gone.
    id_ = parent_->next_control_id_++;
  }
}

void TWinControl::SetParentComponent(TComponent* parent) {
  auto* const control = dynamic_cast<TWinControl*>(parent);
  // A null parent is allowed and detaches the control; a parent of another kind throws before
  // anything has changed.
  if (parent != nullptr && control == nullptr) {
    throw Exception(Cat(Name(), " can stand only on a windowed control"));
  }
  SetParent(control);
}

void TWinControl::SetBounds(const Bounds& bounds) {
  bounds_ = bounds;
  if (window_) MoveWindowTo(window_.get(), bounds_);
}

void TWinControl::SetCaption(const std::string& value) {
  caption_ = value;
  if (window_) ::SetWindowTextA(window_.get(), caption_.c_str());
}

bool TWinControl::UsesParentFont() const noexcept { return parent_ != nullptr && parent_font_; }

HFONT TWinControl::FontHandle() {
  if (UsesParentFont()) return parent_->FontHandle();
  if (!font_handle_) font_handle_ = font_.Create();
  return font_handle_.get();
}

void TWinControl::Loaded() {
  if (!UsesParentFont()) static_cast<void>(FontHandle());
}

void TWinControl::ChangeScale(int to, int from) {
  SetBounds(ScaledBounds(bounds_, to, from));
  ScaleContents(to, from);
}

void TWinControl::ScaleContents(int to, int from) {
  UniqueFont old_font;
  if (!UsesParentFont()) {
    font_.height = ScaledLength(font_.height, to, from);
    // Emptying font_handle_ makes the next FontHandle create a font at the new height. The old one
    // lives in old_font until this method returns, because windows still draw with it until
    // WM_SETFONT reaches them.
    old_font = std::move(font_handle_);
  }
  for (TWinControl* control : controls_) control->ChangeScale(to, from);
  if (window_) {
    ::SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), TRUE);
  }
}

HWND TWinControl::Handle() {
  HandleNeeded();
  return window_.get();
}

void TWinControl::HandleNeeded() {
  if (window_) return;
  // The parent's window is made with those of its controls, this one's among them.
  if (parent_ != nullptr) parent_->HandleNeeded();
  // Checked again because making the parent's window may have made this one too. If the parent's
  // window already existed, as for a control added later, it is made here.
  if (!window_) CreateHandle();
}

void TWinControl::CreateHandle() {
  CreateWnd();
  ::SendMessageA(window_.get(), WM_SETFONT, reinterpret_cast<WPARAM>(FontHandle()), FALSE);
  std::vector<TWinControl*> in_tab_order = controls_;
  // Stable, so controls with equal tab orders keep the order in which they joined the parent:
  // orders 1, 0, 1 give the second, the first, then the third.
  std::ranges::stable_sort(in_tab_order, {}, &TWinControl::TabOrder);
  for (TWinControl* control : in_tab_order) control->CreateHandle();
}

void TWinControl::MakeWindow(const char* window_class, DWORD style, const Bounds& at) {
  const HWND parent = parent_ != nullptr ? parent_->Handle() : nullptr;
  const auto id = reinterpret_cast<HMENU>(static_cast<INT_PTR>(parent_ != nullptr ? id_ : 0));
  const HWND window =
      ::CreateWindowExA(0, window_class, caption_.c_str(), style, at.left, at.top, at.width,
                        at.height, parent, id, ::GetModuleHandleA(nullptr), this);
  if (window == nullptr) RaiseLastError("CreateWindowExA(", window_class, ")");
  // WindowProc has already stored the window at WM_NCCREATE if the class is registered with it.
  // Going on would subclass it with its own procedure and make default_proc_ call back into
  // WindowProc.
  if (window_.get() == window) return;
  // A window of a system class: its messages come to WndProc from now on.
  window_.reset(window);
  ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  // The user data is set before this swap, so WindowProc finds the object from the first message
  // it gets.
  default_proc_ = reinterpret_cast<WNDPROC>(
      ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc)));
}

void TWinControl::TakeBoundsFromWindow() noexcept {
  RECT rect{};
  ::GetWindowRect(window_.get(), &rect);
  if (parent_ != nullptr) {
    ::MapWindowPoints(nullptr, parent_->WindowHandle(), reinterpret_cast<POINT*>(&rect), 2);
  }
  bounds_ = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void TWinControl::DestroyHandle() noexcept {
  if (!window_) return;
  // Messages sent while the window goes away must not reach an object that is going too.
  Unbind(window_.get());
  window_.reset();
}

void TWinControl::Unbind(HWND window) noexcept {
  ::SetWindowLongPtrA(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(default_proc_));
  ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
}

LRESULT TWinControl::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  // For WM_COMMAND, lparam is the control's window; it is zero for menus and accelerators, which
  // stay with this control.
  if (message == WM_COMMAND && lparam != 0) {
    const auto from = reinterpret_cast<HWND>(lparam);
    const auto control = std::ranges::find(controls_, from, &TWinControl::WindowHandle);
    if (control != controls_.end()) return (*control)->WndProc(CN_COMMAND, wparam, lparam);
  }
  return DefaultHandler(message, wparam, lparam);
}

LRESULT TWinControl::DefaultHandler(UINT message, WPARAM wparam, LPARAM lparam) const {
  return ::CallWindowProcA(default_proc_, window_.get(), message, wparam, lparam);
}

LRESULT CALLBACK TWinControl::WindowProc(HWND window, UINT message, WPARAM wparam,
                                         LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    auto* const made_for =
        static_cast<TWinControl*>(reinterpret_cast<const CREATESTRUCTA*>(lparam)->lpCreateParams);
    if (made_for != nullptr) {
      ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(made_for));
      // Stored before CreateWindowExA returns, since messages such as WM_CREATE arrive during that
      // call and their handlers need window_.
      made_for->window_.reset(window);
    }
  }
  auto* const control = reinterpret_cast<TWinControl*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (control == nullptr) return ::DefWindowProcA(window, message, wparam, lparam);
  if (message == WM_NCDESTROY) {
    const WNDPROC default_proc = control->default_proc_;
    control->Unbind(window);
    // The system is already destroying the window, perhaps along with its parent's, so the handle
    // is given up without a second DestroyWindow. Handle can make a new window afterwards.
    static_cast<void>(control->window_.release());
    return ::CallWindowProcA(default_proc, window, message, wparam, lparam);
  }
  // The edge: nothing thrown while handling a message goes back into the system.
  try {
    return control->WndProc(message, wparam, lparam);
  } catch (...) {
    ReportCurrentException();
    return 0;
  }
}

}  // namespace classlib
