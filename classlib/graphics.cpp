/*
 * Makes a GDI font from a form's font description, mapping bold to one of two weights and leaving
 * the colour out; a null handle becomes an exception.
 */
#include "classlib/graphics.h"

#include "classlib/system_error.h"

namespace classlib {

UniqueFont TFont::Create() const {
  UniqueFont font(::CreateFontA(height, 0, 0, 0, style.bold ? FW_BOLD : FW_NORMAL, style.italic,
                                style.underline, style.strike_out, charset, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                                name.c_str()));
  if (!font) RaiseLastError("CreateFontA(", name, ")");
  return font;
}

}  // namespace classlib
