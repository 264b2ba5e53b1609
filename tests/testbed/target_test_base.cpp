#include "tests/testbed/target_test_base.h"

#include "tests/testbed/stand_in.h"

namespace testbed {

void TargetTestBase::SetUp() {
  EndRunningTargets();
  ClearLaunches();
  SetStandInMode(StandInMode::kNoWindow);
}

void TargetTestBase::TearDown() {
  EndRunningTargets();
  RestoreStandIn();
}

}  // namespace testbed
