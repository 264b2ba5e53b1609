#pragma once

#include "classlib/button.h"
#include "classlib/form.h"

using classlib::TButton;
using classlib::TComponent;
using classlib::TForm;
using classlib::TObject;

// Keeper's window: Button1 checks for the target once and starts it, Button2 starts a
// watchdog. Layout and event bindings come from the form resource TFORM1.
class TForm1 : public TForm {
 public:
  // Published: the form resource binds these by name.
  TButton* Button1 = nullptr;
  TButton* Button2 = nullptr;
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);
  ~TForm1() override;
};

extern TForm1* Form1;
