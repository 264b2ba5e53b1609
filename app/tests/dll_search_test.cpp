// Keeper's first start-up step: a DLL placed beside the program is not loaded by name in
// place of a system one.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/testbed/processes.h"
#include "tests/testbed/program_info.h"
#include "tests/testbed/waiting.h"

namespace {

std::optional<DWORD> RunHost(const std::string& arguments) {
  testbed::ChildProcess host("\"" + testbed::ProgramDirectory() + "dll_search_host.exe\" " +
                             arguments);
  return host.Wait(testbed::kPatience);
}

TEST(DllSearch, APlantedDllLoadsOnlyWithoutTheStartUpStep) {
  EXPECT_EQ(RunHost(""), std::optional<DWORD>(0)) << "the planted DLL did not load at all";
  EXPECT_EQ(RunHost("system-folder-only"), std::optional<DWORD>(1))
      << "the planted DLL loaded after the start-up step";
}

}  // namespace
