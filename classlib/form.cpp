#include "classlib/form.h"

#include <algorithm>
#include <optional>

#include "classlib/formstream/form_tree.h"
#include "classlib/message.h"
#include "classlib/pixels_per_inch.h"
#include "classlib/system_error.h"

namespace classlib {

namespace {

HINSTANCE Instance() noexcept { return ::GetModuleHandleA(nullptr); }

using formstream::Value;

// Every side left to the system.
constexpr Bounds kSystemPlaced{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};

// One window class per form class, named like it; all share the controls' window
// procedure.
void RegisterFormClass(const std::string& class_name, WNDPROC procedure) {
  WNDCLASSEXA existing{};
  existing.cbSize = sizeof existing;
  if (::GetClassInfoExA(Instance(), class_name.c_str(), &existing)) return;

  // Programs without the icon group get the system's application icon.
  HICON icon = ::LoadIconA(Instance(), "MAINICON");
  // The caption's small icon is loaded at its own size: left to RegisterClassExA, it is
  // scaled down from the large one, which under Wine slows the start-up.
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
  if (::RegisterClassExA(&window_class) == 0) RaiseLastError("RegisterClassExA(", class_name, ")");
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
  if (found == nullptr) RaiseLastError("FindResourceA(", name, ", RT_RCDATA)");
  const HGLOBAL loaded = ::LoadResource(Instance(), found);
  const void* data = loaded != nullptr ? ::LockResource(loaded) : nullptr;
  if (data == nullptr) RaiseLastError("LoadResource(", name, ")");
  return {static_cast<const std::uint8_t*>(data), ::SizeofResource(Instance(), found)};
}

// What WM_DPICHANGED says: the new pixels per inch, the same across and down, and where
// the form keeps its place and its size in inches on the new monitor.
struct DpiChange {
  int pixels_per_inch;
  RECT suggested;
};

// The scales the system gives a monitor: 100 % to 500 %.
constexpr int kLeastPixelsPerInch = kDesignPixelsPerInch;
constexpr int kMostPixelsPerInch = 5 * kDesignPixelsPerInch;

// Nothing when the message is not one the system sends: any program can send it, with a
// scale of 0 or a rectangle that is null, unreadable or empty. The rectangle is a pointer
// into this process, so it is copied by a read that fails instead of faulting.
std::optional<DpiChange> ReadDpiChange(WPARAM wparam, LPARAM lparam) noexcept {
  const int across = LOWORD(wparam);
  const int down = HIWORD(wparam);
  if (across != down || down < kLeastPixelsPerInch || down > kMostPixelsPerInch) {
    return std::nullopt;
  }
  DpiChange change{down, {}};
  SIZE_T read = 0;
  if (lparam == 0 ||
      !::ReadProcessMemory(::GetCurrentProcess(), reinterpret_cast<const void*>(lparam),
                           &change.suggested, sizeof change.suggested, &read) ||
      read != sizeof change.suggested || change.suggested.right <= change.suggested.left ||
      change.suggested.bottom <= change.suggested.top) {
    return std::nullopt;
  }
  return change;
}

}  // namespace

TForm::TForm(TComponent* Owner, const FormClass& form_class)
    : TForm(Owner, form_class, ResourceBytes(ResourceName(form_class.class_name)),
            ResourceName(form_class.class_name)) {}

TForm::TForm(TComponent* Owner, const FormClass& form_class, std::span<const std::uint8_t> stream,
             std::string_view source)
    : TWinControl(Owner, kSystemPlaced), class_(form_class) {
  // The whole stream is read before any window is made, and laid out for this screen, so
  // that each window is made where and as it belongs.
  fields_ = ReadComponent(stream, source, *this, kClass, class_);
  ScaleTo(SystemPixelsPerInch());
}

// The controls go before the window that holds them.
TForm::~TForm() { DestroyComponents(); }

void TForm::CreateWnd() {
  const std::string class_name(class_.class_name);
  RegisterFormClass(class_name, &TWinControl::WindowProc);
  // Sides the stream left out are the system's choice; the window is made where the
  // stream placed it, and moved only when the stream placed it in part.
  const Bounds asked = GetBounds();
  const bool placed = asked.left != CW_USEDEFAULT && asked.top != CW_USEDEFAULT &&
                      asked.width != CW_USEDEFAULT && asked.height != CW_USEDEFAULT;
  MakeWindow(class_name.c_str(), WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
             placed ? asked : kSystemPlaced);
  TakeBoundsFromWindow();
  if (!placed) {
    const Bounds made = GetBounds();
    const auto side = [](int asked_side, int actual) {
      return asked_side == CW_USEDEFAULT ? actual : asked_side;
    };
    const Bounds wanted{side(asked.left, made.left), side(asked.top, made.top),
                        side(asked.width, made.width), side(asked.height, made.height)};
    if (wanted != made) SetBounds(wanted);
  }
  // A window on a monitor of another scale than the screen's, which Windows 10 gives a
  // window of a program aware of each monitor's scale.
  ScaleTo(WindowPixelsPerInch(WindowHandle()));
}

void TForm::ScaleTo(int pixels_per_inch) {
  if (pixels_per_inch == pixels_per_inch_) return;
  ChangeScale(pixels_per_inch, pixels_per_inch_);
  pixels_per_inch_ = pixels_per_inch;
}

TComponent* TForm::FieldObject(std::string_view name, const PublishedClass& type) const {
  const auto field = std::ranges::find(class_.fields, name, &PublishedField::name);
  if (field == class_.fields.end()) {
    throw Exception(Cat("class ", class_.class_name, " has no published field '", name, "'"));
  }
  if (!field->type->InheritsFrom(type)) {
    throw Exception(Cat("the published field '", name, "' of class ", class_.class_name,
                        " holds a ", field->type->name, ", not a ", type.name));
  }
  const auto made = std::ranges::find(fields_, &*field, &FieldBinding::field);
  return made != fields_.end() ? made->component : nullptr;
}

void TForm::SetColor(TColor color) {
  color_ = color;
  if (HandleAllocated()) ::InvalidateRect(WindowHandle(), nullptr, TRUE);
}

void TForm::Show() {
  const HWND window = Handle();
  switch (window_state_) {
    case TWindowState::wsMinimized:
      ::ShowWindow(window, SW_SHOWMINNOACTIVE);
      return;
    case TWindowState::wsMaximized:
      ::ShowWindow(window, SW_SHOWMAXIMIZED);
      break;
    case TWindowState::wsNormal:
      ::ShowWindow(window, SW_SHOW);
      break;
  }
  ::UpdateWindow(window);
  ::SetForegroundWindow(window);
  RestoreFocus();
}

void TForm::Close() {
  if (Owner() != nullptr) Owner()->ComponentClosed(*this);
  if (HandleAllocated()) ::ShowWindow(WindowHandle(), SW_HIDE);
}

HWND TForm::FirstTabStop() const noexcept {
  for (HWND child = ::GetWindow(WindowHandle(), GW_CHILD); child != nullptr;
       child = ::GetWindow(child, GW_HWNDNEXT)) {
    const auto style = static_cast<DWORD>(::GetWindowLongPtrA(child, GWL_STYLE));
    if ((style & WS_TABSTOP) != 0 && (style & WS_VISIBLE) != 0 && (style & WS_DISABLED) == 0) {
      return child;
    }
  }
  return nullptr;
}

void TForm::RestoreFocus() const noexcept {
  const bool saved = focused_ != nullptr && ::IsChild(WindowHandle(), focused_);
  const HWND target = saved ? focused_ : FirstTabStop();
  if (target != nullptr) ::SetFocus(target);
}

void TForm::PaintBackground(HDC dc) const noexcept {
  RECT client{};
  ::GetClientRect(WindowHandle(), &client);
  if (color_.system) {
    ::FillRect(dc, &client, ::GetSysColorBrush(static_cast<int>(color_.value)));
  } else {
    const UniqueBrush brush(::CreateSolidBrush(color_.value));
    ::FillRect(dc, &client, brush.get());
  }
}

LRESULT TForm::WndProc(UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case DM_GETDEFID: {
      // Enter presses the focused push button, as in a dialog.
      const HWND focus = ::GetFocus();
      const bool push_button = focus != nullptr && ::GetParent(focus) == WindowHandle() &&
                               (::SendMessageA(focus, WM_GETDLGCODE, 0, 0) &
                                (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) != 0;
      return push_button ? MAKELRESULT(::GetDlgCtrlID(focus), DC_HASDEFID) : 0;
    }
    case WM_ACTIVATE:
      if (LOWORD(wparam) == WA_INACTIVE) {
        const HWND focus = ::GetFocus();
        if (focus != nullptr && ::IsChild(WindowHandle(), focus)) focused_ = focus;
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
    // The form tells its owner and then lets the session end, never asking the user.
    case WM_QUERYENDSESSION:
      if (Owner() != nullptr) Owner()->ComponentSessionEnd(*this, TSessionEnd::seQueried);
      return TRUE;
    case WM_ENDSESSION:
      if (Owner() != nullptr) {
        Owner()->ComponentSessionEnd(
            *this, wparam != FALSE ? TSessionEnd::seEnding : TSessionEnd::seCancelled);
      }
      return 0;
    case WM_ERASEBKGND:
      PaintBackground(reinterpret_cast<HDC>(wparam));
      return 1;
    case WM_DPICHANGED: {
      const std::optional<DpiChange> change = ReadDpiChange(wparam, lparam);
      if (!change) return 0;
      ScaleContents(change->pixels_per_inch, pixels_per_inch_);
      pixels_per_inch_ = change->pixels_per_inch;
      const RECT& suggested = change->suggested;
      SetBounds({suggested.left, suggested.top, suggested.right - suggested.left,
                 suggested.bottom - suggested.top});
      return 0;
    }
    default:
      break;
  }
  return TWinControl::WndProc(message, wparam, lparam);
}

namespace {

// What a form publishes beyond a windowed control: its colour, and what the designer
// writes about how it was laid out.
struct FormProperties {
  static void SetColor(TForm& form, const Value& value) { form.SetColor(ColorValue(value)); }

  // Says when OnCreate runs; a form here has no OnCreate.
  static void CheckOldCreateOrder(TForm& /*form*/, const Value& value) {
    static_cast<void>(value.AsBoolean());
  }

  static void CheckPixelsPerInch(TForm& /*form*/, const Value& value) {
    const int pixels_per_inch = IntegerValue(value);
    if (pixels_per_inch != kDesignPixelsPerInch) {
      throw Exception(Cat("forms are laid out at ", kDesignPixelsPerInch, " pixels per inch, not ",
                          pixels_per_inch));
    }
  }

  // The designer's text height, used only to rescale for another font.
  static void CheckTextHeight(TForm& /*form*/, const Value& value) {
    static_cast<void>(IntegerValue(value));
  }

  static constexpr PublishedProperty kProperties[] = {
      Property<TForm, &SetColor>("Color"),
      Property<TForm, &CheckOldCreateOrder>("OldCreateOrder"),
      Property<TForm, &CheckPixelsPerInch>("PixelsPerInch"),
      Property<TForm, &CheckTextHeight>("TextHeight"),
  };
};

}  // namespace

const PublishedClass TForm::kClass{
    .name = "TForm",
    .base = &TWinControl::kClass,
    .properties = FormProperties::kProperties,
    .holds_controls = true,
};

}  // namespace classlib
