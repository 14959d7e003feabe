/*
 * Pins the steps of two plain functions: the words KillEstimateText gives an estimate, and the
 * weight PenetrationWeight gives a penetration against an armour value.
 */
#include "units/fire/TargetingText.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/PString.h"

namespace {

std::string Kill(float estimate)
{
    PString63 text;
    // Filled beforehand to show that the old contents are replaced, not added to.
    text.AssignCString("old text");
    KillEstimateText(text, estimate);
    return text.CString();
}

TEST(TargetingTextTest, KillWords)
{
    EXPECT_EQ(Kill(100.0f), "Kill: Excellent");
    // The lower bound belongs to the better word: 90 is still Excellent and 89.9 is not, just as
    // 0.5 is Rare and 0.49 None.
    EXPECT_EQ(Kill(90.0f), "Kill: Excellent");
    EXPECT_EQ(Kill(89.9f), "Kill: Very Good");
    EXPECT_EQ(Kill(50.0f), "Kill: Good");
    EXPECT_EQ(Kill(33.0f), "Kill: OK");
    EXPECT_EQ(Kill(23.0f), "Kill: Fair");
    EXPECT_EQ(Kill(12.0f), "Kill: Low");
    EXPECT_EQ(Kill(5.0f), "Kill: Very Low");
    EXPECT_EQ(Kill(0.5f), "Kill: Rare");
    EXPECT_EQ(Kill(0.49f), "Kill: None");
    EXPECT_EQ(Kill(0.0f), "Kill: None");
}

TEST(TargetingTextTest, PenetrationWeights)
{
    // Exactly 1.15 times the armour counts in full against an ordinary target.
    EXPECT_EQ(PenetrationWeight(115.0f, 100.0f, false), 1.0f);
    EXPECT_EQ(PenetrationWeight(114.0f, 100.0f, false), 0.95f);
    EXPECT_EQ(PenetrationWeight(100.0f, 100.0f, false), 0.625f);
    EXPECT_EQ(PenetrationWeight(82.0f, 100.0f, false), 0.01f);
    EXPECT_EQ(PenetrationWeight(81.0f, 100.0f, false), 0.0f);
    // With the flag set the band is narrower: about 105.3 against 100 already counts whole, and 95
    // counts nothing, where an unflagged target still gives 0.01 at 82.
    EXPECT_EQ(PenetrationWeight(100.0f / 0.95f, 100.0f, true), 1.0f);
    EXPECT_EQ(PenetrationWeight(100.0f, 100.0f, true), 0.75f);
    EXPECT_EQ(PenetrationWeight(96.0f, 100.0f, true), 0.25f);
    EXPECT_EQ(PenetrationWeight(95.0f, 100.0f, true), 0.0f);
}

} // namespace
