// Message boxes: ShowMessage however its box is closed, and exceptions from event
// handlers reported in a box while the form goes on working.
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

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
    form_ = classlib::TForm::Create<TTestForm>(nullptr,
                                               window_test::StreamOf(window_test::kTestFormText));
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
