// libFuzzer target for the form-stream reader. Beyond "never crash", it checks
// that whatever reads also writes, that the writer's output is stable, and that
// the text form carries it back to the same bytes.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "classlib/exception.h"
#include "classlib/formstream/form_stream.h"
#include "classlib/formstream/form_text.h"

namespace {

namespace formstream = classlib::formstream;

void Check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  formstream::Object tree;
  try {
    tree = formstream::ReadStream(std::span<const std::uint8_t>(data, size));
  } catch (const formstream::FormStreamError&) {
    return 0;
  }
  // Anything the reader accepts the writer must take: an exception here escapes
  // and counts as a finding.
  const std::vector<std::uint8_t> canonical = formstream::WriteStream(tree);
  Check(formstream::WriteStream(formstream::ReadStream(canonical)) == canonical);

  std::string text;
  try {
    text = formstream::PrintText(tree);
  } catch (const classlib::Exception&) {
    return 0;  // names and identifiers that are no words have no text form
  }
  Check(formstream::WriteStream(formstream::ParseText(text)) == canonical);
  return 0;
}
