#pragma once

// The fixture of tests that work with the stand-in target.

#include <gtest/gtest.h>

namespace testbed {

// Starts from no recorded launches and a stand-in that shows no window, and ends every
// stand-in that runs at the end.
class TargetTestBase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace testbed
