#pragma once

// The binary form stream ("TPF0"), as the form resources hold it. ReadStream checks
// every byte against the buffer's end; WriteStream makes the encoder's canonical choices
// (smallest integer, string or long string by length) so that text and binary convert
// both ways. The two live in separate libraries: keeper_formstream_reader holds the tree
// and ReadStream, which is all a program that loads its forms needs; keeper_formstream
// adds WriteStream and the text form.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/formstream/form_tree.h"

namespace classlib::formstream {

class FormStreamError : public classlib::Exception {
 public:
  FormStreamError(const std::string& detail, std::size_t offset);

  [[nodiscard]] std::size_t Offset() const { return offset_; }
  // The message without the "offset N: " that what() starts with.
  [[nodiscard]] const std::string& Detail() const { return detail_; }

 private:
  std::size_t offset_;
  std::string detail_;
};

// Whether `bytes` start with the stream's signature.
bool IsFormStream(std::span<const std::uint8_t> bytes);

// Throws FormStreamError on anything malformed; never reads past `bytes`.
Object ReadStream(std::span<const std::uint8_t> bytes);

// Throws classlib::Exception for trees the encoding cannot hold (a name longer
// than 255 characters, an empty property name, a null inside a list, ...).
std::vector<std::uint8_t> WriteStream(const Object& root);

}  // namespace classlib::formstream
