#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "opponent/ScoringContext.h"
#include "opponent/ScoringPassUnits.h"
#include "opponent/TargetChoice.h"
#include "tests/opponent/ScoringFixture.h"
#include "tests/support/RollingGround.h"
#include "units/UnitDistance.h"
#include "units/sight/SightLineMemo.h"

namespace {

// What the scoring asks about the units round a scorer or a candidate, answered here by walking
// the whole list, as the questions were answered before they looked only at the units near.
bool PlainTargetedByAnyone(Unit& u)
{
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i)
        if (static_cast<Unit*>(units.GetAt(i))->target == &u)
            return true;
    return false;
}

bool PlainNearbyFire(Unit& u)
{
    const bool armoured = u.IsArmored(0, 0);
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* x = static_cast<Unit*>(units.GetAt(i));
        if (!x->target || !(x->IsActive() || x->side == u.side) || x->IsArmored(0, 0) != armoured)
            continue;
        const float d = UnitDistance3D(u, *x);
        if (d < 50.0f || (d <= 100.0f && (x == &u || u.CanSeeUnit(x, nullptr))))
            return true;
    }
    return false;
}

bool PlainFriendCloseTo(Unit& u, Unit& t)
{
    ObjectList& units = gBattle->UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* x = static_cast<Unit*>(units.GetAt(i));
        if (x == &u || x == gScoring.beingScored || !x->active || x->side == t.side)
            continue;
        if (!(AsInfantry(*x) || AsVehicle(*x)) || x->IsCaptured() || x->IsArmored(0, 0))
            continue;
        const float dx = x->x - t.x;
        const float dy = x->y - t.y;
        if (dx > -20.0f && dx < 20.0f && dy > -20.0f && dy < 20.0f && dx * dx + dy * dy <= 400.0f)
            return true;
    }
    return false;
}

class NearbyUnitsTest : public ScoringFixture {};

} // namespace

// Teams and tanks of both sides crowd a hilly map, some not active, some firing at someone; they
// move between rounds. Every question about the units near a scorer or a candidate answers as
// the walk of the whole list, with no scoring pass open and inside one while nothing moves.
TEST_F(NearbyUnitsTest, EachAnswerIsThePlainWalksOverRandomPlacementsAndMoves)
{
    battle_->SetBattlefield(BuildRollingGround().release());
    std::mt19937 random(92);
    std::uniform_real_distribution<float> along(20.0f, 580.0f);
    std::uniform_real_distribution<float> step(-40.0f, 40.0f);
    std::uniform_int_distribution<int> pick(0, 9);
    std::vector<Unit*> crowd;
    for (int i = 0; i < 48; ++i) {
        const uint8_t side = static_cast<uint8_t>(i % 2);
        Unit* unit = nullptr;
        if (i % 4 < 3) {
            unit = MakeTeam(3 + i % 3, 1, along(random), along(random));
            unit->side = SideByte(side);
        } else {
            unit = Make(side ? kSherman : kPanzerIV, side ? kUsForce : kGermanForce, along(random),
                        along(random));
        }
        unit->active = 1;
        crowd.push_back(unit);
    }
    int fire = 0, friends = 0, targeted = 0, asked = 0;
    for (int round = 0; round < 12; ++round) {
        for (Unit* unit : crowd) {
            const int p = pick(random);
            unit->removed = p == 0 ? 1 : 0;
            unit->spottedLevel = p == 1 ? 1 : 2;
            unit->active = p == 2 ? 0 : 1;
            const int aim = pick(random);
            unit->target = aim < 4 ? crowd[static_cast<size_t>(pick(random) * 4 + aim % 4)] : nullptr;
        }
        for (const bool passOpen : {false, true}) {
            const SightLineMemo* still = passOpen ? new SightLineMemo : nullptr;
            auto* pass = passOpen ? new ScoringPassUnits(battle_->UnitList()) : nullptr;
            for (Unit* u : crowd) {
                const bool nearbyFire = PlainNearbyFire(*u);
                ASSERT_EQ(HasNearbyFire(*u), nearbyFire) << "round " << round;
                const bool isTargeted = PlainTargetedByAnyone(*u);
                ASSERT_EQ(IsTargetedByAnyone(*u), isTargeted) << "round " << round;
                fire += nearbyFire;
                targeted += isTargeted;
                for (Unit* t : crowd) {
                    gScoring.beingScored = crowd[static_cast<size_t>(pick(random))];
                    const bool close = PlainFriendCloseTo(*u, *t);
                    ASSERT_EQ(FriendCloseTo(*u, *t), close) << "round " << round;
                    friends += close;
                    ++asked;
                }
            }
            delete pass;
            delete still;
        }
        for (Unit* unit : crowd) {
            unit->x += step(random);
            unit->y += step(random);
        }
    }
    gScoring.beingScored = nullptr;
    // Each answer came out both ways many times.
    const int scorers = 2 * 12 * 48;
    EXPECT_GT(fire, scorers / 10);
    EXPECT_LT(fire, scorers - scorers / 10);
    EXPECT_GT(targeted, scorers / 10);
    EXPECT_LT(targeted, scorers - scorers / 10);
    EXPECT_GT(friends, asked / 50);
    EXPECT_LT(friends, asked / 2);
}
