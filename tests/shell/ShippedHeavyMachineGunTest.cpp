// The heavy machine guns of a shipped battle, served from their tripods by slow-moving teams: the
// defender's reach well beyond rifle range, the attacker's fire only as far as their guns carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "unitkinds/InfantryUnit.h"
#include "units/fire/FireFactors.h"

namespace {

// Hedgerow country, the Allies attacking: a Vickers team goes in with them, two MG 42 teams on
// their tripods hold the banks.
constexpr const char* kHeavyGunsBattle = "Calder Lane";
constexpr int32_t kVickersTeam = 45;
constexpr int32_t kTripodMg42Team = 253;
// Men on foot who move slowly under their loads.
constexpr int32_t kSlowOnFoot = 2;

class ShippedHeavyMachineGun : public ShippedGameFixture {};

// The team's guns at the range as their arms give them, with no factor of the defence: every man
// of every slot firing (the assault fire mode, which every arm takes as it is).
float GunsAtRange(const InfantryUnit& team, float range)
{
    float value = 0.0f;
    for (int slot = 0; slot < InfantryUnit::kMemberSlots; ++slot)
        value += float(team.memberCounts[slot]) *
                 SmallArmFirepowerAtRange(int32_t(team.memberSmallArms[slot]), range, 4);
    return value;
}

} // namespace

TEST_F(ShippedHeavyMachineGun, TheDefendersTripodGunsReachFartherAndTheTeamsMoveSlowly)
{
    Game& game = StartToMainScreen();
    const auto battle = std::find_if(shipped_.begin(), shipped_.end(),
                                     [](const Shipped& s) { return s.file == kHeavyGunsBattle; });
    ASSERT_NE(battle, shipped_.end());
    OpenAgainstTheComputer(game, battle->path, 0, 4407);
    if (HasFatalFailure())
        return;
    std::vector<InfantryUnit*> teams;
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i)));
        if (unit && (unit->typeIndex == kVickersTeam || unit->typeIndex == kTripodMg42Team))
            teams.push_back(unit);
    }
    ASSERT_EQ(teams.size(), 3u);
    for (InfantryUnit* team : teams) {
        const bool defends = !gBattle->Attacks(SideNumberOf(team->side));
        SCOPED_TRACE(std::string(defends ? "defending " : "attacking ") + std::to_string(team->typeIndex));
        EXPECT_EQ(defends, team->typeIndex == kTripodMg42Team);
        EXPECT_EQ(team->GetSpeedClass(), kSlowOnFoot);
        for (const float range : {250.0f, 500.0f, 900.0f, 1500.0f}) {
            SCOPED_TRACE(range);
            const float guns = GunsAtRange(*team, range);
            ASSERT_GT(guns, 0.0f);
            int32_t best = 0;
            const float value = team->GetAttackValue(range, &best, true, false);
            EXPECT_EQ(best, 3) << "a machine gun fires";
            const float factor = defends ? InfantryLongRangeFactor(range) : 1.0f;
            EXPECT_NEAR(value / guns, factor, 1e-4f);
        }
        if (defends)
            EXPECT_GT(team->GetAttackValue(900.0f, nullptr, true, false), 1.2f * GunsAtRange(*team, 900.0f));
    }
}
