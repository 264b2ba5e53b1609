// Building a form from its stream: the properties each class accepts, the classes a
// form may hold, the published fields and methods the stream's names are bound to.

#include <algorithm>
#include <climits>
#include <cstddef>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "classlib/button.h"
#include "classlib/form.h"
#include "classlib/formstream/form_stream.h"
#include "classlib/message.h"
#include "classlib/system_error.h"

namespace classlib {

namespace {

namespace formstream = classlib::formstream;
using formstream::Object;
using formstream::Value;

int ToInt(const Value& value) {
  const std::int64_t number = value.AsInteger();
  if (number < INT_MIN || number > INT_MAX) {
    throw Exception(Cat("value ", number, " is out of range"));
  }
  return static_cast<int>(number);
}

struct Color {
  bool system;
  COLORREF value;
};

struct NamedColor {
  std::string_view name;
  Color color;
};

constexpr NamedColor kColors[] = {
    {"clBtnFace", {true, COLOR_BTNFACE}},       {"clWindow", {true, COLOR_WINDOW}},
    {"clWindowText", {true, COLOR_WINDOWTEXT}}, {"clBlack", {false, RGB(0, 0, 0)}},
    {"clWhite", {false, RGB(255, 255, 255)}},
};

// A colour by name, or as a plain $00BBGGRR number.
Color ToColor(const Value& value) {
  if (value.IsInteger()) {
    const std::int64_t number = value.AsInteger();
    if (number < 0 || number > 0xFFFFFF) {
      throw Exception(Cat("colour ", number, " is out of range"));
    }
    return {false, static_cast<COLORREF>(number)};
  }
  const std::string& name = value.AsIdentifier();
  const auto* found = std::ranges::find(kColors, name, &NamedColor::name);
  if (found == std::end(kColors)) throw Exception(Cat("unknown colour '", name, "'"));
  return found->color;
}

struct NamedCharset {
  std::string_view name;
  BYTE charset;
};

constexpr NamedCharset kCharsets[] = {
    {"ANSI_CHARSET", ANSI_CHARSET},
    {"DEFAULT_CHARSET", DEFAULT_CHARSET},
    {"SYMBOL_CHARSET", SYMBOL_CHARSET},
    {"OEM_CHARSET", OEM_CHARSET},
};

BYTE ToCharset(const Value& value) {
  if (value.IsInteger()) {
    const int number = ToInt(value);
    if (number < 0 || number > 255) {
      throw Exception(Cat("character set ", number, " is out of range"));
    }
    return static_cast<BYTE>(number);
  }
  const std::string& name = value.AsIdentifier();
  const auto* found = std::ranges::find(kCharsets, name, &NamedCharset::name);
  if (found == std::end(kCharsets)) throw Exception(Cat("unknown character set '", name, "'"));
  return found->charset;
}

// Forms are laid out in pixels of a 96 dpi screen, which is also what Windows shows a
// program that does not declare itself aware of other resolutions.
constexpr int kDesignPixelsPerInch = 96;

// LOGFONT holds a face name of at most this many characters.
constexpr std::size_t kMaxFaceNameLength = LF_FACESIZE - 1;

// Control identifiers start above IDOK, IDCANCEL and the other dialog results, which
// the dialog keyboard interface sends on Enter and Escape.
constexpr int kFirstControlId = 100;

}  // namespace

class TForm::Reader {
 public:
  Reader(TForm& form, std::string_view source) : form_(form), source_(source) {}

  void Read(std::span<const std::uint8_t> stream) {
    Object root;
    try {
      root = formstream::ReadStream(stream);
    } catch (const formstream::FormStreamError& error) {
      throw Exception(
          Cat(source_, ": damaged form stream at offset ", error.Offset(), ": ", error.Detail()));
    }
    if (root.class_name != form_.class_.class_name) {
      Fail(root, root.offset,
           Cat("the stream holds a form of class ", root.class_name, ", not ",
               form_.class_.class_name));
    }
    RequirePlain(root);
    form_.SetName(root.name);
    ApplyProperties(form_, root, FormProperties());
    CreateFont(root);
    for (const Object& child : root.children) ReadChild(child);
    CreateWindows();
  }

 private:
  template <class Target>
  struct Setter {
    std::string_view name;
    void (*set)(Reader& reader, Target& target, const Value& value);
  };

  struct FontSpec {
    BYTE charset = DEFAULT_CHARSET;
    int height = -11;
    std::string name = "MS Sans Serif";
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike_out = false;
  };

  struct KnownClass {
    std::string_view name;
    TComponent& (Reader::*read)(const Object& object);
  };

  [[noreturn]] void Fail(const Object& object, std::size_t offset, std::string_view what) const {
    throw Exception(Cat(source_, ": ", what, " (object ", object.name.empty() ? "?" : object.name,
                        " of class ", object.class_name, ", offset ", offset, ")"));
  }

  void RequirePlain(const Object& object) const {
    if (object.inherited || object.inlined || object.child_position) {
      Fail(object, object.offset, "inherited, inline and positioned objects are not supported");
    }
  }

  template <class Target>
  void ApplyProperties(Target& target, const Object& object,
                       std::span<const Setter<Target>> setters) {
    for (const formstream::Property& property : object.properties) {
      const auto found = std::ranges::find(setters, property.name, &Setter<Target>::name);
      if (found == setters.end()) {
        Fail(object, property.offset, Cat("unknown property '", property.name, "'"));
      }
      try {
        found->set(*this, target, property.value);
      } catch (const Exception& error) {
        Fail(object, property.offset, Cat("property ", property.name, ": ", error.what()));
      }
    }
  }

  template <class Target, int Bounds::*kSide>
  static void SetSide(Reader& /*reader*/, Target& target, const Value& value) {
    Bounds bounds = target.GetBounds();
    bounds.*kSide = ToInt(value);
    target.SetBounds(bounds);
  }

  static std::span<const Setter<TForm>> FormProperties() {
    static constexpr Setter<TForm> kSetters[] = {
        {"Left", &SetSide<TForm, &Bounds::left>},
        {"Top", &SetSide<TForm, &Bounds::top>},
        {"Width", &SetSide<TForm, &Bounds::width>},
        {"Height", &SetSide<TForm, &Bounds::height>},
        {"Caption",
         [](Reader&, TForm& form, const Value& value) { form.SetCaption(value.AsString()); }},
        {"Color",
         [](Reader&, TForm& form, const Value& value) {
           const Color color = ToColor(value);
           form.system_color_ = color.system;
           form.color_ = color.value;
         }},
        {"Font.Charset", [](Reader& reader, TForm&,
                            const Value& value) { reader.font_.charset = ToCharset(value); }},
        // Push buttons draw their text in the system's colour, so the font's own is only
        // checked.
        {"Font.Color", [](Reader&, TForm&, const Value& value) { ToColor(value); }},
        {"Font.Height",
         [](Reader& reader, TForm&, const Value& value) { reader.font_.height = ToInt(value); }},
        {"Font.Name",
         [](Reader& reader, TForm&, const Value& value) {
           const std::string& name = value.AsString();
           if (name.empty() || name.size() > kMaxFaceNameLength) {
             throw Exception(Cat("font name '", name, "' is empty or too long"));
           }
           reader.font_.name = name;
         }},
        {"Font.Style", &SetFontStyle},
        // Says when OnCreate runs; a form here has no OnCreate.
        {"OldCreateOrder", [](Reader&, TForm&, const Value& value) { (void)value.AsBoolean(); }},
        {"PixelsPerInch",
         [](Reader&, TForm&, const Value& value) {
           if (ToInt(value) != kDesignPixelsPerInch) {
             throw Exception(Cat("forms are laid out at ", kDesignPixelsPerInch,
                                 " pixels per inch, not ", ToInt(value)));
           }
         }},
        // The designer's text height, used only to rescale for another font.
        {"TextHeight", [](Reader&, TForm&, const Value& value) { (void)ToInt(value); }},
    };
    return kSetters;
  }

  static void SetFontStyle(Reader& reader, TForm& /*form*/, const Value& value) {
    FontSpec& font = reader.font_;
    font.bold = font.italic = font.underline = font.strike_out = false;
    for (const std::string& style : value.AsSet()) {
      if (style == "fsBold") {
        font.bold = true;
      } else if (style == "fsItalic") {
        font.italic = true;
      } else if (style == "fsUnderline") {
        font.underline = true;
      } else if (style == "fsStrikeOut") {
        font.strike_out = true;
      } else {
        throw Exception(Cat("unknown font style '", style, "'"));
      }
    }
  }

  static std::span<const Setter<TButton>> ButtonProperties() {
    static constexpr Setter<TButton> kSetters[] = {
        {"Left", &SetSide<TButton, &Bounds::left>},
        {"Top", &SetSide<TButton, &Bounds::top>},
        {"Width", &SetSide<TButton, &Bounds::width>},
        {"Height", &SetSide<TButton, &Bounds::height>},
        {"Caption",
         [](Reader&, TButton& button, const Value& value) { button.SetCaption(value.AsString()); }},
        {"TabOrder",
         [](Reader&, TButton& button, const Value& value) { button.SetTabOrder(ToInt(value)); }},
        {"OnClick",
         [](Reader& reader, TButton& button, const Value& value) {
           button.OnClick = reader.Method(value.AsIdentifier());
         }},
    };
    return kSetters;
  }

  static std::span<const KnownClass> KnownClasses() {
    static constexpr KnownClass kClasses[] = {
        {"TButton", &Reader::ReadButton},
    };
    return kClasses;
  }

  TNotifyEvent Method(const std::string& name) {
    TNotifyEvent event = form_.MethodAddress(name);
    if (!event) {
      throw Exception(
          Cat("class ", form_.class_.class_name, " has no published method '", name, "'"));
    }
    return event;
  }

  void CreateFont(const Object& root) {
    form_.font_.reset(::CreateFontA(font_.height, 0, 0, 0, font_.bold ? FW_BOLD : FW_NORMAL,
                                    font_.italic, font_.underline, font_.strike_out, font_.charset,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_DONTCARE, font_.name.c_str()));
    if (!form_.font_) {
      Fail(root, root.offset,
           DescribeSystemError("CreateFontA(" + font_.name + ")", ::GetLastError()));
    }
  }

  void ReadChild(const Object& object) {
    RequirePlain(object);
    const auto known = KnownClasses();
    const auto found = std::ranges::find(known, object.class_name, &KnownClass::name);
    if (found == known.end()) {
      Fail(object, object.offset, Cat("unknown class '", object.class_name, "'"));
    }
    TComponent& component = (this->*(found->read))(object);
    BindField(object, component);
  }

  TComponent& ReadButton(const Object& object) {
    if (!object.children.empty()) {
      const Object& inner = object.children.front();
      Fail(object, inner.offset,
           Cat("a TButton holds no objects, found ", inner.name, ": ", inner.class_name));
    }
    TButton& button = form_.Adopt(std::make_unique<TButton>(form_, next_id_++));
    button.SetName(object.name);
    ApplyProperties(button, object, ButtonProperties());
    buttons_.push_back(&button);
    return button;
  }

  void BindField(const Object& object, TComponent& component) {
    if (object.name.empty()) return;
    if (!names_.insert(object.name).second) {
      Fail(object, object.offset, Cat("the name '", object.name, "' is used twice"));
    }
    const auto fields = form_.class_.fields;
    const auto field = std::ranges::find(fields, object.name, &PublishedField::name);
    if (field == fields.end()) {
      Fail(object, object.offset,
           Cat("class ", form_.class_.class_name, " has no published field '", object.name, "'"));
    }
    if (!field->accepts(component)) {
      Fail(object, object.offset,
           Cat("the published field '", object.name, "' cannot hold a ", object.class_name));
    }
    form_.fields_.emplace_back(&*field, &component);
  }

  // The form's window, then its buttons in tab order: each new control goes below the
  // ones made before it, and the dialog keyboard interface walks them top down.
  void CreateWindows() {
    form_.CreateHandle();
    std::ranges::stable_sort(buttons_, {}, &TButton::TabOrder);
    for (TButton* button : buttons_) button->CreateHandle();
  }

  TForm& form_;
  std::string source_;
  FontSpec font_;
  int next_id_ = kFirstControlId;
  std::set<std::string> names_;
  std::vector<TButton*> buttons_;
};

void TForm::Load(std::span<const std::uint8_t> stream, std::string_view source) {
  Reader(*this, source).Read(stream);
}

}  // namespace classlib
