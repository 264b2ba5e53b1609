// Message boxes: ShowMessage however its box is closed, and exceptions from event
// handlers reported in a box while the form goes on working.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>

#include "classlib/application.h"
#include "classlib/dialogs.h"
#include "classlib/exception.h"
#include "classlib/tests/test_form.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/waiting.h"

namespace {

using testbed::BoxInfo;
using testbed::BoxWatcher;
using testbed::CloseBy;
using window_test::TTestForm;

class Dialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    form_ = std::make_unique<TTestForm>(nullptr, window_test::StreamOf(window_test::kTestFormText));
    form_->Show();
    ASSERT_TRUE(testbed::PumpUntil([this] { return ::GetActiveWindow() == form_->Handle(); }));
  }

  static void ExpectCentredOnScreen(const RECT& rect) {
    EXPECT_NEAR((rect.left + rect.right) / 2.0, ::GetSystemMetrics(SM_CXSCREEN) / 2.0, 2);
    EXPECT_NEAR((rect.top + rect.bottom) / 2.0, ::GetSystemMetrics(SM_CYSCREEN) / 2.0, 2);
  }

  std::unique_ptr<TTestForm> form_;
};

TEST_F(Dialogs, ShowMessageShowsAPlainBoxAndReturnsHoweverItIsClosed) {
  const struct {
    const char* name;
    CloseBy how;
  } cases[] = {
      {"OK clicked", CloseBy::kOkClick},
      {"Enter", CloseBy::kEnter},
      {"Escape", CloseBy::kEscape},
      {"title bar's close", CloseBy::kCloseBox},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    BoxWatcher watcher(form_->Handle(), row.how);
    classlib::ShowMessage("hello");
    const BoxInfo box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_TRUE(box.closed);
    EXPECT_EQ(box.caption, classlib::Application->Title());
    EXPECT_EQ(box.text, "hello");
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
    EXPECT_FALSE(box.has_icon);
    EXPECT_FALSE(box.owner_enabled);
    ExpectCentredOnScreen(box.rect);
    EXPECT_TRUE(::IsWindowEnabled(form_->Handle()));
  }
}

// Our box once it shows; FindWindowA sees top-level windows of every thread.
HWND VisibleBox() noexcept {
  const HWND box = ::FindWindowA("#32770", classlib::Application->Title().c_str());
  return box != nullptr && ::IsWindowVisible(box) ? box : nullptr;
}

// What happens to an open box from outside its button.
enum class Intrusion {
  kQuitFromAnotherThread,  // a WM_QUIT, posted to the box's thread
  kBoxDestroyed,           // MessageBoxA then returns 0
  kQuitTakenByTheLoop,     // a modal loop that takes the WM_QUIT, ends the box, keeps it
};

thread_local Intrusion timer_intrusion = Intrusion::kBoxDestroyed;
constexpr int kTakenQuitCode = 5;

// Runs on the box's thread inside its modal loop, which dispatches the timer. Taking the
// WM_QUIT and destroying the box is what a modal loop that keeps the WM_QUIT does, as seen
// from the box's caller: MessageBoxA gives 0 and no WM_QUIT is left.
void CALLBACK IntrudeOnTimer(HWND /*window*/, UINT /*message*/, UINT_PTR timer,
                             DWORD /*time*/) noexcept {
  const HWND box = VisibleBox();
  if (box == nullptr) return;
  ::KillTimer(nullptr, timer);
  if (timer_intrusion == Intrusion::kQuitTakenByTheLoop) {
    ::PostQuitMessage(kTakenQuitCode);
    MSG quit{};
    ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
  ::DestroyWindow(box);
}

TEST_F(Dialogs, ShowMessageReturnsHoweverTheBoxWentAndPassesOnAWmQuit) {
  constexpr WPARAM kPostedQuitCode = 3;
  const struct {
    const char* name = nullptr;
    Intrusion intrusion = Intrusion::kBoxDestroyed;
    std::optional<WPARAM> quit_after;  // what ends the caller's message loop afterwards
  } cases[] = {
      {"a WM_QUIT from another thread", Intrusion::kQuitFromAnotherThread, kPostedQuitCode},
      {"the box destroyed", Intrusion::kBoxDestroyed, std::nullopt},
      {"a WM_QUIT that the loop keeps", Intrusion::kQuitTakenByTheLoop, kTakenQuitCode},
  };
  const DWORD gui_thread = ::GetCurrentThreadId();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    std::thread poster;
    if (row.intrusion == Intrusion::kQuitFromAnotherThread) {
      poster = std::thread([gui_thread] {
        // Posted once the box shows, or after a long wait in any case so that the test
        // ends; then the checks below say what went wrong.
        for (int waited_ms = 0; VisibleBox() == nullptr && waited_ms < 30000; waited_ms += 10) {
          ::Sleep(10);
        }
        ::PostThreadMessageA(gui_thread, WM_QUIT, kPostedQuitCode, 0);
      });
    } else {
      timer_intrusion = row.intrusion;
      ASSERT_NE(::SetTimer(nullptr, 0, 20, &IntrudeOnTimer), 0u);
    }
    EXPECT_NO_THROW(classlib::ShowMessage("hello"));
    if (poster.joinable()) poster.join();
    EXPECT_EQ(VisibleBox(), nullptr);
    EXPECT_TRUE(::IsWindowEnabled(form_->Handle()));

    // A loop ends on WM_QUIT once the queue holds nothing else, so peeking for it alone
    // tells whether Run would end now.
    MSG quit{};
    const bool pending = ::PeekMessageA(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE) != FALSE;
    EXPECT_EQ(pending ? std::optional<WPARAM>(quit.wParam) : std::nullopt, row.quit_after);
  }
}

TEST_F(Dialogs, ExceptionFromAHandlerIsReportedAndTheFormGoesOn) {
  const struct {
    const char* name;
    std::function<void()> raise;
    const char* text;
  } cases[] = {
      {"Exception", [] { throw classlib::Exception("Button1 failed on purpose"); },
       "Button1 failed on purpose"},
      {"standard exception", [] { throw std::runtime_error("out of luck"); }, "out of luck"},
      {"anything else", [] { throw 42; }, "An exception of an unknown kind was raised."},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    const int before = form_->clicks1;
    form_->raise = row.raise;
    BoxWatcher watcher(form_->Handle(), CloseBy::kEnter);
    ::SendMessageA(form_->Button1->Handle(), BM_CLICK, 0, 0);
    const BoxInfo box = watcher.Result();
    ASSERT_TRUE(box.found);
    EXPECT_TRUE(box.closed);
    EXPECT_EQ(box.caption, classlib::Application->Title());
    EXPECT_EQ(box.text, row.text);
    EXPECT_TRUE(box.has_icon);
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});

    // The next click reaches the handler again.
    form_->raise = nullptr;
    ::SendMessageA(form_->Button1->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(form_->clicks1, before + 2);
  }
}

}  // namespace
