// Form1 as Keeper builds it from TFORM1: its buttons reach the right handlers.
#include <gtest/gtest.h>

#include "app/Unit1.h"
#include "classlib/application.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"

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

}  // namespace
