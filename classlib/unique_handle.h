#pragma once

#include <windows.h>

#include <utility>

namespace classlib {

// Owns one kernel handle and closes it exactly once. The invalid value follows the API
// that produced the handle: null for threads, processes and events,
// INVALID_HANDLE_VALUE for files.
template <HANDLE (*kInvalid)()>
class BasicUniqueHandle {
 public:
  BasicUniqueHandle() noexcept = default;
  explicit BasicUniqueHandle(HANDLE handle) noexcept : handle_(handle) {}
  BasicUniqueHandle(const BasicUniqueHandle&) = delete;
  BasicUniqueHandle& operator=(const BasicUniqueHandle&) = delete;
  BasicUniqueHandle(BasicUniqueHandle&& other) noexcept : handle_(other.release()) {}
  BasicUniqueHandle& operator=(BasicUniqueHandle&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  ~BasicUniqueHandle() { reset(); }

  [[nodiscard]] HANDLE get() const noexcept { return handle_; }
  [[nodiscard]] explicit operator bool() const noexcept { return handle_ != kInvalid(); }

  HANDLE release() noexcept { return std::exchange(handle_, kInvalid()); }
  void reset(HANDLE handle = kInvalid()) noexcept {
    const HANDLE old = std::exchange(handle_, handle);
    if (old != kInvalid()) ::CloseHandle(old);
  }

 private:
  HANDLE handle_ = kInvalid();
};

constexpr HANDLE NullHandle() noexcept { return nullptr; }
inline HANDLE InvalidHandleValue() noexcept { return INVALID_HANDLE_VALUE; }

using UniqueHandle = BasicUniqueHandle<NullHandle>;
using UniqueFileHandle = BasicUniqueHandle<InvalidHandleValue>;

}  // namespace classlib
