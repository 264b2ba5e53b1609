// Building a form from its stream: each object is made from the class of the form class's
// published field of that class name and set from the properties its class publishes;
// the stream's names are bound to the form class's fields and methods.

#include "classlib/form_reader.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <utility>

#include "classlib/exception.h"
#include "classlib/formstream/form_stream.h"
#include "classlib/message.h"

namespace classlib {

namespace {

using formstream::Object;

// Serves one read: names_ and fields_ fill up as the tree is walked, and Read moves fields_ out at
// the end. Fill and ReadChild call each other, one level of nesting at a time.
class Reader {
 public:
  Reader(std::string_view source, TComponent& root, const FormClass& form_class)
      : source_(source), root_(root), form_class_(form_class) {}

  std::vector<FieldBinding> Read(std::span<const std::uint8_t> stream,
                                 const PublishedClass& root_class) {
    // The whole stream is parsed before the root is touched, so a damaged one fails with nothing
    // set or made.
    Object root;
    try {
      root = formstream::ReadStream(stream);
    } catch (const formstream::FormStreamError& error) {
      throw Exception(
          Cat(source_, ": damaged form stream at offset ", error.Offset(), ": ", error.Detail()));
    }
    if (root.class_name != form_class_.class_name) {
      Fail(root, root.offset,
           Cat("the stream holds a form of class ", root.class_name, ", not ",
               form_class_.class_name));
    }
    RequirePlain(root);
    // The root's name does not go into names_, so an object inside it may bear the same name.
    root_.SetName(root.name);
    Fill(root_, root_class, root);
    // The move is spelled out because fields_ is a member, which a plain return would copy.
    return std::move(fields_);
  }

 private:
  [[noreturn]] void Fail(const Object& object, std::size_t offset, std::string_view what) const {
    throw Exception(Cat(source_, ": ", what, " (object ", object.name.empty() ? "?" : object.name,
                        " of class ", object.class_name, ", offset ", offset, ")"));
  }

  // Runs `step`; what it raises is reported as at `offset` in `object`, for `property`
  // when one is named.
  template <class Step>
  void At(const Object& object, std::size_t offset, std::string_view property, Step step) const {
    // Only Exception gets the place added; anything else passes through unchanged. A bad Color at
    // offset 120 of Button1 reads "source: property Color: reason (object Button1 of class
    // TButton, offset 120)". Children are read outside this wrapper, so an inner failure is not
    // given a second place by the objects around it.
    try {
      step();
    } catch (const Exception& error) {
      Fail(object, offset,
           property.empty() ? error.what() : Cat("property ", property, ": ", error.what()));
    }
  }

  void RequirePlain(const Object& object) const {
    if (object.inherited || object.inlined || object.child_position) {
      Fail(object, object.offset, "inherited, inline and positioned objects are not supported");
    }
  }

  // Sets what `object` says on `component`, an object of class `type`, and reads the
  // objects inside it.
  void Fill(TComponent& component, const PublishedClass& type, const Object& object) {
    // Checked before any property is set; the offset reported is that of the first inner object.
    if (!object.children.empty() && !type.holds_controls) {
      const Object& inner = object.children.front();
      Fail(object, inner.offset,
           Cat("a ", type.name, " holds no objects, found ", inner.name, ": ", inner.class_name));
    }
    for (const formstream::Property& property : object.properties) {
      const PublishedProperty* published = type.FindProperty(property.name);
      if (published == nullptr) {
        Fail(object, property.offset, Cat("unknown property '", property.name, "'"));
      }
      At(object, property.offset, property.name, [&] {
        // An event's value is the name of a method. It is looked up inside At, so a missing method
        // is reported with the property's name and offset.
        if (published->set_event != nullptr) {
          published->set_event(component, Method(property.value.AsIdentifier()));
        } else {
          published->set(component, property.value);
        }
      });
    }
    // Children come after the object's own properties and before its Loaded, so Loaded runs from
    // the innermost objects outwards.
    for (const Object& child : object.children) ReadChild(component, child);
    At(object, object.offset, "", [&] { component.Loaded(); });
  }

  void ReadChild(TComponent& parent, const Object& object) {
    RequirePlain(object);
    const PublishedClass& type = ClassOf(object);
    // The root owns every object, however deep: for a button inside a panel the owner is the root
    // and the parent is the panel. Adopting it at once leaves it owned if a later step raises.
    TComponent& component = root_.Adopt(type.create(&root_));
    component.SetName(object.name);
    At(object, object.offset, "", [&] { component.SetParentComponent(&parent); });
    Fill(component, type, object);
    // Binding follows Fill, so inner objects come before their container in fields_, and a bad
    // name is found only once the object is built.
    BindField(object, type, component);
  }

  // The classes a stream may name are those of the form class's published fields.
  [[nodiscard]] const PublishedClass& ClassOf(const Object& object) const {
    // Only the class is matched here; whether the object's own name has a field is left to
    // BindField. Classes that have no create function are passed over.
    for (const PublishedField& field : form_class_.fields) {
      if (field.type->name == object.class_name && field.type->create != nullptr) {
        return *field.type;
      }
    }
    Fail(object, object.offset, Cat("unknown class '", object.class_name, "'"));
  }

  [[nodiscard]] TNotifyEvent Method(const std::string& name) const {
    const auto methods = form_class_.methods;
    const auto found = std::ranges::find(methods, name, &PublishedMethod::name);
    if (found == methods.end()) {
      throw Exception(
          Cat("class ", form_class_.class_name, " has no published method '", name, "'"));
    }
    return {&root_, found->method};
  }

  void BindField(const Object& object, const PublishedClass& type, TComponent& component) {
    // Nameless objects stay owned by the root but get no binding, and there may be several of
    // them.
    if (object.name.empty()) return;
    if (!names_.insert(object.name).second) {
      Fail(object, object.offset, Cat("the name '", object.name, "' is used twice"));
    }
    const auto fields = form_class_.fields;
    const auto field = std::ranges::find(fields, object.name, &PublishedField::name);
    if (field == fields.end()) {
      Fail(object, object.offset,
           Cat("class ", form_class_.class_name, " has no published field '", object.name, "'"));
    }
    // The field may be of a base class of the object's. This check is what lets TForm::Published
    // cast without a test of its own.
    if (!type.InheritsFrom(*field->type)) {
      Fail(object, object.offset,
           Cat("the published field '", object.name, "' cannot hold a ", object.class_name));
    }
    // The address points into the form class's own field list, which must outlive the bindings;
    // TForm::FieldObject finds a binding by comparing that address.
    fields_.push_back({&*field, &component});
  }

  std::string source_;
  TComponent& root_;
  const FormClass& form_class_;
  std::set<std::string> names_;
  std::vector<FieldBinding> fields_;
};

}  // namespace

std::vector<FieldBinding> ReadComponent(std::span<const std::uint8_t> stream,
                                        std::string_view source, TComponent& root,
                                        const PublishedClass& root_class,
                                        const FormClass& form_class) {
  return Reader(source, root, form_class).Read(stream, root_class);
}

}  // namespace classlib
