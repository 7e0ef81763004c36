#include "platform/UsableCpus.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/support/CpuAffinity.h"

namespace {

using testing_support::ScopedCpuAffinity;

// The count follows the affinity mask, not the machine: one CPU, then two.
TEST(UsableCpus, FollowTheAffinityMask) {
  const int before = GetUsableCpuCount();
  for (int cpus : {1, 2}) {
    SCOPED_TRACE(cpus);
    ScopedCpuAffinity mask(cpus);
    ASSERT_TRUE(mask.IsSet());
    EXPECT_EQ(GetUsableCpuCount(), std::min(cpus, mask.Available()));
  }
  EXPECT_EQ(GetUsableCpuCount(), before);
}

}  // namespace
