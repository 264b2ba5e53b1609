// Keeper's start-up step and its load of the shell: a DLL placed beside the program is not
// loaded by name in place of a system one, and a system without the calls that limit the
// search to the system folder still starts the target.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/tests/host_status.h"
#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/stand_in.h"
#include "tests/testbed/target_test_base.h"
#include "tests/testbed/waiting.h"

namespace {

std::optional<DWORD> RunHost(const std::string& host, const std::string& arguments = "") {
  testbed::ChildProcess process("\"" + testbed::ProgramDirectory() + host + "\" " + arguments);
  return process.Wait(testbed::kPatience);
}

TEST(DllSearch, APlantedDllLoadsOnlyWithoutTheStartUpStep) {
  EXPECT_EQ(RunHost("dll_search_host.exe"), std::optional<DWORD>(hosts::kPlantedDllLoaded))
      << "the planted DLL did not load at all";
  EXPECT_EQ(RunHost("dll_search_host.exe", "system-folder-only"),
            std::optional<DWORD>(hosts::kPlantedDllNotLoaded))
      << "the planted DLL loaded after the start-up step";
}

using DllSearchOnWindows7 = testbed::TargetTestBase;

// Windows 7 SP1 as installed, without the update that brings SetDefaultDllDirectories,
// AddDllDirectory and the search flags: the start-up step takes the current folder out of
// the search, and a launch asks for the shell's library by its full path in the system
// folder and starts the target.
TEST_F(DllSearchOnWindows7, TheTargetStartsWithTheShellFromTheSystemFolder) {
  const std::optional<DWORD> faults = RunHost("windows7_host.exe");
  ASSERT_TRUE(faults.has_value()) << "the host did not end";
  EXPECT_EQ(*faults & hosts::kCurrentFolderSearched, 0u)
      << "the start-up step left the current folder in the search";
  EXPECT_EQ(*faults & hosts::kShellNotAskedFor, 0u) << "the shell's library was not asked for";
  EXPECT_EQ(*faults & hosts::kShellNotByFullPath, 0u)
      << "the shell's library was asked for other than by its full path in the system folder "
         "with LOAD_WITH_ALTERED_SEARCH_PATH";
  EXPECT_EQ(*faults & ~static_cast<DWORD>(hosts::kEveryWindows7Fault), 0u)
      << "the host failed otherwise: " << *faults;
  EXPECT_EQ(testbed::WaitForLaunches(1).size(), 1u) << "the target was not started";
}

}  // namespace
