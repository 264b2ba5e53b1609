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
  // Published: each field takes the object of its name that the form resource makes, and
  // the resource binds the buttons' clicks to the handlers by name.
  TButton* Button1 = Published<TButton>("Button1");
  TButton* Button2 = Published<TButton>("Button2");
  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);

  explicit TForm1(TComponent* Owner);
  ~TForm1() override;
};

extern TForm1* Form1;
