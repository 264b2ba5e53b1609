#include "tests/testbed/target_test_base.h"

#include "tests/testbed/stand_in.h"

namespace testbed {

void SetUpTargets() {
  EndRunningTargets();
  ClearLaunches();
  ClearStandInCrashes();
  SetStandInMode(StandInMode::kNoWindow);
}

void TearDownTargets() {
  EXPECT_EQ(StandInCrashes(), "") << "the stand-in target crashed (process, code, address)";
  EndRunningTargets();
  RestoreStandIn();
}

}  // namespace testbed
