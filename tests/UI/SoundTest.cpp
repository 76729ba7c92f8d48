/*
 * Checks that two beeps raise the count by two from wherever it stood.
 */
#include "Platform/UI/Sound.h"

#include <gtest/gtest.h>

TEST(Sound, EveryBeepIsCounted)
{
    const quint64 before = Platform::beepCountForTesting();
    Platform::beep();
    Platform::beep();
    EXPECT_EQ(Platform::beepCountForTesting(), before + 2);
}
