// The words over an infantry unit in the 3-D view (its fate when gone, its morale and its weapon
// or ammunition when on the map) and the marker on the ground under it.
#include "battle/GameContext.h"
#include "framework/PString.h"
#include "map/Battlefield.h"
#include "models/UnitStatusStrings.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"

namespace {

using namespace UnitStatusStrings;

// The weapon-ready timer of a jammed weapon.
constexpr float kJammed = 99.0f;
constexpr int32_t kRiderOnlyType = 910;
constexpr int kCountersSummed = 5;

} // namespace

// Fills up to two lines, each with its own colour, and hands them to the map in one call at the
// end. A return before that call leaves the unit with no words at all.
void InfantryUnit::AppendStatusText()
{
    PString255 line1, line2;
    int32_t style1 = 0, style2 = 0;
    const int32_t visible = GetVisibleStatus(false);
    if (!active) {
        if (visible <= 1)
            return;
        const uint32_t kind = Type().figureKind[0];
        if (GetFigureGroupCount() == 0) {
            if (kind != 9 && kind != 10)
                return;
            // At visible status 2, a kind 9 unit without figures gets its word only while
            // HasFiringWeapon still holds; kind 10 skips this test.
            if (visible == 2 && kind == 9 && !HasFiringWeapon(false, false))
                return;
        }
        line1.LoadResource(IsWaitingOffMap() ? kAbandoned : IsArmed() ? kKnockedOut : kEliminated);
    } else {
        // Above fog level 1 the state of units that are not the local player's stays hidden;
        // without a game context nothing is hidden.
        if (!IsLocalPlayers() && gGameContext && gGameContext->FogOfWar() > 1)
            return;
        const MoraleWord word = MoraleWordOf(GetMoraleState());
        if (word.id != 0) {
            line1.LoadResource(word.id);
            style1 = word.colour;
        }
        // The jam word takes the second line, so the ammunition is not looked at while the timer
        // stands at exactly 99.
        if (aimTime == kJammed && !IsArtillerySpotter()) {
            line2.LoadResource(kJam);
            style2 = 1;
        } else {
            int32_t sum = 0;
            for (int i = 0; i < kCountersSummed; ++i)
                sum += ammunition[i];
            if (HasWeapon(0)) {
                if (sum == 0) {
                    // The colour stays 0 for this word.
                    line2.LoadResource(kOutOfAmmo);
                } else if (sum <= Type().load / 4) {
                    // The quarter is a whole-number division: a load of 30 gives 7, so 7 left is
                    // low and 8 is not. A load under 4 gives 0, and then a unit with one round
                    // left shows no word.
                    line2.LoadResource(kLowAmmo);
                    style2 = 2;
                }
            } else if (sum == 0) {
                line2.LoadResource(kLowAmmo);
                style2 = 1;
            }
        }
    }
    if (Battlefield* map = Battlefield::Current())
        map->DrawLabelAtPoint(line1, style1, line2, style2, x, y, GetElevation());
}

void InfantryUnit::DrawOverlay(int32_t visibleStatus, bool partlyOutside, float px, float py)
{
    if (carrier || typeIndex == kRiderOnlyType)
        return;
    Unit::DrawOverlay(visibleStatus, partlyOutside, px, py);
}
