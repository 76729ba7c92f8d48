#include <gtest/gtest.h>
#include "Platform/Base/Ref.h"
TEST(Smoke, Builds) { EXPECT_TRUE(true); }
