#pragma once

#include <stdexcept>
#include <string>

namespace classlib {

// The one error channel of the class layer and of Keeper. Derived from
// std::runtime_error so that copying never throws (the message is shared).
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}

  [[nodiscard]] std::string Message() const { return what(); }
};

}  // namespace classlib
