// A unit's ammunition: the load it starts with and what it gets back between battles.
#include "battle/Operation.h"
#include "framework/Random.h"
#include "units/GameDataTables.h"
#include "units/SideTypes.h"
#include "units/Unit.h"
#include "units/weapons/WeaponRounds.h"

namespace {
// Rounds to the nearest whole round, so 35 percent of 42 (14.7) gives 15; a negative result
// becomes 0, since it would wrap in the unsigned count.
uint16_t Rounds(int32_t percent, int32_t load)
{
    const int32_t n = static_cast<int32_t>(static_cast<float>(percent) * 0.01f * load + 0.5f);
    return static_cast<uint16_t>(n < 0 ? 0 : n);
}

int32_t Clamp(int32_t value, int32_t low, int32_t high)
{
    return value < low ? low : (value > high ? high : value);
}
} // namespace

// Both outputs are written on every path: a unit that is neither vehicle nor infantry gets
// kNoWeapon and a load of 0, which the callers test for.
void Unit::TypeWeaponAndLoad(int32_t* weapon, int32_t* load) const
{
    *weapon = kNoWeapon;
    *load = 0;
    if (kind == kVehicle) {
        const VehicleTypeRecord& type = gVehicleTypeTable.Row(typeIndex);
        *weapon = static_cast<int32_t>(type.mainWeapon);
        *load = type.mainWeaponLoad;
    } else if (kind == kInfantry) {
        const InfantryTypeRecord& type = gInfantryTypeTable.Row(typeIndex);
        *weapon = static_cast<int32_t>(type.weapon);
        *load = type.load;
    }
    if (*load < 0)
        *load = 0;
}

// Deals the load out by percentage shares, shifted at random, so two calls for the same unit can
// differ. Slots 1, 3, 4 and 5 come from their shares, slot 2 is taken out of slot 1, and slot 0
// gets the rest. A spotter or a unit without a weapon has its whole load in slot 0.
void Unit::GetAmmoLoadout(uint16_t counts[kAmmoTypes], void*, int32_t roundSelector)
{
    for (int i = 0; i < kAmmoTypes; ++i)
        counts[i] = 0;
    int32_t weapon = kNoWeapon;
    int32_t load = 0;
    TypeWeaponAndLoad(&weapon, &load);
    if (weapon != kNoWeapon && !IsArtillerySpotter()) {
        int32_t p[6] = {};
        const int32_t rating = WeaponAmmoInfo(weapon, side.IsAxis(), roundSelector, p);

        // Shares of exactly 0 or 100 are left alone, so a weapon with none or nothing else of this
        // kind keeps that.
        if (p[1] > 0 && p[1] < 100)
            p[1] = Clamp(p[1] + RandomInt(21) - 10, 1, 99);
        if (p[1] < 100) {
            const int32_t r = RandomInt(11) + 60;
            // Holds slot 1 to a drawn ceiling of 60 to 70 rounds by turning the ceiling back into
            // a percentage: load 100, share 80 and ceiling 65 give 65. A load of 0 makes Rounds
            // return 0, so the division is not reached.
            if (r < Rounds(p[1], load))
                p[1] = (r * 100) / load;
        }
        counts[1] = Rounds(p[1], load);

        for (int k = 3; k <= 4; ++k) {
            // A share below 10 is redrawn between 0 and twice itself, 4 becoming 0 to 8, so a
            // scarce kind may be missing altogether.
            if (p[k] > 0 && p[k] < 100)
                p[k] = p[k] < 10 ? RandomInt(2 * p[k] + 1) : Clamp(p[k] + RandomInt(21) - 10, 0, 99);
            counts[k] = Rounds(p[k], load);
        }

        if (p[5] > 0 && p[5] < 100)
            p[5] = Clamp(p[5] + RandomInt(11) - 5, 1, 99);
        counts[5] = Rounds(p[5], load);

        // The share of slot 2 is just a switch; the number of rounds comes from the rating. With
        // rating 1, 13 of the 15 draws are zero or less, and the clamp below turns them into none.
        if (p[2] > 0) {
            int32_t n = 0;
            switch (rating) {
            case 1:
                n = RandomInt(15) - 12;
                break;
            case 2:
                n = RandomInt(7) - 3;
                break;
            case 3:
                n = RandomInt(8) - 2;
                break;
            case 4:
                n = RandomInt(9) - 1;
                break;
            case 5:
                n = RandomInt(10);
                break;
            case 6:
                n = counts[1] / 4;
                break;
            case 7:
                // Slot 1 is filled first because the clamp below limits slot 2 to what slot 1
                // holds; the whole load then moves across.
                counts[1] = static_cast<uint16_t>(load);
                n = load;
                break;
            default:
                break;
            }
            n = Clamp(n, 0, counts[1]);
            counts[2] = static_cast<uint16_t>(n);
            counts[1] = static_cast<uint16_t>(counts[1] - n);
        }
    }
    int32_t rest = load;
    for (int i = 1; i <= 5; ++i)
        rest -= counts[i];
    counts[0] = static_cast<uint16_t>(rest < 0 ? 0 : rest);
}

// Tops a unit up between battles by supply level. With a load of 100, 40 rounds left and level 3,
// it may add 40 but hold 75, so allowed is 75.
void Unit::RefillAmmunition()
{
    if (kind != kInfantry && kind != kVehicle)
        return;
    int32_t weapon = kNoWeapon;
    int32_t load = 0;
    TypeWeaponAndLoad(&weapon, &load);
    if (load == 0)
        return;
    int32_t total = 0;
    for (uint16_t count : ammunition)
        total += count;
    // Rounds added and the most a unit may hold, as shares of its load, by supply level.
    static const float kAdd[6] = {1.0f, 0.75f, 0.55f, 0.4f, 0.25f, 0.125f};
    static const float kCap[6] = {1.0f, 1.0f, 1.0f, 0.75f, 0.5f, 0.33f};
    // The operation keeps the levels by side byte: the Axis reads the second.
    const int32_t level = gOperation ? Clamp(gOperation->supplyLevel[SideByte(side)], 0, 5) : 0;
    const int32_t add = static_cast<int32_t>(kAdd[level] * load);
    const int32_t cap = static_cast<int32_t>(kCap[level] * load);
    const int32_t allowed = cap < add + total ? cap : add + total;
    if (total >= allowed)
        return;
    // No block for the kind's own rounds: those come back by the kind's own refill and caps.
    uint16_t fresh[kAmmoTypes];
    GetAmmoLoadout(fresh, nullptr, GetSupportRoundKind());
    int32_t newTotal = 0;
    for (int i = 0; i < kAmmoTypes; ++i) {
        const int32_t scaled = fresh[i] * allowed / load;
        // Slots are raised to the scaled share and not lowered, so a surplus of one kind survives.
        if (ammunition[i] < scaled)
            ammunition[i] = static_cast<uint16_t>(scaled);
        newTotal += ammunition[i];
    }
    // Raising slots one by one can overshoot: holding 60 and 0 of load 100, with fresh shares of
    // 20 and 80 fully allowed, gives 140. The whole load is then dealt anew.
    if (newTotal > load)
        GetAmmoLoadout(ammunition, nullptr, GetSupportRoundKind());
}
