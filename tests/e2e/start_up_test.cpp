// A Keeper whose form resource is damaged or names what the form does not know reports
// the problem in one error box, never shows its form, and exits with status 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <set>

#include "classlib/formstream/form_stream.h"
#include "tests/e2e/keeper_process.h"
#include "tests/testbed/boxes.h"
#include "tests/testbed/form1_design.h"
#include "tests/testbed/input.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/resources.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"
#include "tests/testbed/window_lookup.h"

namespace e2e {
namespace {

namespace fs = classlib::formstream;

using Bytes = std::vector<std::uint8_t>;

using testbed::kForm1Resource;

fs::Object& Child(fs::Object& form, const std::string& name) {
  const auto found = std::find_if(form.children.begin(), form.children.end(),
                                  [&](const fs::Object& child) { return child.name == name; });
  if (found == form.children.end()) throw std::runtime_error("the form has no " + name);
  return *found;
}

// The form resource with one change made to its object tree.
Bytes Edited(const Bytes& stream, const std::function<void(fs::Object&)>& edit) {
  fs::Object form = fs::ReadStream(stream);
  edit(form);
  return fs::WriteStream(form);
}

bool ContainsIgnoringCase(const std::string& text, const std::string& part) {
  return std::search(text.begin(), text.end(), part.begin(), part.end(), [](char a, char b) {
           return std::tolower(static_cast<unsigned char>(a)) ==
                  std::tolower(static_cast<unsigned char>(b));
         }) != text.end();
}

// Everything a run showed until the process ended, or until it showed a window that is
// not a box: each box is read when it appears and then closed with its first button, as a
// user would.
struct Outcome {
  std::vector<testbed::Box> boxes;
  std::set<std::string> other_windows;  // captions of windows that are not boxes
  std::optional<DWORD> status;
};

Outcome RunToEnd(const std::string& path) {
  Outcome run;
  testbed::ChildProcess process("\"" + path + "\"");
  const DWORD process_id = ::GetProcessId(process.Handle());
  std::set<HWND> seen;
  testbed::WaitUntil(
      [&] {
        for (const HWND window : testbed::VisibleWindowsOf(process_id)) {
          if (!testbed::IsBox(window)) {
            run.other_windows.insert(testbed::WindowText(window));
          } else if (seen.insert(window).second) {
            run.boxes.push_back(testbed::ReadBox(window));
            if (!run.boxes.back().button_windows.empty())
              testbed::Click(run.boxes.back().button_windows.front());
          }
        }
        return !run.other_windows.empty() ||
               ::WaitForSingleObject(process.Handle(), 0) == WAIT_OBJECT_0;
      },
      30s);
  run.status = process.Wait(0ms);
  return run;
}

class StartUpFailureTest : public testbed::TargetTestBase {
 protected:
  const Bytes form_ = testbed::ReadRcData(KeeperPath(), kForm1Resource);
};

TEST_F(StartUpFailureTest, ABadFormResourceGivesOneErrorBoxAndStatusOne) {
  struct Case {
    const char* name;
    std::function<Bytes(const Bytes&)> damage;
    const char* named_in_box;
  };
  const Case cases[] = {
      {"truncated",
       [](const Bytes& b) {
         return Bytes(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(b.size() / 2));
       },
       "end"},
      {"no signature",
       [](const Bytes& b) {
         Bytes damaged = b;
         std::copy_n("XXXX", 4, damaged.begin());
         return damaged;
       },
       "TPF0"},
      {"unknown property",
       [](const Bytes& b) {
         return Edited(b, [](fs::Object& form) {
           Child(form, "Button1").properties.push_back({"Colour", fs::Value::Integer(255)});
         });
       },
       "Colour"},
      {"unknown class",
       [](const Bytes& b) {
         return Edited(b, [](fs::Object& form) { Child(form, "Button2").class_name = "TWidget"; });
       },
       "TWidget"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ExeCopy copy(KeeperPath(), "D:\\Broken.exe");
    copy.ReplaceRcData(kForm1Resource, c.damage(form_));

    const Outcome run = RunToEnd(copy.Path());
    EXPECT_TRUE(run.other_windows.empty()) << "showed " << *run.other_windows.begin();
    EXPECT_EQ(run.status, std::optional<DWORD>(1)) << "exit status, or none if still running";
    EXPECT_EQ(run.boxes.size(), 1u);
    if (run.boxes.empty()) continue;
    const testbed::Box& box = run.boxes.front();
    EXPECT_EQ(box.caption, "Broken");
    EXPECT_TRUE(ContainsIgnoringCase(box.text, c.named_in_box)) << box.text;
    EXPECT_TRUE(box.has_icon) << "no icon";
    EXPECT_GT(box.icon_red_share, 0.2) << "the icon is not the error icon";
    EXPECT_EQ(box.buttons, std::vector<std::string>{"OK"});
  }
}

// The resource as built reads back as a sound form: the copies above differ from a
// working Keeper only where they are damaged.
TEST_F(StartUpFailureTest, AnUnchangedCopyStartsNormally) {
  const ExeCopy copy(KeeperPath(), "D:\\Broken.exe");
  copy.ReplaceRcData(kForm1Resource, form_);
  const KeeperProcess keeper(copy.Path());
  EXPECT_EQ(testbed::WindowText(keeper.Form()), "Form1");
}

}  // namespace
}  // namespace e2e
