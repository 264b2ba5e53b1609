#pragma once

// Keeper's main form as app/Unit1.dfm designs it, for the tests and benchmarks that look
// at it from outside or build its bare baseline: its resource, its caption, places and
// font at the stream's 96 pixels per inch, and the scales the tests lay it out at.

#include <string>

#include "tests/testbed/window_lookup.h"

namespace testbed {

// The raw-data resource that holds Form1's stream.
inline constexpr char kForm1Resource[] = "TFORM1";
inline constexpr char kForm1Caption[] = "Form1";

// The form's window, and each button in the form's client area.
inline constexpr Placement kForm1Place{192, 107, 870, 640};

struct ButtonDesign {
  const char* caption;
  Placement in_client_area;
};
inline constexpr ButtonDesign kForm1Buttons[] = {
    {"Button1", {72, 72, 137, 73}},
    {"Button2", {248, 56, 193, 73}},
};

// The buttons' font: MS Sans Serif of 11 pixels' character height.
inline constexpr char kForm1FontName[] = "MS Sans Serif";
inline constexpr int kForm1FontHeight = -11;

// The pixels per inch the layout is tested at: 100 % and 150 %. Each runs in a prefix of
// its own, whose display has that many; a suite selects its scale by the test's name.
inline constexpr int kTestedPixelsPerInch[] = {96, 144};

// Names a parameterised test's instance after its scale, "At144PixelsPerInch", for
// GoogleTest's INSTANTIATE_TEST_SUITE_P.
struct ScaleName {
  template <class ParamInfo>
  std::string operator()(const ParamInfo& info) const {
    return "At" + std::to_string(info.param) + "PixelsPerInch";
  }
};

}  // namespace testbed
