// The pole-zero filter on every path against a plain loop of its own (being written).
#include "iir.h"

#include <gtest/gtest.h>

TEST(Iir, WorkSizeGrowsWithTheOrder)
{
    EXPECT_LT(iirWorkSize(1), iirWorkSize(2));
}
