// Form1 as Keeper builds it from TFORM1: its buttons reach the right handlers, they are
// Common Controls 6 buttons that light up under the mouse without waking the form over and
// over, and the form is scaled to the display.
#include <gtest/gtest.h>
#include <windows.h>
// After windows.h, which it needs: BST_HOT.
#include <commctrl.h>

#include <chrono>
#include <cstddef>
#include <iterator>
#include <memory>
#include <string>

#include "app/Unit1.h"
#include "classlib/application.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/form1_design.h"
#include "tests/testbed/input.h"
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

// The messages this thread takes from its queue, and handles, over `duration`: each one a
// wake-up of the thread.
int MessagesTakenIn(std::chrono::milliseconds duration) {
  const auto end = std::chrono::steady_clock::now() + duration;
  int taken = 0;
  for (auto now = std::chrono::steady_clock::now(); now < end;
       now = std::chrono::steady_clock::now()) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - now);
    ::MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    MSG message{};
    while (::PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
      ++taken;
      ::TranslateMessage(&message);
      ::DispatchMessageA(&message);
    }
  }
  return taken;
}

// The mouse resting on a button: the button takes its hot look at once and loses it when
// the mouse leaves, and meanwhile the form's thread is woken only a few times a second to
// watch the mouse (Wine polls it with a timer of the hover time the button asks for).
TEST(Unit1Buttons, TheMouseRestingOnOneLightsItUpAndWakesTheFormRarely) {
  const auto form = std::make_unique<TForm1>(nullptr);
  form->Show();
  ASSERT_TRUE(testbed::PumpUntil([&] { return ::GetActiveWindow() == form->Handle(); }));
  const HWND button = form->Button2->Handle();
  const auto hot = [button] { return (::SendMessageA(button, BM_GETSTATE, 0, 0) & BST_HOT) != 0; };
  testbed::MoveMouseTo(testbed::Centre(testbed::ScreenRect(button)));
  ASSERT_TRUE(testbed::PumpUntil(hot)) << "the button under the mouse did not light up";

  // Wine watches for the mouse leaving once every hover time of the system (400 ms unless
  // set otherwise): a wake-up each time, and a few more for the move and the repaint. A
  // load can only make the timer's wake-ups fewer.
  UINT hover_ms = 0;
  ASSERT_TRUE(::SystemParametersInfoA(SPI_GETMOUSEHOVERTIME, 0, &hover_ms, 0));
  constexpr std::chrono::milliseconds kResting{2000};
  EXPECT_LE(MessagesTakenIn(kResting), kResting.count() / hover_ms + 5);
  EXPECT_TRUE(hot()) << "the button lost its hot look with the mouse still on it";

  const RECT form_rect = testbed::ScreenRect(form->Handle());
  testbed::MoveMouseTo({form_rect.right - 100, form_rect.bottom - 100});
  EXPECT_TRUE(testbed::PumpUntil([&] { return !hot(); }))
      << "the button kept its hot look after the mouse left it";
}

// Form1 is laid out from its stream's 96 pixels per inch scaled to the display's, each
// length by MulDiv(length, pixels per inch, 96), the buttons' font included. Each scale
// runs in a prefix of its own (the suites unit1 and unit1_144ppi).
class Unit1Layout : public ::testing::TestWithParam<int> {};

TEST_P(Unit1Layout, Form1ItsButtonsAndTheirFontAreScaled) {
  const int pixels_per_inch = GetParam();
  ASSERT_EQ(testbed::ScreenPixelsPerInch(), pixels_per_inch) << "the display is at another scale";
  const auto scaled = [pixels_per_inch](const testbed::Placement& design) {
    return testbed::ScaledFrom96(design, pixels_per_inch);
  };

  const auto form = std::make_unique<TForm1>(nullptr);
  EXPECT_EQ(form->PixelsPerInch(), pixels_per_inch);
  EXPECT_EQ(testbed::PlacementOf(testbed::ScreenRect(form->Handle())),
            scaled(testbed::kForm1Place));

  // The form's buttons in the order the design names them.
  TButton* const buttons[] = {form->Button1, form->Button2};
  static_assert(std::size(buttons) == std::size(testbed::kForm1Buttons));
  for (std::size_t i = 0; i < std::size(buttons); ++i) {
    const testbed::ButtonDesign& design = testbed::kForm1Buttons[i];
    TButton* const button = buttons[i];
    SCOPED_TRACE(design.caption);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->Name(), design.caption);
    EXPECT_EQ(testbed::PlacementOf(testbed::RectInParent(button->Handle())),
              scaled(design.in_client_area));
    LOGFONTA font{};
    const auto handle = reinterpret_cast<HFONT>(::SendMessageA(button->Handle(), WM_GETFONT, 0, 0));
    ASSERT_EQ(::GetObjectA(handle, sizeof font, &font), static_cast<int>(sizeof font));
    EXPECT_EQ(font.lfHeight, ::MulDiv(testbed::kForm1FontHeight, pixels_per_inch, 96));
    EXPECT_STREQ(font.lfFaceName, testbed::kForm1FontName);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, Unit1Layout, ::testing::ValuesIn(testbed::kTestedPixelsPerInch),
                         testbed::ScaleName{});

}  // namespace
