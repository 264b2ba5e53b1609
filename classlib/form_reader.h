#pragma once

// Building an object tree from a form stream, from what the classes publish
// (classlib/published.h) and nothing else.

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "classlib/component.h"
#include "classlib/published.h"

namespace classlib {

// A published field of the root and the object the stream gave it.
struct FieldBinding {
  const PublishedField* field;
  TComponent* component;
};

// Reads `stream` into `root`, whose properties `root_class` publishes and whose form
// class `form_class` names with its fields and methods. Sets the root's properties, then
// makes each object inside it from the class of a published field of that class name,
// owned by the root and standing on the object it is read inside of; binds event
// properties to the root's published methods. Returns each published field that the
// stream gave an object, with that object. Raises Exception saying what is wrong and
// where, with `source` first.
[[nodiscard]] std::vector<FieldBinding> ReadComponent(std::span<const std::uint8_t> stream,
                                                      std::string_view source, TComponent& root,
                                                      const PublishedClass& root_class,
                                                      const FormClass& form_class);

}  // namespace classlib
