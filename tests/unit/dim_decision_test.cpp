#include <gtest/gtest.h>
#include "dimmer/dim_decision.h"
TEST(DimDecision, Placeholder) {}
