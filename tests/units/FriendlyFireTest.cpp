#include "units/fire/FriendlyFire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "battle/BattleFixture.h"

namespace {

// What a walk of the whole list answers: any unarmoured, present, uncaptured infantry or vehicle
// of the firer's side but the firer, strictly nearer than the radius.
bool PlainScan(const PointerList& units, const Unit& firer, float px, float py)
{
    for (int i = 0; i < units.Count(); ++i) {
        auto* other = static_cast<Unit*>(units.GetAt(i));
        if (other == &firer || other->side != firer.side || !other->active || other->IsCaptured())
            continue;
        if ((other->kind != Unit::kInfantry && other->kind != Unit::kVehicle) || other->IsArmored(1, 0))
            continue;
        const float dx = other->x - px;
        const float dy = other->y - py;
        if (dx * dx + dy * dy < kFriendlyFireRadius * kFriendlyFireRadius)
            return true;
    }
    return false;
}

} // namespace

// Random crowds of both sides and every kind, some armoured, captured or gone, moved, joined and
// thinned between questions; points near units, on the radius and off the map: every answer is
// the plain scan's, and both answers turn up often.
TEST(FriendlyFire, FriendNearAnswersAsThePlainScan)
{
    BattleFixture f(40, 40);
    PointerList& units = f.battle->UnitList();
    std::mt19937 random(85);
    std::uniform_real_distribution<float> place(-30.0f, 830.0f);
    std::uniform_real_distribution<float> offset(-25.0f, 25.0f);
    std::uniform_int_distribution<int> pick(0, 1 << 20);
    const int32_t kinds[] = {Unit::kInfantry, Unit::kVehicle, Unit::kFortification, Unit::kAircraft};
    for (int k = 0; k < 300; ++k) {
        TestUnit* unit = f.Add(kinds[k % 4 == 3 ? pick(random) % 4 : k % 2],
                               static_cast<uint8_t>(pick(random) % 2), place(random), place(random));
        unit->armoured = pick(random) % 5 == 0;
        unit->captured = pick(random) % 9 == 0;
        unit->active = pick(random) % 7 != 0;
    }
    int yes = 0;
    int no = 0;
    for (int round = 0; round < 40; ++round) {
        for (int q = 0; q < 50; ++q) {
            auto& firer = *static_cast<Unit*>(units.GetAt(pick(random) % units.Count()));
            const auto& near = *static_cast<const Unit*>(units.GetAt(pick(random) % units.Count()));
            float px = near.x + offset(random);
            float py = near.y + offset(random);
            if (q == 0) {
                // Exactly on the radius, which is not near.
                px = near.x + kFriendlyFireRadius;
                py = near.y;
            } else if (q == 1) {
                px = place(random) * 3.0f - 1000.0f;
            }
            const bool expected = PlainScan(units, firer, px, py);
            ASSERT_EQ(FriendNear(firer, px, py), expected) << "round " << round << " question " << q;
            (expected ? yes : no) += 1;
        }
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if ((i + round) % 3 == 0) {
                unit->x += offset(random);
                unit->y += offset(random);
            }
        }
        if (round % 4 == 1)
            units.RemoveAt(round % units.Count(), true);
        if (round % 5 == 2)
            f.Add(Unit::kInfantry, static_cast<uint8_t>(round % 2), place(random), place(random));
    }
    EXPECT_GT(yes, 200);
    EXPECT_GT(no, 200);
}

TEST(FriendlyFire, NoBattleNoFriendNear)
{
    TestUnit firer;
    EXPECT_FALSE(FriendNear(firer, 0.0f, 0.0f));
}
