// Every sound number the battle's sound choosers can give names a sound of the content index, and
// no number is listed for two sounds.
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "ContentIndex.h"
#include "ShippedContentIndex.h"
#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/sound/SoundChoice.h"

namespace {

constexpr int kNations = 9, kVoiceCodes = 45;

TEST(BattleSoundNumbers, EveryCallOutOfEveryNationIsASound)
{
    int callOuts = 0;
    for (int n = 0; n < kNations; ++n)
        for (int code = -1; code <= kVoiceCodes; ++code)
            for (int v = 0; v < VoiceVariants(n, code); ++v) {
                ++callOuts;
                const uint32_t number = static_cast<uint32_t>(30000 + 10000 * n + 100 * code + v);
                const IndexedSound* sound = ShippedContentIndex().FindSound(number);
                ASSERT_NE(sound, nullptr) << "nation " << n << " code " << code << " variant " << v;
                EXPECT_FALSE(sound->loop) << number;
            }
    // The two nations with recordings, each with its own row.
    EXPECT_EQ(callOuts, 91 + 93);
    // A call-out of code 18 plays one of ten cries four times in ten.
    for (uint32_t cry = 500; cry < 510; ++cry)
        EXPECT_NE(ShippedContentIndex().FindSound(cry), nullptr) << cry;
}

TEST(BattleSoundNumbers, EverySmallArmsReportIsASound)
{
    const uint32_t saved = gRandom.State();
    std::set<int32_t> reports;
    for (int32_t soundClass = -1; soundClass <= 20; ++soundClass)
        for (uint32_t seed = 1; seed <= 60; ++seed) {
            gRandom.Seed(seed);
            reports.insert(SmallArmReportSound(soundClass));
        }
    gRandom.Seed(saved);
    EXPECT_GE(reports.size(), 36u);
    for (int32_t number : reports)
        EXPECT_NE(ShippedContentIndex().FindSound(static_cast<uint32_t>(number)), nullptr) << number;
}

// What the game data can give: each weapon's report, each small arm's report family, each vehicle
// part's engine, and the bursts by size (200-202 small, 209-213 larger) and the idle engine (133).
TEST(BattleSoundNumbers, EverySoundTheGameDataNamesIsASound)
{
    ASSERT_TRUE(LoadGameDataTables());
    std::set<uint32_t> named = {133, 200, 201, 202, 209, 210, 211, 212, 213};
    for (const WeaponRecord& w : gWeaponTable)
        if (w.fireSound != 0)
            named.insert(static_cast<uint32_t>(w.fireSound));
    for (const VehiclePartRecord& part : gVehiclePartTable)
        if (part.engineSound != 0)
            named.insert(static_cast<uint32_t>(part.engineSound));
    const uint32_t saved = gRandom.State();
    for (const SmallArmRecord& arm : gSmallArmTable)
        for (uint32_t seed = 1; seed <= 30; ++seed) {
            gRandom.Seed(seed);
            named.insert(static_cast<uint32_t>(SmallArmReportSound(static_cast<int32_t>(arm.soundClass))));
        }
    gRandom.Seed(saved);
    FreeGameDataTables();
    EXPECT_GT(named.size(), 30u);
    for (uint32_t number : named)
        EXPECT_NE(ShippedContentIndex().FindSound(number), nullptr) << number;
}

TEST(BattleSoundNumbers, NoNumberStandsForTwoSounds)
{
    std::ifstream in(KESTRIN_CONTENT_INDEX);
    ASSERT_TRUE(in);
    std::set<uint32_t> seen;
    std::string line;
    int sounds = 0;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string what;
        uint32_t number = 0;
        if (!(words >> what) || what != "sound" || !(words >> number))
            continue;
        ++sounds;
        EXPECT_TRUE(seen.insert(number).second) << "sound " << number << " listed twice";
    }
    EXPECT_EQ(static_cast<size_t>(sounds), ShippedContentIndex().sounds.size());
}

} // namespace
