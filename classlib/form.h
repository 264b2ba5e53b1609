#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "classlib/bounds.h"
#include "classlib/component.h"
#include "classlib/notify_event.h"
#include "classlib/window_handle.h"

namespace classlib {

class TButton;
class TForm;

// What a form class publishes to its form resource. C++ cannot look members up by name,
// so a form class lists them: the fields that receive the objects of the same name, and
// the methods that event properties may name.
struct PublishedField {
  std::string_view name;
  bool (*accepts)(const TComponent& component);
  void (*assign)(TForm& form, TComponent& component);
};

struct PublishedMethod {
  std::string_view name;
  void (*call)(TForm& form, TObject* Sender);
};

struct FormClass {
  std::string_view class_name;  // also names the resource, in capitals
  std::span<const PublishedField> fields;
  std::span<const PublishedMethod> methods;
};

namespace detail {
template <class Member>
struct MemberTraits;
template <class Class, class Type>
struct MemberTraits<Type Class::*> {
  using Owner = Class;
  using Pointee = Type;
};
}  // namespace detail

// Field<&TForm1::Button1>("Button1"): a published field of type T* for a component T.
template <auto kField>
constexpr PublishedField Field(std::string_view name) {
  using Traits = detail::MemberTraits<decltype(kField)>;
  using Form = typename Traits::Owner;
  using Component = std::remove_pointer_t<typename Traits::Pointee>;
  static_assert(std::is_base_of_v<TForm, Form> && std::is_base_of_v<TComponent, Component>);
  return {name,
          [](const TComponent& component) {
            return dynamic_cast<const Component*>(&component) != nullptr;
          },
          [](TForm& form, TComponent& component) {
            static_cast<Form&>(form).*kField = &dynamic_cast<Component&>(component);
          }};
}

// Method<&TForm1::Button1Click>("Button1Click"): a published TNotifyEvent handler.
template <auto kMethod>
constexpr PublishedMethod Method(std::string_view name) {
  using Traits = detail::MemberTraits<decltype(kMethod)>;
  using Form = typename Traits::Owner;
  static_assert(std::is_base_of_v<TForm, Form>);
  return {name, [](TForm& form, TObject* Sender) { (static_cast<Form&>(form).*kMethod)(Sender); }};
}

// How a form shows: as placed, minimised to the task bar, or filling the screen.
enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level window built from a form stream: its own properties, its controls, their
// event bindings. Keyboard navigation works as in a dialog (Tab, Shift+Tab, Space,
// Enter); closing the application's main form ends the application.
class TForm : public TComponent {
 public:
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

  [[nodiscard]] HWND Handle() const noexcept { return window_.get(); }
  [[nodiscard]] HFONT Font() const noexcept { return font_.get(); }
  [[nodiscard]] const Bounds& GetBounds() const noexcept { return bounds_; }
  void SetBounds(const Bounds& bounds);
  void SetCaption(const std::string& value);

  [[nodiscard]] TWindowState WindowState() const noexcept { return window_state_; }
  // The state the form takes when it is next shown.
  void SetWindowState(TWindowState state) noexcept { window_state_ = state; }

  // Shows the form in its window state; a minimised form does not take the activation.
  void Show();
  // Hides the form; closing the main form also ends the application.
  void Close();

  // The published method `name` bound to this form, or an empty event.
  [[nodiscard]] TNotifyEvent MethodAddress(std::string_view name);

 private:
  class Reader;

  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                     LPARAM lparam) noexcept;
  LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void Load(std::span<const std::uint8_t> stream, std::string_view source);
  // Creates the window where and as the properties read say.
  void CreateHandle();
  void AssignFields() noexcept;
  [[nodiscard]] TButton* FindButton(HWND window) const noexcept;
  [[nodiscard]] HWND FirstTabStop() const noexcept;
  void RestoreFocus() const noexcept;
  void PaintBackground(HDC dc) const noexcept;
  void DestroyHandle() noexcept;

  const FormClass& class_;
  // A side left at CW_USEDEFAULT is the system's choice.
  Bounds bounds_{CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT};
  std::string caption_;
  // A system colour index (COLOR_*) or an RGB value.
  bool system_color_ = true;
  COLORREF color_ = COLOR_BTNFACE;
  UniqueFont font_;
  TWindowState window_state_ = TWindowState::wsNormal;
  // The control that had the focus when the form was last deactivated.
  HWND focused_ = nullptr;
  std::vector<std::pair<const PublishedField*, TComponent*>> fields_;
  // Declared last so that it goes first; the destructor releases it explicitly anyway.
  UniqueWindow window_;
};

}  // namespace classlib
