// Running a test body once per instruction set the fast paths may dispatch to.
#pragma once

#include <cstdint>

#include <hwy/targets.h>

// Runs body once for every instruction set this processor has and the build compiled,
// each in turn as the one the fast paths dispatch to.
template <class Body>
void ForEachTarget(const Body& body) {
  for (const int64_t target : hwy::SupportedAndGeneratedTargets()) {
    hwy::SetSupportedTargetsForTest(target);
    body();
  }
  hwy::SetSupportedTargetsForTest(0);
}
