#pragma once

#include "support/TestWorld.h"

#include <gtest/gtest.h>

namespace kvtest {

// The start of every world test: the side table as a new game has it and a
// world of the test's own, gone when the test ends.
class WorldFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetSideInfo();
        m_world = new TestWorld();
    }
    void TearDown() override { delete m_world; }
    TestWorld* m_world = nullptr;
};

} // namespace kvtest
