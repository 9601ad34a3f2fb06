#include <gtest/gtest.h>

#include "engine/core/Engine.h"

TEST(Scene, Placeholder) { EXPECT_TRUE(true); }
