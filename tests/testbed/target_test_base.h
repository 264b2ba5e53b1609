#pragma once

// The fixture of tests that work with the stand-in target.

#include <gtest/gtest.h>

namespace testbed {

// What the fixtures below do before and after each test.
void SetUpTargets();
void TearDownTargets();

// Starts from no recorded launches or crashes and a stand-in that shows no window; at the
// end, fails the test if a stand-in crashed, ends every stand-in that runs and puts back
// one a test took away.
class TargetTestBase : public ::testing::Test {
 protected:
  void SetUp() override { SetUpTargets(); }
  void TearDown() override { TearDownTargets(); }
};

// The same for a test run once for each value of a table (TEST_P).
template <class Param>
class TargetTestWithParam : public ::testing::TestWithParam<Param> {
 protected:
  void SetUp() override { SetUpTargets(); }
  void TearDown() override { TearDownTargets(); }
};

}  // namespace testbed
