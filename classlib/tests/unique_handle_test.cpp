// The handle owner releases each handle exactly once, with the invalid value its API uses.
#include <gtest/gtest.h>

#include <cstdint>

#include "classlib/unique_handle.h"

namespace {

int releases = 0;
HANDLE last_released = nullptr;

BOOL WINAPI CountRelease(HANDLE handle) {
  ++releases;
  last_released = handle;
  return TRUE;
}

HANDLE Fake(std::uintptr_t n) { return reinterpret_cast<HANDLE>(n); }

using Counted = classlib::UniqueResource<HANDLE, CountRelease>;
using CountedFile = classlib::UniqueResource<HANDLE, CountRelease, classlib::InvalidHandleValue>;

class UniqueHandleTest : public ::testing::Test {
 protected:
  void SetUp() override { releases = 0; }
};

TEST_F(UniqueHandleTest, ReleasesOnceAtTheEndOfItsScope) {
  { const Counted owner(Fake(7)); }
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(last_released, Fake(7));
}

TEST_F(UniqueHandleTest, MovingHandsOverWithoutReleasing) {
  Counted first(Fake(7));
  Counted second(std::move(first));
  EXPECT_EQ(releases, 0);
  EXPECT_FALSE(first);  // NOLINT(bugprone-use-after-move): the moved-from state is the point
  Counted third;
  third = std::move(second);
  EXPECT_EQ(releases, 0);
  third = Counted(Fake(8));
  EXPECT_EQ(releases, 1) << "assigning releases the handle it held";
  EXPECT_EQ(last_released, Fake(7));
}

TEST_F(UniqueHandleTest, ResetAndReleaseAnswerForTheOldHandle) {
  Counted owner(Fake(7));
  owner.reset(Fake(8));
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(owner.release(), Fake(8));
  EXPECT_FALSE(owner);
  owner.reset();
  EXPECT_EQ(releases, 1) << "nothing left to release";
}

TEST_F(UniqueHandleTest, EachApiHasItsOwnInvalidValue) {
  { const Counted none; }
  { const CountedFile none; }
  EXPECT_EQ(releases, 0);
  {
    const CountedFile invalid(INVALID_HANDLE_VALUE);
    EXPECT_FALSE(invalid);
  }
  EXPECT_EQ(releases, 0);
  {
    // A file handle may be null and is then a handle like any other.
    const CountedFile null_file(nullptr);
    EXPECT_TRUE(null_file);
  }
  EXPECT_EQ(releases, 1);
}

}  // namespace
