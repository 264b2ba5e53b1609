#include "classlib/form.h"

#include "classlib/application.h"
#include "classlib/button.h"
#include "classlib/system_error.h"

namespace classlib {

namespace {

HINSTANCE Instance() noexcept { return ::GetModuleHandleA(nullptr); }

// One window class per form class, named like it; all share TForm's window procedure.
void RegisterFormClass(const std::string& class_name, WNDPROC procedure) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExA(Instance(), class_name.c_str(), &existing)) return;

  // Programs without the icon group get the system's application icon.
  HICON icon = ::LoadIconA(Instance(), "MAINICON");
  // The caption's small icon is loaded at its own size: left to RegisterClassExA, it is
  // made from the large one, which took 3 to 7 ms under Wine against 1 ms this way.
  // Shared, as LoadIconA's are: the system frees it.
  HICON small_icon = nullptr;
  if (icon != nullptr) {
    small_icon = static_cast<HICON>(::LoadImageA(Instance(), "MAINICON", IMAGE_ICON,
                                                 ::GetSystemMetrics(SM_CXSMICON),
                                                 ::GetSystemMetrics(SM_CYSMICON), LR_SHARED));
  } else {
    icon = ::LoadIconA(nullptr, IDI_APPLICATION);
  }
  WNDCLASSEXA window_class{};
  window_class.cbSize = sizeof window_class;
  window_class.lpfnWndProc = procedure;
  window_class.hInstance = Instance();
  window_class.hIcon = icon;
  window_class.hIconSm = small_icon;
  window_class.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
  window_class.lpszClassName = class_name.c_str();
  if (::RegisterClassExA(&window_class) == 0)
    RaiseLastError("RegisterClassExA(" + class_name + ")");
}

// A form's resource is named after its class, in capitals: TForm1 -> TFORM1.
std::string ResourceName(std::string_view class_name) {
  std::string name(class_name);
  for (char& c : name) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return name;
}

std::span<const std::uint8_t> ResourceBytes(const std::string& name) {
  const HRSRC found = ::FindResourceA(Instance(), name.c_str(), RT_RCDATA);
  if (found == nullptr) RaiseLastError("FindResourceA(" + name + ", RT_RCDATA)");
  const HGLOBAL loaded = ::LoadResource(Instance(), found);
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) RaiseLastError("LoadResource(" + name + ")");
  return {static_cast<const std::uint8_t*>(data), ::SizeofResource(Instance(), found)};
}

}  // namespace

TForm::TForm(TComponent* Owner, const FormClass& form_class)
    : TForm(Owner, form_class, ResourceBytes(ResourceName(form_class.class_name)),
            ResourceName(form_class.class_name)) {}

TForm::TForm(TComponent* Owner, const FormClass& form_class, std::span<const std::uint8_t> stream,
             std::string_view source)
    : TComponent(Owner), class_(form_class) {
  try {
    // Reads the whole stream before it makes any window, then makes each where and as
    // it belongs (Reader::CreateWindows).
    Load(stream, source);
  } catch (...) {
    // The destructor does not run for a half-built form: take the controls down before
    // the window that holds them.
    DestroyComponents();
    DestroyHandle();
    throw;
  }
}

TForm::~TForm() {
  DestroyComponents();
  DestroyHandle();
}

void TForm::CreateHandle() {
  const std::string class_name(class_.class_name);
  RegisterFormClass(class_name, &TForm::WindowProc);
  // Sides the stream left out are the system's choice; the window is made where the
  // stream placed it, and moved only when the stream placed it in part.
  const Bounds asked = bounds_;
  const bool placed = asked.left != CW_USEDEFAULT && asked.top != CW_USEDEFAULT &&
                      asked.width != CW_USEDEFAULT && asked.height != CW_USEDEFAULT;
  const Bounds create_at =
      placed ? asked : Bounds{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  // The window proc binds this object at WM_NCCREATE; window_ takes the handle here.
  window_.reset(::CreateWindowExA(0, class_name.c_str(), caption_.c_str(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, create_at.left,
                                  create_at.top, create_at.width, create_at.height, nullptr,
                                  nullptr, Instance(), this));
  if (!window_) RaiseLastError("CreateWindowExA(" + class_name + ")");
  RECT rect{};
  ::GetWindowRect(window_.get(), &rect);
  bounds_ = {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
  if (placed) return;
  const auto side = [](int asked_side, int actual) {
    return asked_side == CW_USEDEFAULT ? actual : asked_side;
  };
  const Bounds wanted{side(asked.left, bounds_.left), side(asked.top, bounds_.top),
                      side(asked.width, bounds_.width), side(asked.height, bounds_.height)};
  if (wanted != bounds_) SetBounds(wanted);
}

void TForm::DestroyHandle() noexcept {
  if (!window_) return;
  // Messages sent while the window goes away must not reach a form that is going too.
  ::SetWindowLongPtrA(window_.get(), GWLP_USERDATA, 0);
  window_.reset();
}

void TForm::AssignFields() noexcept {
  for (const auto& [field, component] : fields_) field->assign(*this, *component);
  fields_.clear();
}

void TForm::SetBounds(const Bounds& bounds) {
  bounds_ = bounds;
  if (window_) MoveWindowTo(window_.get(), bounds_);
}

void TForm::SetCaption(const std::string& value) {
  caption_ = value;
  if (window_) ::SetWindowTextA(window_.get(), caption_.c_str());
}

void TForm::Show() {
  switch (window_state_) {
    case TWindowState::wsMinimized:
      ::ShowWindow(window_.get(), SW_SHOWMINNOACTIVE);
      return;
    case TWindowState::wsMaximized:
      ::ShowWindow(window_.get(), SW_SHOWMAXIMIZED);
      break;
    case TWindowState::wsNormal:
      ::ShowWindow(window_.get(), SW_SHOW);
      break;
  }
  ::UpdateWindow(window_.get());
  ::SetForegroundWindow(window_.get());
  RestoreFocus();
}

void TForm::Close() {
  if (Application->MainForm() == this) Application->Terminate();
  ::ShowWindow(window_.get(), SW_HIDE);
}

TNotifyEvent TForm::MethodAddress(std::string_view name) {
  for (const PublishedMethod& method : class_.methods) {
    if (method.name == name) {
      return [this, call = method.call](TObject* Sender) { call(*this, Sender); };
    }
  }
  return {};
}

TButton* TForm::FindButton(HWND window) const noexcept {
  if (window == nullptr) return nullptr;
  for (const auto& component : Components()) {
    auto* button = dynamic_cast<TButton*>(component.get());
    if (button != nullptr && button->Handle() == window) return button;
  }
  return nullptr;
}

HWND TForm::FirstTabStop() const noexcept {
  for (HWND child = ::GetWindow(window_.get(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
    if ((style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0) {
      return child;
    }
  }
  return nullptr;
}

void TForm::RestoreFocus() const noexcept {
  const bool saved = focused_ != nullptr && ::IsChild(window_.get(), focused_);
  const HWND target = saved ? focused_ : FirstTabStop();
  if (target != nullptr) ::SetFocus(target);
}

void TForm::PaintBackground(HDC dc) const noexcept {
  RECT client{};
  ::GetClientRect(window_.get(), &client);
  if (system_color_) {
    ::FillRect(dc, &client, ::GetSysColorBrush(static_cast<int>(color_)));
  } else {
    const UniqueBrush brush(::CreateSolidBrush(color_));
    ::FillRect(dc, &client, brush.get());
  }
}

LRESULT CALLBACK TForm::WindowProc(HWND window, UINT message, WPARAM wparam,
                                   LPARAM lparam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lparam);
    ::SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* form = reinterpret_cast<TForm*>(::GetWindowLongPtrA(window, GWLP_USERDATA));
  if (message == WM_NCDESTROY && form != nullptr) {
    ::SetWindowLongPtrA(window, GWLP_USERDATA, 0);
    form->window_.release();
  }
  if (form == nullptr || message == WM_NCDESTROY) {
    return ::DefWindowProcA(window, message, wparam, lparam);
  }
  // The edge: nothing thrown while handling a message goes back into the system.
  try {
    return form->HandleMessage(window, message, wparam, lparam);
  } catch (...) {
    Application->HandleException();
    return 0;
  }
}

LRESULT TForm::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_COMMAND:
      if (HIWORD(wparam) == BN_CLICKED) {
        if (TButton* button = FindButton(reinterpret_cast<HWND>(lparam))) {
          button->Click();
          return 0;
        }
      }
      break;
    case DM_GETDEFID:
      // Enter presses the focused button, as in a dialog.
      if (const TButton* button = FindButton(::GetFocus())) {
        return MAKELRESULT(button->Id(), DC_HASDEFID);
      }
      return 0;
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(window, focus)) focused_ = focus;
        break;
      }
      RestoreFocus();
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case WM_CLOSE:
      Close();
      return 0;
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wparam));
      return 1;
    default:
      break;
  }
  return ::DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace classlib
