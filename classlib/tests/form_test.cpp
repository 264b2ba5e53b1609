// Forms built from form streams: what a good stream makes, how a bad one is refused, and
// the keyboard on a shown form.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "classlib/application.h"
#include "classlib/exception.h"
#include "classlib/tests/test_form.h"
#include "tests/testbed/input.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace {

using window_test::kTestFormText;
using window_test::StreamOf;
using window_test::TButton;
using window_test::TTestForm;

// The form gets no owner, so the returned pointer alone keeps it alive; a stream that is refused
// throws out of here.
std::unique_ptr<TTestForm> NewTestForm(std::span<const std::uint8_t> stream) {
  return std::make_unique<TTestForm>(nullptr, stream);
}

// Replaces the first occurrence only. When `from` is absent the test is marked as failed and the
// text comes back unchanged, so a case whose search text no longer matches the form cannot go
// unnoticed.
std::string Replaced(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(Form, GoodStreamSetsLayoutFieldsFontAndEvents) {
  const auto form = NewTestForm(StreamOf(kTestFormText));
  // The checks on placement, caption and z-order need a real window, and asking for the handle
  // makes it if there is none yet.
  const HWND window = form->Handle();

  // A placement is left, top, width and height, so this form spans 100 to 500 across and 80 to 380
  // down.
  EXPECT_EQ(testbed::PlacementOf(testbed::ScreenRect(window)),
            (testbed::Placement{100, 80, 400, 300}));
  std::array<char, 64> caption{};
  ::GetWindowTextA(window, caption.data(), static_cast<int>(caption.size()));
  EXPECT_STREQ(caption.data(), "Test form");
  EXPECT_EQ(form->Name(), "Form");

  // These two stop the test on failure, because the lines below go through both pointers.
  ASSERT_NE(form->Button1, nullptr);
  ASSERT_NE(form->Button2, nullptr);
  EXPECT_EQ(form->Button1->Name(), "Button1");
  EXPECT_EQ(testbed::PlacementOf(testbed::RectInParent(form->Button1->Handle())),
            (testbed::Placement{16, 24, 100, 30}));

  LOGFONTA font{};
  // WM_GETFONT answers null for a control that was never given a font, so a non-null handle shows
  // that one was set on the button.
  const auto hfont =
      reinterpret_cast<HFONT>(::SendMessageA(form->Button2->Handle(), WM_GETFONT, 0, 0));
  ASSERT_NE(hfont, nullptr);
  ::GetObjectA(hfont, sizeof font, &font);
  // A negative height measures the characters without their internal leading: here 11 pixels. A
  // positive one would mean the whole cell and give smaller letters.
  EXPECT_EQ(font.lfHeight, -11);
  EXPECT_STREQ(font.lfFaceName, "MS Sans Serif");
  EXPECT_EQ(font.lfWeight, FW_NORMAL);

  // Tab order is z-order: Button2 (TabOrder 0) before Button1, though read second.
  EXPECT_EQ(::GetWindow(window, GW_CHILD), form->Button2->Handle());
  EXPECT_EQ(::GetWindow(form->Button2->Handle(), GW_HWNDNEXT), form->Button1->Handle());

  ::SendMessageA(form->Button2->Handle(), BM_CLICK, 0, 0);
  // SendMessageA returns only after the click has been handled, so the counters can be read at
  // once without pumping messages. The other counter staying 0 shows that the two handlers are not
  // swapped.
  EXPECT_EQ(form->clicks2, 1);
  EXPECT_EQ(form->clicks1, 0);
  EXPECT_EQ(form->last_sender, form->Button2);
}

// A form class that notes every message its window's procedure hands it.
class TNotingForm : public TTestForm {
 public:
  using TTestForm::TTestForm;

  std::vector<UINT> seen;

 protected:
  // The message is noted before the base class handles it, so the list keeps the order of arrival
  // even when handling one message sends another.
  LRESULT WndProc(UINT message, WPARAM wparam, LPARAM lparam) override {
    seen.push_back(message);
    return TTestForm::WndProc(message, wparam, lparam);
  }
};

// The window is made once the object is whole, so that the messages sent while it is made
// reach the most derived class's WndProc, the first of them WM_NCCREATE.
TEST(Form, MessagesWhileItsWindowIsMadeReachTheDerivedClass) {
  TNotingForm form(nullptr, StreamOf(kTestFormText));
  // This has to be asked before Handle() is called, since that call makes the window; the other
  // way round the check would fail for a correct form.
  EXPECT_FALSE(form.HandleAllocated()) << "the window was made before the object was whole";
  ASSERT_NE(form.Handle(), nullptr);
  ASSERT_FALSE(form.seen.empty()) << "no message reached the derived class";
  EXPECT_EQ(form.seen.front(), static_cast<UINT>(WM_NCCREATE));
  EXPECT_NE(std::ranges::find(form.seen, static_cast<UINT>(WM_CREATE)), form.seen.end());
}

// A form class's fields take the stream's objects however the form is constructed, and a
// click reaches the handler that the stream names.
TEST(Form, FieldsAreSetAndClicksReachTheirHandlersHoweverTheFormIsConstructed) {
  // Both forms are built from the same bytes and live side by side, so each must keep its own
  // buttons and its own click count.
  const std::vector<std::uint8_t> stream = StreamOf(kTestFormText);
  TTestForm on_the_stack(nullptr, stream);
  const auto on_the_heap = std::make_unique<TTestForm>(nullptr, stream);
  // The list holds plain pointers, and the unique_ptr goes on owning the form on the heap.
  for (TTestForm* const form : {&on_the_stack, on_the_heap.get()}) {
    ASSERT_NE(form->Button1, nullptr);
    ASSERT_NE(form->Button2, nullptr);
    EXPECT_EQ(form->Button1->Name(), "Button1");
    ::SendMessageA(form->Button1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form->clicks1, 1);
    EXPECT_EQ(form->last_sender, form->Button1);
  }
}

// An owner that notes what its forms tell it of the session's end.
class TSessionNotingOwner : public classlib::TComponent {
 public:
  TSessionNotingOwner() : TComponent(nullptr) {}
  // Keeps each phase in a list rather than the latest alone, so that a notification sent twice
  // would show.
  void ComponentSessionEnd(TComponent& component, classlib::TSessionEnd phase) noexcept override {
    from = &component;
    phases.push_back(phase);
  }
  TComponent* from = nullptr;
  std::vector<classlib::TSessionEnd> phases;
};

// The form lets the session end and tells its owner each thing the system says.
TEST(Form, AnswersTheSessionsEndAndTellsItsOwner) {
  using classlib::TSessionEnd;
  struct Case {
    const char* name;
    UINT message;
    WPARAM wparam;
    LRESULT answer;
    TSessionEnd phase;
  };
  // Declared before the form, and so destroyed after it: the form reports to this owner for as
  // long as it lives.
  TSessionNotingOwner owner;
  TTestForm form(&owner, StreamOf(kTestFormText));
  // WM_ENDSESSION is sent whether or not the session really ends, and its wParam tells which, so
  // one message stands for two phases. The query is answered TRUE to agree to the end, while
  // WM_ENDSESSION is answered 0.
  for (const Case& c : {Case{"may end", WM_QUERYENDSESSION, 0, TRUE, TSessionEnd::seQueried},
                        Case{"cancelled", WM_ENDSESSION, FALSE, 0, TSessionEnd::seCancelled},
                        Case{"ends", WM_ENDSESSION, TRUE, 0, TSessionEnd::seEnding}}) {
    SCOPED_TRACE(c.name);
    // Emptied for each message, so that the comparison below demands exactly one notification for
    // it and not the sum of those before.
    owner.phases.clear();
    EXPECT_EQ(::SendMessageA(form.Handle(), c.message, c.wparam, 0), c.answer);
    EXPECT_EQ(owner.phases, std::vector<TSessionEnd>{c.phase});
    EXPECT_EQ(owner.from, &form);
  }
}

// Gives 0 for a control without a font: GetObjectA then fails and leaves the zeroed structure as
// it is.
LONG FontHeightOf(HWND control) {
  LOGFONTA font{};
  const auto handle = reinterpret_cast<HFONT>(::SendMessageA(control, WM_GETFONT, 0, 0));
  ::GetObjectA(handle, sizeof font, &font);
  return font.lfHeight;
}

// When the monitor's scale changes (WM_DPICHANGED), the form takes the rectangle the
// system suggests, and its buttons and their font are scaled from the stream's 96 pixels
// per inch to the new ones; back at 96 they stand as the stream says.
TEST(Form, RescalesWhenItsMonitorChangesScale) {
  const auto form = NewTestForm(StreamOf(kTestFormText));
  struct Step {
    int pixels_per_inch;
    RECT suggested;
  };
  struct Button {
    TButton* button = nullptr;
    testbed::Placement design{};
  };
  // The placements at 96 pixels per inch, against which both steps are measured, not against the
  // result of the step before.
  const Button buttons[] = {{form->Button1, {16, 24, 100, 30}},
                            {form->Button2, {140, 24, 110, 32}}};
  // The first rectangle is 500 by 375, the form's 400 by 300 times 120/96. At that scale Button1's
  // left, top and width of 16, 24 and 100 become 20, 30 and 125.
  for (const Step& step : {Step{120, {130, 100, 630, 475}}, Step{96, {100, 80, 500, 380}}}) {
    SCOPED_TRACE(step.pixels_per_inch);
    // The message carries a pointer to a writable RECT, so it gets a copy, and the comparison
    // below uses the untouched original.
    RECT suggested = step.suggested;
    ::SendMessageA(form->Handle(), WM_DPICHANGED,
                   MAKEWPARAM(step.pixels_per_inch, step.pixels_per_inch),
                   reinterpret_cast<LPARAM>(&suggested));
    EXPECT_EQ(form->PixelsPerInch(), step.pixels_per_inch);
    RECT outer{};
    ::GetWindowRect(form->Handle(), &outer);
    EXPECT_TRUE(::EqualRect(&outer, &step.suggested))
        << "the form is at " << outer.left << "," << outer.top << " to " << outer.right << ","
        << outer.bottom;
    for (const Button& b : buttons) {
      SCOPED_TRACE(b.button->Name());
      EXPECT_EQ(testbed::PlacementOf(testbed::RectInParent(b.button->Handle())),
                testbed::ScaledFrom96(b.design, step.pixels_per_inch));
      // MulDiv rounds to the nearest: at 120, -11 * 120 / 96 is -13.75 and gives -14; at 96 it is
      // -11 again.
      EXPECT_EQ(FontHeightOf(b.button->Handle()), ::MulDiv(-11, step.pixels_per_inch, 96));
    }
  }
}

// Any program can send WM_DPICHANGED. One the system never sends (a scale of 0 or out of
// the system's range, two different scales, a rectangle that is null, unreadable or empty)
// leaves the form as it was, and its buttons can still be pressed.
TEST(Form, IgnoresAScaleChangeThatTheSystemNeverSends) {
  const auto form = NewTestForm(StreamOf(kTestFormText));
  RECT outer_before{};
  ::GetWindowRect(form->Handle(), &outer_before);
  const testbed::Placement button_before =
      testbed::PlacementOf(testbed::RectInParent(form->Button2->Handle()));
  RECT elsewhere{130, 100, 630, 475};
  RECT empty{130, 100, 130, 475};
  const auto at = [](RECT& rect) { return reinterpret_cast<LPARAM>(&rect); };
  struct Case {
    const char* name;
    WPARAM wparam;
    LPARAM lparam;
  };
  for (const Case& c : {Case{"a scale of 0", MAKEWPARAM(0, 0), at(elsewhere)},
                        Case{"a scale of 1", MAKEWPARAM(1, 1), at(elsewhere)},
                        Case{"a scale beyond 500 %", MAKEWPARAM(481, 481), at(elsewhere)},
                        Case{"two scales", MAKEWPARAM(96, 120), at(elsewhere)},
                        Case{"a null rectangle", MAKEWPARAM(120, 120), 0},
                        Case{"an unreadable rectangle", MAKEWPARAM(120, 120), 16},
                        Case{"an empty rectangle", MAKEWPARAM(120, 120), at(empty)}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(::SendMessageA(form->Handle(), WM_DPICHANGED, c.wparam, c.lparam), 0);
    EXPECT_EQ(form->PixelsPerInch(), 96);
    RECT outer{};
    ::GetWindowRect(form->Handle(), &outer);
    EXPECT_TRUE(::EqualRect(&outer, &outer_before));
    EXPECT_EQ(testbed::PlacementOf(testbed::RectInParent(form->Button2->Handle())), button_before);
    const int clicks = form->clicks2;
    ::SendMessageA(form->Button2->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form->clicks2, clicks + 1) << "Button2 can no longer be pressed";
  }
}

struct BadForm {
  const char* name;
  std::string text;                   // the test form with one fault
  std::vector<std::string> expected;  // what the message must say
  const char* at = nullptr;           // the property or object name whose offset it gives
};

TEST(Form, BadStreamRaisesAnExceptionThatSaysWhatAndWhere) {
  const std::string good = kTestFormText;
  // Replaced takes its text by value, so `good` stays whole and each row carries just its own
  // fault. The unknown field's search name includes the class before it and the length byte 7 of
  // "Button3"; the literal is split there because the B would otherwise be read as a further
  // hexadecimal digit.
  const BadForm cases[] = {
      {"unknown class",
       Replaced(good, "Button2: TButton", "Button2: TEdit"),
       {"unknown class 'TEdit'", "Button2"},
       "TEdit"},
      {"unknown form property",
       Replaced(good, "Caption = 'Test form'", "Colour = clRed"),
       {"unknown property 'Colour'", "object Form"},
       "Colour"},
      {"unknown button property",
       Replaced(good, "OnClick = Button2Click", "OnDblClick = Button2Click"),
       {"unknown property 'OnDblClick'", "object Button2"},
       "OnDblClick"},
      {"unknown field",
       Replaced(good, "Button2: TButton", "Button3: TButton"),
       {"no published field 'Button3'", "TTestForm"},
       "TButton\x07"
       "Button3"},
      {"unknown method",
       Replaced(good, "= Button2Click", "= Button9Click"),
       {"no published method 'Button9Click'", "OnClick", "object Button2"}},
      {"other form class",
       Replaced(good, "Form: TTestForm", "Form: TOtherForm"),
       {"TOtherForm", "TTestForm"}},
      {"integer as text",
       Replaced(good, "Left = 100", "Left = 'far'"),
       {"property Left", "expected an integer", "object Form"},
       "Left"},
      {"unknown colour",
       Replaced(good, "clBtnFace", "clChartreuse"),
       {"unknown colour 'clChartreuse'"}},
      {"unknown font style",
       Replaced(good, "Font.Style = []", "Font.Style = [fsBlink]"),
       {"unknown font style 'fsBlink'"}},
      {"other resolution",
       Replaced(good, "PixelsPerInch = 96", "PixelsPerInch = 120"),
       {"PixelsPerInch", "120"}},
      {"name used twice",
       Replaced(good, "Button2: TButton", "Button1: TButton"),
       {"'Button1' is used twice"}},
      {"object inside a button",
       Replaced(good, "OnClick = Button2Click\n",
                "OnClick = Button2Click\n object Inner: TButton\n end\n"),
       {"holds no objects", "Inner"}},
      {"inherited form", Replaced(good, "object Form:", "inherited Form:"), {"inherited"}},
  };
  for (const BadForm& row : cases) {
    SCOPED_TRACE(row.name);
    const std::vector<std::uint8_t> stream = StreamOf(row.text);
    // Stays empty unless the exception is caught, which is how a stream that was wrongly accepted
    // is told apart below.
    std::string message;
    try {
      NewTestForm(stream);
    } catch (const classlib::Exception& error) {
      message = error.what();
    }
    ASSERT_FALSE(message.empty()) << "no exception";
    // Searching backwards from position 0 can match only at the very start, so this tests for a
    // prefix.
    EXPECT_EQ(message.rfind("test stream: ", 0), 0U) << message;
    for (const std::string& part : row.expected) {
      EXPECT_NE(message.find(part), std::string::npos) << "'" << part << "' not in: " << message;
    }
    if (row.at != nullptr) {
      // The offset named is where the faulty item's name starts in the stream.
      const std::string_view name = row.at;
      // Finds the first occurrence, so a row's name must not appear earlier in the stream.
      // "TButton" alone would stop at Button1's class, which is why the unknown field's row
      // searches for more.
      const auto found = std::search(stream.begin(), stream.end(), name.begin(), name.end());
      ASSERT_NE(found, stream.end());
      // The match begins at the first letter, but a name in the stream starts with its length
      // byte, one before it: letters found at index 50 give offset 49.
      const auto offset = static_cast<std::size_t>(found - stream.begin()) - 1;
      // The closing bracket belongs to the search text, as without it an expected offset of 4
      // would also be found in "offset 49".
      EXPECT_NE(message.find("offset " + std::to_string(offset) + ")"), std::string::npos)
          << message;
    }
  }
}

TEST(Form, DamagedStreamRaisesAnExceptionWithTheOffset) {
  const std::vector<std::uint8_t> good = StreamOf(kTestFormText);
  const struct {
    const char* name;
    std::vector<std::uint8_t> stream;
  } cases[] = {
      {"empty", {}},
      {"truncated", std::vector<std::uint8_t>(good.begin(), good.begin() + 60)},
      {"wrong signature",
       [&good] {
         auto bytes = good;
         // Only the fourth byte differs, so the reader has to compare beyond the three that still
         // match.
         bytes[3] = '1';
         return bytes;
       }()},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    try {
      NewTestForm(row.stream);
      // Unlike an ASSERT, this lets the remaining rows run.
      ADD_FAILURE() << "no exception";
    } catch (const classlib::Exception& error) {
      EXPECT_NE(std::string(error.what()).find("test stream: damaged form stream at offset "),
                std::string::npos)
          << error.what();
    }
  }
}

TEST(Form, KeyboardMovesBetweenAndPressesButtonsAsInADialog) {
  const auto form = NewTestForm(StreamOf(kTestFormText));
  form->Show();
  // Named in tab order, which is the reverse of the order in which the stream lists the buttons.
  const HWND first = form->Button2->Handle();  // TabOrder 0
  const HWND second = form->Button1->Handle();
  // The steps count from this focus, so no key is pressed until the first button has it.
  ASSERT_TRUE(testbed::PumpUntil([&] { return ::GetFocus() == first; }));

  // The rows depend on their order: each starts from the focus the previous one left, and the
  // clicks are running totals. Space after the first Tab presses Button1, giving 1 and 0; Enter
  // after the wrap presses Button2, giving 1 and 1.
  const struct {
    const char* name;
    WORD key;
    bool shift;
    HWND focus;
    int clicks1;
    int clicks2;
  } steps[] = {
      {"Tab", VK_TAB, false, second, 0, 0},      {"Space", VK_SPACE, false, second, 1, 0},
      {"Tab wraps", VK_TAB, false, first, 1, 0}, {"Enter", VK_RETURN, false, first, 1, 1},
      {"Shift+Tab", VK_TAB, true, second, 1, 1}, {"Enter again", VK_RETURN, false, second, 2, 1},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    if (step.shift) {
      testbed::PressKeys({VK_SHIFT, step.key});
    } else {
      testbed::PressKeys({step.key});
    }
    // Each step changes either the focus or one count, so the condition cannot hold before its key
    // has been handled. Focus alone would not do, as Space and Enter leave it where it was.
    EXPECT_TRUE(testbed::PumpUntil([&] {
      return ::GetFocus() == step.focus && form->clicks1 == step.clicks1 &&
             form->clicks2 == step.clicks2;
    })) << "clicks "
        << form->clicks1 << "/" << form->clicks2;
  }
}

}  // namespace
