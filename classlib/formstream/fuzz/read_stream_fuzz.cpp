// libFuzzer target for the form-stream reader. Beyond "never crash", it checks
// that whatever reads also writes, that the writer's output is stable, and that
// the text form carries every character back, and every value of a kind the writer
// chooses itself as the same bytes.

#include <algorithm>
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

// Whether `value` is of a string kind that the text form gives back as another: a UTF-8
// string, or a wide string whose codes all fit a byte.
bool TextChangesTheKind(const formstream::Value& value);

bool TextChangesAKind(const std::vector<formstream::Property>& properties) {
  return std::any_of(properties.begin(), properties.end(),
                     [](const formstream::Property& p) { return TextChangesTheKind(p.value); });
}

bool TextChangesTheKind(const formstream::Value& value) {
  switch (value.Type()) {
    case formstream::ValueType::kUtf8String:
      return true;
    case formstream::ValueType::kWString: {
      const std::u16string& units = value.AsWideString();
      return std::all_of(units.begin(), units.end(), [](char16_t unit) { return unit <= 0xFF; });
    }
    case formstream::ValueType::kList: {
      const std::vector<formstream::Value>& items = value.AsList();
      return std::any_of(items.begin(), items.end(), TextChangesTheKind);
    }
    case formstream::ValueType::kCollection: {
      const std::vector<formstream::CollectionItem>& items = value.AsCollection();
      return std::any_of(items.begin(), items.end(), [](const formstream::CollectionItem& item) {
        return TextChangesAKind(item.properties);
      });
    }
    default:
      return false;
  }
}

bool TextChangesAKind(const formstream::Object& object) {
  return TextChangesAKind(object.properties) ||
         std::any_of(object.children.begin(), object.children.end(),
                     [](const formstream::Object& child) { return TextChangesAKind(child); });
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
    return 0;  // names that are no words, half a UTF-16 pair, ... have no text form
  }
  const std::vector<std::uint8_t> again = formstream::WriteStream(formstream::ParseText(text));
  Check(formstream::PrintText(formstream::ReadStream(again)) == text);
  Check(again == canonical || TextChangesAKind(tree));
  return 0;
}
