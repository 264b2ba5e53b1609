#pragma once

#include "classlib/component.h"

namespace classlib {

// An event with one argument, the object that sends it: a method pointer bound to the
// object it is called on, as a published event holds it. Calling it is one call through
// the method pointer. Empty until bound.
class TNotifyEvent {
 public:
  // A method of some class derived from TObject, as a method of TObject.
  using Method = void (TObject::*)(TObject* Sender);

  constexpr TNotifyEvent() noexcept = default;
  constexpr TNotifyEvent(TObject* object, Method method) noexcept
      : object_(object), method_(method) {}
  // `method` of `object`'s class, for instance &TForm1::Button1Click.
  template <class T>
  constexpr TNotifyEvent(T* object, void (T::*method)(TObject* Sender)) noexcept
      : TNotifyEvent(object, static_cast<Method>(method)) {}

  [[nodiscard]] explicit operator bool() const noexcept { return method_ != nullptr; }
  void operator()(TObject* Sender) const { (object_->*method_)(Sender); }

  friend bool operator==(const TNotifyEvent&, const TNotifyEvent&) = default;

 private:
  TObject* object_ = nullptr;
  Method method_ = nullptr;
};

}  // namespace classlib
