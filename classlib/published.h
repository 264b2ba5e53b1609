#pragma once

// What the classes publish to form streams. C++ cannot look members up by name, so each
// class lists beside itself what a stream may set on its objects (PublishedClass), and a
// form class lists the fields that take the stream's objects and the methods its events
// may name (FormClass). The form reader works from these tables alone.

#include <windows.h>

#include <memory>
#include <span>
#include <string_view>
#include <type_traits>

#include "classlib/component.h"
#include "classlib/graphics.h"
#include "classlib/notify_event.h"

namespace classlib {

namespace formstream {
class Value;
}

// A property a stream may set: a plain one takes the stream's value, an event property
// the handler that the stream's method name stands for.
struct PublishedProperty {
  std::string_view name;
  void (*set)(TObject& object, const formstream::Value& value) = nullptr;
  void (*set_event)(TObject& object, const TNotifyEvent& handler) = nullptr;
};

// A class as streams know it: its name, the class it derives from and its own properties.
struct PublishedClass {
  std::string_view name;
  const PublishedClass* base = nullptr;
  std::span<const PublishedProperty> properties;
  // Makes an object of the class for `owner`; null for the classes no stream creates (a
  // form, which its stream fills, and the bases).
  std::unique_ptr<TComponent> (*create)(TComponent* owner) = nullptr;
  // Whether objects may stand inside this class's objects in a stream.
  bool holds_controls = false;

  // The property `name` of this class or of a base; null when none has it.
  [[nodiscard]] const PublishedProperty* FindProperty(std::string_view property) const noexcept;
  [[nodiscard]] bool InheritsFrom(const PublishedClass& other) const noexcept;
};

// A field of a form class that takes the stream's object of the same name (see
// TForm::Published).
struct PublishedField {
  std::string_view name;
  const PublishedClass* type;  // the class of the objects it holds
};

// A method of a form class that event properties may name.
struct PublishedMethod {
  std::string_view name;
  TNotifyEvent::Method method;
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

// Property<TButton, &SetTabOrder>("TabOrder"): a plain property that kSet sets.
template <class T, void (*kSet)(T&, const formstream::Value&)>
constexpr PublishedProperty Property(std::string_view name) {
  static_assert(std::is_base_of_v<TObject, T>);
  return {name, [](TObject& object, const formstream::Value& value) {
            kSet(static_cast<T&>(object), value);
          }};
}

// Event<&TButton::OnClick>("OnClick"): an event property held in a TNotifyEvent member.
template <auto kEvent>
constexpr PublishedProperty Event(std::string_view name) {
  using Class = typename detail::MemberTraits<decltype(kEvent)>::Owner;
  static_assert(std::is_base_of_v<TObject, Class>);
  return {name, nullptr, [](TObject& object, const TNotifyEvent& handler) {
            static_cast<Class&>(object).*kEvent = handler;
          }};
}

// Field<TButton>("Button1"): a published field that holds a T, a class that publishes
// itself as T::kClass.
template <class T>
constexpr PublishedField Field(std::string_view name) {
  static_assert(std::is_base_of_v<TComponent, T>);
  return {name, &T::kClass};
}

// Method<&TForm1::Button1Click>("Button1Click"): a published TNotifyEvent handler.
template <auto kMethod>
constexpr PublishedMethod Method(std::string_view name) {
  using Form = typename detail::MemberTraits<decltype(kMethod)>::Owner;
  static_assert(std::is_base_of_v<TComponent, Form>);
  return {name, static_cast<TNotifyEvent::Method>(kMethod)};
}

// The values properties take, from what a stream holds. Each raises Exception saying
// what is wrong with the value.
[[nodiscard]] int IntegerValue(const formstream::Value& value);
// A colour by name (clBtnFace), or as a plain $00BBGGRR number.
[[nodiscard]] TColor ColorValue(const formstream::Value& value);
// A character set by name (DEFAULT_CHARSET), or as a number.
[[nodiscard]] BYTE CharsetValue(const formstream::Value& value);
[[nodiscard]] TFontStyles FontStylesValue(const formstream::Value& value);

}  // namespace classlib
