// An exception that nothing catches ends the process through abort, with exit status 3,
// as the run time's own terminate handler ends it; only the run time's handler writes
// the exception's type to the standard error stream first.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>

#include "classlib/unique_handle.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"

namespace {

constexpr DWORD kAbortStatus = 3;
constexpr auto kExitWait = std::chrono::seconds(30);

struct Ending {
  DWORD status = 0;
  std::string standard_error;
};

// Runs the host beside this program with its standard error stream in a file of its own.
Ending RunHost(const char* host) {
  const std::string folder = testbed::ProgramDirectory();
  const std::string error_path = folder + host + ".stderr.txt";
  Ending ending;
  {
    SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
    const classlib::UniqueFileHandle error_file(::CreateFileA(
        error_path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherited, CREATE_ALWAYS, 0, nullptr));
    EXPECT_TRUE(error_file) << "cannot write " << error_path;
    testbed::ChildProcess child('"' + folder + host + ".exe\"", std::nullopt, error_file.get());
    const auto status = child.Wait(kExitWait);
    EXPECT_TRUE(status.has_value()) << host << " did not end";
    ending.status = status.value_or(0);
  }
  std::ifstream written(error_path, std::ios::binary);
  ending.standard_error.assign(std::istreambuf_iterator<char>(written), {});
  written.close();
  ::DeleteFileA(error_path.c_str());
  return ending;
}

TEST(TerminateHandler, EndsTheProcessAsTheRunTimeDoesWithoutWriting) {
  const Ending ending = RunHost("uncaught_exception_host");
  EXPECT_EQ(ending.status, kAbortStatus);
  EXPECT_EQ(ending.standard_error.find("terminate called"), std::string::npos)
      << ending.standard_error;
}

// The run time's own handler, for the contrast: the same status, after its text.
TEST(TerminateHandler, TheRunTimesOwnWritesTheTypeFirst) {
  const Ending ending = RunHost("uncaught_exception_reference_host");
  EXPECT_EQ(ending.status, kAbortStatus);
  EXPECT_NE(ending.standard_error.find("terminate called after throwing an instance of 'int'"),
            std::string::npos)
      << ending.standard_error;
}

}  // namespace
