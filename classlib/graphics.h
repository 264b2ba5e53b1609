#pragma once

#include <windows.h>

#include <string>

#include "classlib/window_handle.h"

namespace classlib {

// A colour as a form names it: a system colour (a COLOR_* index, which follows the
// user's scheme) or a fixed RGB value.
struct TColor {
  bool system = true;
  COLORREF value = COLOR_BTNFACE;

  friend bool operator==(const TColor&, const TColor&) = default;
};

struct TFontStyles {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike_out = false;
};

// A font as a form describes it; Create makes the GDI font. Height is in pixels, negative
// for the height of the characters without the leading, as LOGFONT takes it.
struct TFont {
  BYTE charset = DEFAULT_CHARSET;
  // Push buttons draw their text in the system's colour, so a control's font colour is
  // kept but not drawn with.
  TColor color{true, COLOR_WINDOWTEXT};
  int height = -11;
  std::string name = "MS Sans Serif";
  TFontStyles style;

  // Raises Exception when the system refuses the font.
  [[nodiscard]] UniqueFont Create() const;
};

}  // namespace classlib
