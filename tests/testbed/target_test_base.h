#pragma once

// The fixture of tests that work with the stand-in target.

#include <gtest/gtest.h>

namespace testbed {

// Starts from no recorded launches or crashes and a stand-in that shows no window; at the
// end, fails the test if a stand-in crashed, ends every stand-in that runs and puts back
// one a test took away.
class TargetTestBase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testbed
