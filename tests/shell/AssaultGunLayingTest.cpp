// An assault gun, whose gun traverses only a little either side of its nose, told by the player to
// fire on enemy men standing a little outside that traverse, in a battle the scenario tool makes
// and the game loads from the list: the crew turns the hull until the gun bears, and fires.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "ScenarioBuild.h"
#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kAssaultGunType = 4;
constexpr int32_t kTargetOrder = 38;
constexpr float kRange = 100.0f;

// Open ground, the assault gun at (200, 500) facing east and a lone enemy squad kRange off at the
// bearing given.
std::string FieldSource(float bearing)
{
    const float r = bearing * 3.14159265f / 180.0f;
    char men[160];
    std::snprintf(men, sizeof men,
                  "unit infantry 20 force 0 formation 1 1 1 at %.1f %.1f facing 180 zone 1\n",
                  200.0f + kRange * std::cos(r), 500.0f + kRange * std::sin(r));
    std::string text = R"(name "Gun Field"
date 4407
turns 20
weather clear
ground dry
light day
attacker axis
seed 11
map 50 50
base 20
zone allied 1 250 0 1000 1000
zone axis 4 0 0 250 1000
home allied east
home axis west
flag large 950 950
unit vehicle 4 force 30 quality 3 at 200 500 facing 0 zone 4
)";
    text += men;
    text += "end\n";
    return text;
}

class AssaultGunLayingTest : public ShippedGameFixture {};

} // namespace

// The hull turns to bring a hull-mounted gun to bear when the target lies more than 17.5 degrees
// off the nose (11.5 while already turning). A gun that traverses only 10 degrees either side
// could lay on neither a target between 10 and 17.5 degrees off (14 on either side, and 17 here),
// which the hull would not turn to, nor one 20 degrees off, the turn to which stopped at 11.5:
// the crew turns until the gun bears. Men 5 degrees off are within the traverse from the start
// and stand for the gun's ordinary work. Men under fire may run, so where they stand at the end
// says nothing.
TEST_F(AssaultGunLayingTest, TheHullComesRoundUntilTheGunBearsAndTheGunFires)
{
    Game& game = StartToMainScreen();
    Minimise();
    struct Case {
        float bearing;
    };
    const Case cases[] = {{5.0f}, {14.0f}, {-14.0f}, {17.0f}, {20.0f}};
    for (const Case& c : cases) {
        const std::string source = userDir_.File("gun.txt");
        const std::string text = FieldSource(c.bearing);
        WriteWholeFile(source, std::vector<unsigned char>(text.begin(), text.end()));
        const std::string built = userDir_.File("Gun Field.qve");
        ScenarioError error;
        ASSERT_TRUE(MakeScenario(source, built, "", error)) << error.Text();
        for (uint32_t seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "bearing " << c.bearing << " seed " << seed);
            OpenAgainstTheComputer(game, built, kAxisSide.Value(), seed);
            Battle& battle = *gBattle;
            battle.LeaveSetup();
            SeedRandom(seed);
            VehicleUnit* gun = nullptr;
            Unit* men = nullptr;
            ObjectList& units = battle.UnitList();
            for (int i = 0; i < units.Count(); ++i) {
                auto* unit = static_cast<Unit*>(units.GetAt(i));
                if (unit->kind == Unit::kVehicle && unit->typeIndex == kAssaultGunType)
                    gun = static_cast<VehicleUnit*>(unit);
                else if (unit->kind == Unit::kInfantry)
                    men = unit;
            }
            ASSERT_TRUE(gun && men);
            ASSERT_NEAR(
                std::fabs(WrapHalfTurn(HeadingDegrees(men->x - gun->x, men->y - gun->y) - gun->facing)),
                std::fabs(c.bearing), 0.5f);

            // The fire order as the player gives it: the gun selected, the target order, the men.
            Battlefield& map = *Battlefield::Current();
            battle.selectedUnit = gun;
            map.ApplyMenuOrder(kTargetOrder, 0);
            map.cursorUnit = men;
            map.cursorPoint[0] = men->x;
            map.cursorPoint[1] = men->y;
            map.AssignTarget();
            ASSERT_EQ(gun->target, men);

            const int before =
                gun->ammunition[0] + gun->ammunition[1] + gun->ammunition[2] + gun->ammunition[3];
            for (int minute = 0; minute < 3; ++minute) {
                battle.RunActionPhase(true, false);
                EndTheComputedMinute(battle);
            }
            const int rounds =
                before - (gun->ammunition[0] + gun->ammunition[1] + gun->ammunition[2] + gun->ammunition[3]);
            const float off = WrapHalfTurn(HeadingDegrees(men->x - gun->x, men->y - gun->y) - gun->facing);
            std::printf(
                "bearing %5.1f seed %u: %d rounds, the men %.1f degrees off the nose, %d casualties\n",
                c.bearing, seed, rounds, off, men->casualties);
            EXPECT_GT(rounds, 0) << "the men stood " << off << " degrees off the nose";
        }
    }
}
