// The application object: its title, forms made from resources, the message loop.
#include <gtest/gtest.h>

#include <string>

#include "classlib/application.h"
#include "classlib/button.h"
#include "classlib/exception.h"
#include "classlib/form.h"

namespace {

using classlib::Application;
using classlib::TButton;
using classlib::TForm;

class TResourceForm : public TForm {
 public:
  TButton* Button1 = Published<TButton>("Button1");
  void Button1Click(classlib::TObject* /*Sender*/) { ++clicks; }

  explicit TResourceForm(classlib::TComponent* Owner);

  int clicks = 0;
};

constexpr classlib::PublishedField kFields[] = {classlib::Field<TButton>("Button1")};
constexpr classlib::PublishedMethod kMethods[] = {
    classlib::Method<&TResourceForm::Button1Click>("Button1Click")};
constexpr classlib::FormClass kResourceFormClass{"TResourceForm", kFields, kMethods};

TResourceForm::TResourceForm(classlib::TComponent* Owner) : TForm(Owner, kResourceFormClass) {}

// No resource is named after this class.
class TMissingForm : public TForm {
 public:
  explicit TMissingForm(classlib::TComponent* Owner) : TForm(Owner, kMissingFormClass) {}

 private:
  static constexpr classlib::FormClass kMissingFormClass{"TMissingForm", {}, {}};
};

TEST(Application, TitleIsTheProgramFileNameWithoutExtension) {
  const struct {
    const char* path;
    const char* title;
  } cases[] = {
      {R"(C:\Program Files\Keeper\Keeper.exe)", "Keeper"},
      {R"(D:\Other.exe)", "Other"},
      {R"(C:\dir.v2\tool)", "tool"},
      {R"(C:\a\b.c.exe)", "b.c"},
      {"Plain.exe", "Plain"},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.path);
    EXPECT_EQ(classlib::TitleFromPath(row.path), row.title);
  }
  EXPECT_EQ(Application->Title(), "classlib_window_tests");
}

// In one test, as they share the one application object and its main form.
TEST(Application, CreatesFormsFromResourcesAndRunsUntilTheMainFormCloses) {
  // A form that cannot be built leaves its global null and no main form.
  // Any stale value, never used as a pointer.
  auto* missing = reinterpret_cast<TMissingForm*>(alignof(TMissingForm));
  try {
    Application->CreateForm(missing);
    ADD_FAILURE() << "no exception";
  } catch (const classlib::Exception& error) {
    EXPECT_NE(std::string(error.what()).find("TMISSINGFORM"), std::string::npos) << error.what();
  }
  EXPECT_EQ(missing, nullptr);
  EXPECT_EQ(Application->MainForm(), nullptr);

  TResourceForm* form = nullptr;
  Application->CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(Application->MainForm(), form);
  EXPECT_EQ(form->Owner(), Application);
  ASSERT_NE(form->Button1, nullptr);
  ::SendMessageA(form->Button1->Handle(), BM_CLICK, 0, 0);
  EXPECT_EQ(form->clicks, 1);

  TResourceForm* second = nullptr;
  Application->CreateForm(second);
  EXPECT_EQ(Application->MainForm(), form);

  // Closing the main form ends Run.
  ::PostMessageA(form->Handle(), WM_CLOSE, 0, 0);
  Application->Run();
  EXPECT_FALSE(::IsWindowVisible(form->Handle()));
}

}  // namespace
