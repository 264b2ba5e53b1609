#include "tests/testbed/target_test_base.h"

#include "tests/testbed/stand_in.h"

namespace testbed {

void TargetTestBase::SetUp() {
  EndRunningTargets();
  ClearLaunches();
  ClearStandInCrashes();
  SetStandInMode(StandInMode::kNoWindow);
}

void TargetTestBase::TearDown() {
  EXPECT_EQ(StandInCrashes(), "") << "the stand-in target crashed (process, code, address)";
  EndRunningTargets();
  RestoreStandIn();
}

}  // namespace testbed
