// A control table for the length of one test, for tests of the mapping sets and the manager.
#pragma once

#include <gtest/gtest.h>

#include "control/ControlDefinition.h"

namespace prasket::test {

class WithControlTable : public ::testing::Test {
protected:
    void SetUp() override { createControlDefinitions(); }
    void TearDown() override { freeControlDefinitions(); }
};

}  // namespace prasket::test
