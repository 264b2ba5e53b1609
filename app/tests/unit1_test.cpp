// Form1 as Keeper builds it from TFORM1: its buttons reach the right handlers, they are
// Common Controls 6 buttons, and at 150 % the form is scaled.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/Unit1.h"
#include "classlib/application.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace {

using classlib::Application;

class Unit1 : public testbed::TargetTestBase {};

TEST_F(Unit1, ButtonsRunTheCheckAndStartAndTheWatchdog) {
  Application->CreateForm(Form1);
  ASSERT_NE(Form1, nullptr);
  ASSERT_NE(Form1->Button1, nullptr);
  ASSERT_NE(Form1->Button2, nullptr);
  // The window carries the program's icon, MAINICON.
  EXPECT_EQ(reinterpret_cast<HICON>(::GetClassLongPtrA(Form1->Handle(), GCLP_HICON)),
            ::LoadIconA(::GetModuleHandleA(nullptr), "MAINICON"));
  Form1->Show();
  ASSERT_TRUE(testbed::PumpUntil([] { return ::GetActiveWindow() == Form1->Handle(); }));

  // No target window: the box says "2", and the target starts once it is closed.
  testbed::BoxWatcher watcher(Form1->Handle(), testbed::CloseBy::kEnter);
  ::SendMessageA(Form1->Button1->Handle(), BM_CLICK, 0, 0);
  const testbed::BoxInfo box = watcher.Result();
  EXPECT_EQ(box.caption, Application->Title());
  EXPECT_EQ(box.text, "2");
  EXPECT_EQ(testbed::WaitForLaunches(1).size(), 1U);

  // The started stand-in shows no window, so a new watchdog starts the target at once.
  testbed::EndRunningTargets();
  testbed::ClearLaunches();
  ::SendMessageA(Form1->Button2->Handle(), BM_CLICK, 0, 0);
  EXPECT_GE(testbed::WaitForLaunches(1).size(), 1U);
}

// However Form1 is constructed, its fields hold the resource's buttons, and each button's
// click is its handler bound to that form: the method pointer and its object.
TEST(Unit1Buttons, AreBoundToTheirHandlersHoweverForm1IsConstructed) {
  TForm1 on_the_stack(nullptr);
  const auto on_the_heap = std::make_unique<TForm1>(nullptr);
  for (TForm1* const form : {&on_the_stack, on_the_heap.get()}) {
    ASSERT_NE(form->Button1, nullptr);
    ASSERT_NE(form->Button2, nullptr);
    EXPECT_EQ(form->Button1->Name(), "Button1");
    EXPECT_EQ(form->Button2->Name(), "Button2");
    EXPECT_TRUE(form->Button1->OnClick == classlib::TNotifyEvent(form, &TForm1::Button1Click));
    EXPECT_TRUE(form->Button2->OnClick == classlib::TNotifyEvent(form, &TForm1::Button2Click));
  }
}

// The program's manifest (Keeper's, which this test program carries too) takes Common
// Controls 6: the buttons' window class is comctl32's, whose procedure draws them in the
// system's visual style, not user32's.
TEST(Unit1Buttons, AreThoseOfCommonControls6) {
  const auto form = std::make_unique<TForm1>(nullptr);
  for (TButton* button : {form->Button1, form->Button2}) {
    SCOPED_TRACE(button->Name());
    // The class's own procedure, whatever subclassed the window.
    const auto procedure =
        reinterpret_cast<LPCSTR>(::GetClassLongPtrW(button->Handle(), GCLP_WNDPROC));
    HMODULE owner = nullptr;
    ASSERT_TRUE(::GetModuleHandleExA(
        GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
        procedure, &owner));
    char path[MAX_PATH] = {};
    const std::string file(path, ::GetModuleFileNameA(owner, path, MAX_PATH));
    const std::string name = file.substr(file.find_last_of('\\') + 1);
    EXPECT_EQ(::lstrcmpiA(name.c_str(), "comctl32.dll"), 0) << "the class is " << file << "'s";
  }
}

// Run at 150 % (the suite unit1_144ppi): Form1 is laid out from its stream's 96 pixels per
// inch scaled to 144, each length by MulDiv(length, 144, 96), the buttons' font included.
TEST(Unit1At144PixelsPerInch, Form1ItsButtonsAndTheirFontAreScaled) {
  constexpr int kPixelsPerInch = 144;
  ASSERT_EQ(testbed::ScreenPixelsPerInch(), kPixelsPerInch) << "the display is not at 150 %";
  const auto scaled = [](const testbed::Placement& design) {
    return testbed::ScaledFrom96(design, kPixelsPerInch);
  };

  const auto form = std::make_unique<TForm1>(nullptr);
  EXPECT_EQ(form->PixelsPerInch(), kPixelsPerInch);
  EXPECT_EQ(testbed::PlacementOf(testbed::ScreenRect(form->Handle())),
            scaled({192, 107, 870, 640}));

  struct Case {
    TButton* button = nullptr;
    testbed::Placement design{};
  };
  for (const Case& c :
       {Case{form->Button1, {72, 72, 137, 73}}, Case{form->Button2, {248, 56, 193, 73}}}) {
    SCOPED_TRACE(c.button->Name());
    EXPECT_EQ(testbed::PlacementOf(testbed::RectInParent(c.button->Handle())), scaled(c.design));
    LOGFONTA font{};
    const auto handle =
        reinterpret_cast<HFONT>(::SendMessageA(c.button->Handle(), WM_GETFONT, 0, 0));
    ASSERT_EQ(::GetObjectA(handle, sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, ::MulDiv(-11, kPixelsPerInch, 96));
    EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  }
}

}  // namespace
