#include <gtest/gtest.h>

#include "runtime/proc/registry.h"

TEST(Registry, FindsProceduresByNameInAnyCase) {
    int calls = 0;
    rt::proc::registerProcedure("BROWSETESTE", [&] { ++calls; });
    EXPECT_TRUE(rt::proc::call("BrowseTeste"));
    EXPECT_TRUE(rt::proc::call("BROWSETESTE"));
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(rt::proc::call("NAOEXISTE"));
}
