// The throw helpers of the standard library's own checks: a string or vector asked to
// grow past its largest size, at() or substr() past the end, an allocation too large to
// count. libstdc++'s own definitions of them sit in one archive member that builds every
// standard exception type, whose message is a copy-on-write string: any container brings
// that member, the exception types and libstdc++'s whole second string implementation,
// some 50 KiB, into the program. A program linked with this file takes these instead.
//
// Each throws the same text as libstdc++'s does. The allocation, cast and exception
// errors keep their standard types, which need no string. The others throw a
// LibraryError, a std::exception whose message lives in the object itself: whoever
// catches std::exception (the window procedures do) sees the same text, and one that
// escapes everything ends the process as a standard one would. Only a handler for the
// precise standard type, such as std::out_of_range, would miss it; Keeper has none.
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdarg>
#include <cstddef>
#include <exception>
#include <new>
#include <string_view>
#include <typeinfo>

namespace {

class LibraryError final : public std::exception {
 public:
  explicit LibraryError(std::string_view text) noexcept { Append(text); }

  // Adds text to the message, cut off where the room ends.
  void Append(std::string_view text) noexcept {
    const std::size_t room = text_.size() - 1 - size_;
    const std::size_t taken = text.size() < room ? text.size() : room;
    std::copy_n(text.begin(), taken, text_.begin() + static_cast<std::ptrdiff_t>(size_));
    size_ += taken;
  }

  [[nodiscard]] const char* what() const noexcept override { return text_.data(); }

 private:
  // Room for the longest of the library's messages with two numbers and a function name.
  std::array<char, 256> text_{};
  std::size_t size_ = 0;
};

[[noreturn]] void ThrowLibraryError(const char* text) { throw LibraryError(text); }

}  // namespace

// The names are the library's own: these definitions stand in for its.
// NOLINTBEGIN(bugprone-reserved-identifier,bugprone-std-namespace-modification,modernize-avoid-variadic-functions)
namespace std {

void __throw_bad_exception() { throw bad_exception(); }
void __throw_bad_alloc() { throw bad_alloc(); }
void __throw_bad_array_new_length() { throw bad_array_new_length(); }
void __throw_bad_cast() { throw bad_cast(); }
void __throw_bad_typeid() { throw bad_typeid(); }
void __throw_logic_error(const char* text) { ThrowLibraryError(text); }
void __throw_domain_error(const char* text) { ThrowLibraryError(text); }
void __throw_invalid_argument(const char* text) { ThrowLibraryError(text); }
void __throw_length_error(const char* text) { ThrowLibraryError(text); }
void __throw_out_of_range(const char* text) { ThrowLibraryError(text); }
void __throw_runtime_error(const char* text) { ThrowLibraryError(text); }
void __throw_range_error(const char* text) { ThrowLibraryError(text); }
void __throw_overflow_error(const char* text) { ThrowLibraryError(text); }
void __throw_underflow_error(const char* text) { ThrowLibraryError(text); }

// The format holds only the conversions that the library's callers use: "%s" for a C
// string, "%zu" for a std::size_t and "%%" for the sign itself.
void __throw_out_of_range_fmt(const char* format, ...) {
  LibraryError error("");
  va_list arguments;
  va_start(arguments, format);
  const std::string_view text(format);
  std::size_t plain = 0;
  for (std::size_t at = text.find('%'); at != std::string_view::npos; at = text.find('%', plain)) {
    error.Append(text.substr(plain, at - plain));
    const std::string_view conversion = text.substr(at);
    if (conversion.starts_with("%s")) {
      error.Append(va_arg(arguments, const char*));
      plain = at + 2;
    } else if (conversion.starts_with("%zu")) {
      std::array<char, 24> digits{};
      const auto end =
          std::to_chars(digits.data(), digits.data() + digits.size(), va_arg(arguments, size_t));
      error.Append({digits.data(), static_cast<size_t>(end.ptr - digits.data())});
      plain = at + 3;
    } else {
      error.Append("%");
      plain = at + (conversion.starts_with("%%") ? 2 : 1);
    }
  }
  va_end(arguments);
  error.Append(text.substr(plain));
  throw error;  // NOLINT(misc-throw-by-value-catch-by-reference): built before the arguments end
}

}  // namespace std
// NOLINTEND(bugprone-reserved-identifier,bugprone-std-namespace-modification,modernize-avoid-variadic-functions)
