// The end-to-end tests drive a built Keeper.exe, named by the one argument.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/e2e/keeper_process.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (argc != 2) {
    std::fputs("usage: keeper_e2e_tests [gtest options] <path of Keeper.exe>\n", stderr);
    return 2;
  }
  e2e::SetKeeperPath(e2e::WindowsPath(argv[1]));
  return RUN_ALL_TESTS();
}
