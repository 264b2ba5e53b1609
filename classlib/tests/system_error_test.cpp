// A refused Windows call is reported with the call, what it was given, the system's own
// text for the error code, on one line, and the code that GetLastError held.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "classlib/system_error.h"

namespace {

std::string RaisedFor(DWORD code, const std::string& font) {
  ::SetLastError(code);
  try {
    classlib::RaiseLastError("CreateFontA(", font, ")");
  } catch (const classlib::Exception& error) {
    return error.what();
  }
  return "nothing raised";
}

TEST(SystemErrorTest, NamesTheCallTheSystemTextAndTheCode) {
  const std::string font = "Arial";
  const std::string call = "CreateFontA(Arial): ";

  const std::string known = RaisedFor(ERROR_INVALID_WINDOW_HANDLE, font);
  SCOPED_TRACE(known);
  EXPECT_EQ(known.rfind(call, 0), 0U);
  const std::string suffix = " (error 1400)";
  ASSERT_GT(known.size(), call.size() + suffix.size());
  EXPECT_EQ(known.substr(known.size() - suffix.size()), suffix);
  const std::string text = known.substr(call.size(), known.size() - call.size() - suffix.size());
  EXPECT_NE(text, "unknown error");
  EXPECT_EQ(text.find_first_of("\r\n"), std::string::npos);

  EXPECT_EQ(RaisedFor(0xE0001234, font), call + "unknown error (error 3758101044)");
}

}  // namespace
