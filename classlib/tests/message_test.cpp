// The message builder the class layer's errors are made with, at the ends of each integer
// range (under the host tree's sanitizers, a digit buffer too small would show).

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

#include "classlib/message.h"

namespace classlib {
namespace {

TEST(MessageTest, JoinsTextAndDecimalNumbers) {
  const std::string text = "text";
  const char* const pointer = "pointer";
  EXPECT_EQ(Cat(), "");
  EXPECT_EQ(Cat("a", std::string_view("b"), text, pointer), "abtextpointer");
  EXPECT_EQ(
      Cat(std::numeric_limits<std::int64_t>::min(), " ", std::numeric_limits<std::uint64_t>::max()),
      "-9223372036854775808 18446744073709551615");
  EXPECT_EQ(Cat(std::int8_t{-128}, ",", std::uint8_t{255}, ",", 0, ",", std::size_t{7}, ",", -1L),
            "-128,255,0,7,-1");
}

}  // namespace
}  // namespace classlib
