#include <cstdio>
#include <string>

#include "InfantryFixture.h"

namespace {

class InfantryTableTest : public InfantryFixture {};

// Every infantry type of the data, made by the factory at a date it exists and set up, with its
// names at each visibility, its speed on open ground at each pace, its fire interval and aim
// time, written beside the test binary for a person to read.
TEST_F(InfantryTableTest, EveryTypeIsMadeAndSetUpAndThePrintedTableIsWritten)
{
    std::FILE* out = std::fopen("infantry-table.txt", "w");
    ASSERT_NE(out, nullptr);
    std::fprintf(out, "%-5s %-28s %-22s %-22s %-22s %-22s %-9s %-9s %-9s %-9s %-8s %-8s\n", "type",
                 "long name", "status 2", "status 3", "status 4", "status 5", "pace 1", "pace 2", "pace 3",
                 "pace 4", "interval", "aim");
    int made = 0;
    for (int32_t type = 0; type < gInfantryTypeTable.Count(); ++type) {
        const InfantryTypeRecord& row = gInfantryTypeTable.Row(type);
        if (row.name[0] == 0)
            continue;
        battle_->date = row.date > 3900 && row.date < 4600 ? row.date : 4406;
        const int force = kGermanForce;
        Unit* unit = CreateAndInitialiseUnit(Unit::kInfantry, type, force, 3, 0, 100);
        ASSERT_NE(unit, nullptr) << type;
        auto* infantry = dynamic_cast<InfantryUnit*>(unit);
        ASSERT_NE(infantry, nullptr) << type;
        battle_->AddUnit(infantry);
        ++made;
        // Seen as an enemy at each status.
        std::string names[4];
        const uint8_t side = infantry->side.Raw();
        infantry->side = SideByte(0);
        for (int level = 2; level <= 5; ++level) {
            infantry->spottedLevel = level;
            names[level - 2] = Name(*infantry, false);
            EXPECT_FALSE(names[level - 2].empty()) << type << " at " << level;
        }
        infantry->side = SideByte(side);
        infantry->spottedLevel = 5;
        float speeds[4];
        for (int pace = 1; pace <= 4; ++pace) {
            MakeOrder(pace);
            infantry->orderType = kTestOrder;
            speeds[pace - 1] = infantry->ComputeMoveSpeed(nullptr) / (0.4473f * 0.025f);
            EXPECT_GE(speeds[pace - 1], 0.0f);
        }
        infantry->orderType = 1;
        const float interval = infantry->GetFireRange(false, 0);
        const float aim = infantry->GetAimTime(false, false);
        EXPECT_GE(interval, 0.0f) << type;
        EXPECT_LE(interval, 640.0f) << type;
        EXPECT_GE(aim, 0.0f) << type;
        std::fprintf(out, "%-5d %-28s %-22s %-22s %-22s %-22s %-9.3f %-9.3f %-9.3f %-9.3f %-8.2f %-8.2f\n",
                     type, row.name, names[0].c_str(), names[1].c_str(), names[2].c_str(), names[3].c_str(),
                     speeds[0], speeds[1], speeds[2], speeds[3], interval, aim);
    }
    std::fprintf(out, "\nspeeds in miles per hour on open ground, fresh; interval and aim time in seconds\n");
    std::fclose(out);
    EXPECT_GT(made, 20);
}

} // namespace
