// What the standard library's own checks throw, and the texts they carry. The same cases
// run in a program with the class layer's throw helpers and in one with the library's
// own, so that the texts are the library's and the helpers keep them.
#include <gtest/gtest.h>

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <typeinfo>
#include <vector>

namespace {

struct Case {
  const char* name = nullptr;
  void (*call)() = nullptr;
  const char* text = nullptr;
  // The standard type that the call throws, where the helpers keep it.
  const std::type_info* type = nullptr;
};

// Sizes that the optimiser cannot see, so that it neither folds the checks away nor
// warns about them.
volatile std::size_t unknown_zero = 0;
volatile const char* unknown_null = nullptr;

std::size_t Size(std::size_t size) { return size + unknown_zero; }

constexpr Case kCases[] = {
    {"string at", [] { static_cast<void>(std::string("abc").at(Size(5))); },
     "basic_string::at: __n (which is 5) >= this->size() (which is 3)"},
    {"string substr", [] { static_cast<void>(std::string("abc").substr(Size(4))); },
     "basic_string::substr: __pos (which is 4) > this->size() (which is 3)"},
    {"string view substr", [] { static_cast<void>(std::string_view("ab").substr(Size(3))); },
     "basic_string_view::substr: __pos (which is 3) > __size (which is 2)"},
    {"vector at", [] { [[maybe_unused]] const int number = std::vector<int>(2).at(Size(2)); },
     "vector::_M_range_check: __n (which is 2) >= this->size() (which is 2)"},
    {"bitset position", [] { static_cast<void>(std::bitset<8>().set(Size(8))); },
     "bitset::set: __position (which is 8) >= _Nb (which is 8)"},
    {"string past its largest size",
     [] {
       std::string text;
       text.reserve(Size(text.max_size() + 1));
     },
     "basic_string::_M_create"},
    {"vector past its largest size",
     [] {
       std::vector<int> numbers;
       numbers.reserve(Size(numbers.max_size() + 1));
     },
     "vector::reserve"},
    {"string from null",
     [] { static_cast<void>(std::string(const_cast<const char*>(unknown_null))); },
     "basic_string: construction from null is not valid"},
    {"allocation too large to count",
     [] { static_cast<void>(std::allocator<std::int64_t>().allocate(Size(SIZE_MAX / 4))); },
     "std::bad_array_new_length", &typeid(std::bad_array_new_length)},
    {"allocation too large",
     [] { std::__throw_bad_alloc(); },  // NOLINT(bugprone-reserved-identifier)
     "std::bad_alloc", &typeid(std::bad_alloc)},
    {"bad cast", [] { std::__throw_bad_cast(); },  // NOLINT(bugprone-reserved-identifier)
     "std::bad_cast", &typeid(std::bad_cast)},
    // The conversions that the library's formats use, and a percent sign.
    {"format",
     [] {
       // NOLINTNEXTLINE(bugprone-reserved-identifier)
       std::__throw_out_of_range_fmt("%s: 100%% of %zu, %zu", "f", Size(0), Size(SIZE_MAX));
     },
     SIZE_MAX == 0xFFFFFFFFu ? "f: 100% of 0, 4294967295" : "f: 100% of 0, 18446744073709551615"},
};

TEST(StandardLibraryThrows, CarryTheLibrarysTexts) {
  for (const Case& row : kCases) {
    SCOPED_TRACE(row.name);
    try {
      row.call();
      ADD_FAILURE() << "nothing was thrown";
    } catch (const std::exception& error) {
      EXPECT_STREQ(error.what(), row.text);
      if (row.type != nullptr) {
        EXPECT_EQ(typeid(error), *row.type);
      }
    }
  }
}

}  // namespace
