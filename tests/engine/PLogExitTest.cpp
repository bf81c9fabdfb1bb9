#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/PLog.h"

// The log stays open until the process ends when nobody closes it; ending the
// process must still be clean, whatever order the statics go in.
TEST(LogAtExit, AnOpenLogDoesNotCrashTheProcessOnExit)
{
    EXPECT_EXIT(
        {
            g_bLogEnabled = true;
            LogPrintf("still open at exit\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}
