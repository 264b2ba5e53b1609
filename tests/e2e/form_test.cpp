// The main form as the user finds it, moves around it with the keyboard and closes it.
#include <gtest/gtest.h>

#include <iterator>
#include <optional>

#include "tests/e2e/keeper_process.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/form1_design.h"
#include "tests/testbed/input.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace e2e {
namespace {

using testbed::Placement;
using testbed::PlacementOf;

using FormTest = testbed::TargetTestBase;

// Form1 and its buttons as designed at the stream's 96 pixels per inch, scaled to the
// display's: each side by MulDiv(side, pixels per inch, 96). Each scale runs in a prefix of
// its own (the suites e2e and e2e_144ppi). The font's height is checked inside the process
// (the suites unit1 and unit1_144ppi), since a font cannot be read from another process.
using FormLayout = testbed::TargetTestWithParam<int>;

TEST_P(FormLayout, ShowsForm1WithItsTwoButtonsInPlace) {
  const int pixels_per_inch = GetParam();
  ASSERT_EQ(testbed::ScreenPixelsPerInch(), pixels_per_inch) << "the display is at another scale";
  const auto scaled = [pixels_per_inch](const Placement& design) {
    return testbed::ScaledFrom96(design, pixels_per_inch);
  };

  const KeeperProcess keeper;
  EXPECT_EQ(testbed::WindowText(keeper.Form()), testbed::kForm1Caption);
  EXPECT_EQ(PlacementOf(testbed::ScreenRect(keeper.Form())), scaled(testbed::kForm1Place));
  EXPECT_EQ(testbed::ChildrenOfClass(keeper.Form(), "Button").size(),
            std::size(testbed::kForm1Buttons));
  EXPECT_EQ(::GetMenu(keeper.Form()), nullptr) << "the form has a menu";

  // Below the buttons the form shows its colour, the system's button face.
  POINT below_buttons{100, 300};
  ::ClientToScreen(keeper.Form(), &below_buttons);
  const COLORREF face = ::GetSysColor(COLOR_BTNFACE);
  EXPECT_TRUE(testbed::WaitUntil([&] { return testbed::PixelAt(below_buttons) == face; }))
      << "the form shows colour " << std::hex << testbed::PixelAt(below_buttons) << ", not "
      << face;

  for (const testbed::ButtonDesign& design : testbed::kForm1Buttons) {
    SCOPED_TRACE(design.caption);
    const HWND button = keeper.Button(design.caption);
    EXPECT_EQ(::GetParent(button), keeper.Form());
    EXPECT_TRUE(::IsWindowVisible(button));
    EXPECT_TRUE(::IsWindowEnabled(button));
    EXPECT_EQ(PlacementOf(testbed::RectInParent(button)), scaled(design.in_client_area));
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, FormLayout, ::testing::ValuesIn(testbed::kTestedPixelsPerInch),
                         testbed::ScaleName{});

// Keeper opens its window the way it was started: minimised from a shortcut set to
// "Minimized" or `start /min`, maximised from one set to "Maximized", otherwise normal at
// the form's place and size, which a minimised or maximised window takes when restored.
TEST_F(FormTest, OpensAsItWasStartedToShow) {
  struct Case {
    const char* name = nullptr;
    std::optional<WORD> show_command;
    bool minimised = false;
    bool maximised = false;
  };
  const Case cases[] = {
      {"no show command", std::nullopt, false, false},
      {"SW_SHOWNORMAL", SW_SHOWNORMAL, false, false},
      {"SW_SHOWMINNOACTIVE", SW_SHOWMINNOACTIVE, true, false},
      {"SW_SHOWMAXIMIZED", SW_SHOWMAXIMIZED, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeeperProcess keeper(KeeperPath(), c.show_command);
    const HWND form = keeper.Form();
    EXPECT_EQ(testbed::WindowText(form), testbed::kForm1Caption);
    EXPECT_TRUE(testbed::WaitUntil([&] {
      return (::IsIconic(form) != FALSE) == c.minimised &&
             (::IsZoomed(form) != FALSE) == c.maximised;
    })) << "minimised "
        << ::IsIconic(form) << ", maximised " << ::IsZoomed(form);
    if (!c.minimised && !c.maximised) {
      EXPECT_EQ(PlacementOf(testbed::ScreenRect(form)), testbed::kForm1Place) << "opened at";
    }
    // As the user restores it with the caption's button or the window menu.
    ::PostMessageA(form, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_TRUE(testbed::WaitUntil([&] {
      return PlacementOf(testbed::ScreenRect(form)) == testbed::kForm1Place && !::IsIconic(form) &&
             !::IsZoomed(form);
    })) << "restored to "
        << PlacementOf(testbed::ScreenRect(form));
  }
}

// Button1 has the focus when the form shows; Tab and Shift+Tab go round the two buttons.
TEST_F(FormTest, TabAndShiftTabMoveTheFocusBetweenTheButtons) {
  const KeeperProcess keeper;
  const HWND button1 = keeper.Button("Button1");
  const HWND button2 = keeper.Button("Button2");
  EXPECT_TRUE(testbed::WaitUntil([&] { return keeper.Focus() == button1; })) << "focus at start";
  ASSERT_TRUE(keeper.Activate());
  ASSERT_TRUE(testbed::WaitUntil([&] { return keeper.Focus() == button1; })) << "focus once active";

  struct Step {
    const char* keys;
    bool shift;
    HWND focus_after;
  };
  for (const Step& step : {Step{"Tab", false, button2}, Step{"Tab", false, button1},
                           Step{"Shift+Tab", true, button2}, Step{"Shift+Tab", true, button1}}) {
    SCOPED_TRACE(step.keys);
    if (step.shift) {
      testbed::PressKeys({VK_SHIFT, VK_TAB});
    } else {
      testbed::PressKeys({VK_TAB});
    }
    EXPECT_TRUE(testbed::WaitUntil([&] { return keeper.Focus() == step.focus_after; }))
        << "focus is on " << testbed::WindowText(keeper.Focus());
  }
}

// A point on the form's close box, found by asking the form what lies under the points
// of its title bar.
std::optional<POINT> CloseBoxOf(HWND form) {
  const RECT frame = testbed::ScreenRect(form);
  const LONG caption_depth = ::GetSystemMetrics(SM_CYFRAME) + ::GetSystemMetrics(SM_CYCAPTION);
  for (LONG y = frame.top + 2; y < frame.top + caption_depth; y += 2) {
    for (LONG x = frame.right - 2; x > frame.right - 80; x -= 2) {
      const auto hit = ::SendMessageA(form, WM_NCHITTEST, 0, MAKELPARAM(x, y));
      // Two pixels into the box from its right and top edges, so the click is inside.
      if (hit == HTCLOSE) return POINT{x - 4, y + 4};
    }
  }
  return std::nullopt;
}

// However the form is closed, the process ends with status 0, also while watchdogs run,
// and asks nothing. A hang is what the wait catches; how fast the exit is belongs to the
// benchmarks.
TEST_F(FormTest, ClosingTheFormEndsTheProcessWithStatusZero) {
  enum class Close { kAltF4, kCloseBox, kWmClose };
  struct Case {
    const char* name;
    Close close;
  };
  for (const Case& c : {Case{"Alt+F4", Close::kAltF4}, Case{"close box", Close::kCloseBox},
                        Case{"WM_CLOSE", Close::kWmClose}}) {
    SCOPED_TRACE(c.name);
    KeeperProcess keeper;
    testbed::Click(keeper.Button("Button2"));
    testbed::Click(keeper.Button("Button2"));
    ASSERT_GE(testbed::WaitForLaunches(2).size(), 2u) << "the watchdogs never launched";

    switch (c.close) {
      case Close::kAltF4:
        ASSERT_TRUE(keeper.Activate());
        testbed::PressKeys({VK_MENU, VK_F4});
        break;
      case Close::kCloseBox: {
        const auto close_box = CloseBoxOf(keeper.Form());
        ASSERT_TRUE(close_box.has_value()) << "no close box on the title bar";
        testbed::ClickAt(*close_box);
        break;
      }
      case Close::kWmClose:
        ::PostMessageA(keeper.Form(), WM_CLOSE, 0, 0);
        break;
    }
    const auto status = keeper.Wait(testbed::kPatience);
    ASSERT_TRUE(status.has_value())
        << "still running; boxes shown: " << testbed::BoxesOf(keeper.ProcessId()).size();
    EXPECT_EQ(*status, 0u);
    testbed::EndRunningTargets();
    testbed::ClearLaunches();
  }
}

}  // namespace
}  // namespace e2e
