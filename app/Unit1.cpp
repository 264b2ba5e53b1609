#include "app/Unit1.h"

#include "classlib/dialogs.h"
#include "supervision/Unit2.h"
#include "supervision/target.h"

TForm1* Form1 = nullptr;

namespace {

constexpr classlib::PublishedField kFields[] = {
    classlib::Field<TButton>("Button1"),
    classlib::Field<TButton>("Button2"),
};

constexpr classlib::PublishedMethod kMethods[] = {
    classlib::Method<&TForm1::Button1Click>("Button1Click"),
    classlib::Method<&TForm1::Button2Click>("Button2Click"),
};

constexpr classlib::FormClass kTForm1{"TForm1", kFields, kMethods};

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner, kTForm1) {}

TForm1::~TForm1() = default;

// The single check and start: the box says what the check found, and the target is
// started once the box is closed, whatever it said.
void TForm1::Button1Click(TObject* /*Sender*/) {
  classlib::ShowMessage(supervision::ProbeTarget() ? "1" : "2");
  supervision::LaunchTarget();
}

// The watchdog owns itself and runs until the process ends: no pointer is kept.
void TForm1::Button2Click(TObject* /*Sender*/) { new TMyThread(false); }
