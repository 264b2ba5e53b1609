#pragma once

#include <windows.h>

#include <utility>

namespace classlib {

// Owns one user-interface or GDI handle (window, font, brush, hook) and releases it
// exactly once with the function the API pairs with its creation. Null means "none" for
// all of these.
template <typename Handle, auto kRelease>
class UniqueObject {
 public:
  UniqueObject() noexcept = default;
  explicit UniqueObject(Handle handle) noexcept : handle_(handle) {}
  UniqueObject(const UniqueObject&) = delete;
  UniqueObject& operator=(const UniqueObject&) = delete;
  UniqueObject(UniqueObject&& other) noexcept : handle_(other.release()) {}
  UniqueObject& operator=(UniqueObject&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueObject() { reset(); }

  [[nodiscard]] Handle get() const noexcept { return handle_; }
  [[nodiscard]] explicit operator bool() const noexcept { return handle_ != nullptr; }

  Handle release() noexcept { return std::exchange(handle_, nullptr); }
  void reset(Handle handle = nullptr) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != nullptr) kRelease(old);
  }

 private:
  Handle handle_ = nullptr;
};

using UniqueWindow = UniqueObject<HWND, ::DestroyWindow>;
using UniqueFont = UniqueObject<HFONT, ::DeleteObject>;
using UniqueBrush = UniqueObject<HBRUSH, ::DeleteObject>;
using UniqueHook = UniqueObject<HHOOK, ::UnhookWindowsHookEx>;

}  // namespace classlib
