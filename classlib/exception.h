#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

namespace classlib {

// The one error channel of the class layer and of Keeper. Copying never throws: copies
// share the one message. The message is held in a std::string of its own rather than in
// std::runtime_error, whose message is a copy-on-write string that brings the standard
// library's whole second string implementation into every program that builds one.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message)
      : message_(std::make_shared<const std::string>(std::move(message))) {}

  [[nodiscard]] const char* what() const noexcept override { return message_->c_str(); }

  [[nodiscard]] std::string Message() const { return *message_; }

 private:
  std::shared_ptr<const std::string> message_;
};

}  // namespace classlib
