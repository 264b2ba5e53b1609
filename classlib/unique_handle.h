#pragma once

#include <windows.h>

#include <utility>

namespace classlib {

template <typename Handle>
constexpr Handle NullHandleOf() noexcept {
  return nullptr;
}
inline HANDLE InvalidHandleValue() noexcept { return INVALID_HANDLE_VALUE; }

// Owns one system handle and releases it exactly once with the function the API pairs
// with its creation. The invalid value follows the API that produced the handle: null for
// threads, processes, events, windows and GDI objects, INVALID_HANDLE_VALUE for files.
template <typename Handle, auto kRelease, Handle (*kInvalid)() = NullHandleOf<Handle>>
class UniqueResource {
 public:
  UniqueResource() noexcept = default;
  explicit UniqueResource(Handle handle) noexcept : handle_(handle) {}
  UniqueResource(const UniqueResource&) = delete;
  UniqueResource& operator=(const UniqueResource&) = delete;
  UniqueResource(UniqueResource&& other) noexcept : handle_(other.release()) {}
  UniqueResource& operator=(UniqueResource&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~UniqueResource() { reset(); }

  [[nodiscard]] Handle get() const noexcept { return handle_; }
  [[nodiscard]] explicit operator bool() const noexcept { return handle_ != kInvalid(); }

  Handle release() noexcept { return std::exchange(handle_, kInvalid()); }
  void reset(Handle handle = kInvalid()) noexcept {
    const Handle old = std::exchange(handle_, handle);
    if (old != kInvalid()) kRelease(old);
  }

 private:
  Handle handle_ = kInvalid();
};

using UniqueHandle = UniqueResource<HANDLE, ::CloseHandle>;
using UniqueFileHandle = UniqueResource<HANDLE, ::CloseHandle, InvalidHandleValue>;

}  // namespace classlib
