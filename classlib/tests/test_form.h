#pragma once

// The window tests' own form class: two buttons and two handlers, built from streams made
// from form text.

#include <cstdint>
#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "classlib/button.h"
#include "classlib/form.h"

namespace window_test {

using classlib::TButton;
using classlib::TComponent;
using classlib::TObject;

// Two buttons and two handlers; Button1Click raises whatever `raise` raises, if set.
class TTestForm : public classlib::TForm {
 public:
  TButton* Button1 = Published<TButton>("Button1");
  TButton* Button2 = Published<TButton>("Button2");
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

  TTestForm(TComponent* Owner, std::span<const std::uint8_t> stream);

  int clicks1 = 0;
  int clicks2 = 0;
  TObject* last_sender = nullptr;
  std::function<void()> raise;
};

// The form above with its buttons laid out; Button2 comes first in tab order.
extern const char kTestFormText[];

std::vector<std::uint8_t> StreamOf(std::string_view text);

}  // namespace window_test
