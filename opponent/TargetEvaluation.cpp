/*
 * Rates, from 0 to 1, how much one unit should want to engage a candidate with one ammunition
 * kind. Each measured quantity is turned into a weighted list of small classes, and rule tables
 * merge two lists at a time into a new one. EvaluateScore first tests the cover arc, then merges
 * value with threat into a priority and adjusts it by supply. Pressure and ability are built from
 * these, and CombineToScore merges the two, shifts the result by distance and returns a weighted
 * mean. The steps read the shared gScoring and gBattle state, and their order matters because
 * later lists take earlier ones as input.
 */
#include "opponent/TargetEvaluation.h"

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "opponent/FireOptionScoring.h"
#include "opponent/ScoringContext.h"
#include "opponent/ScoringPassUnits.h"
#include "opponent/WeightedChoiceList.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitDistance.h"

namespace {

using List = WeightedChoiceList;
// Outer corners for ramps that are open on one side: Low uses the first two as its rising edge,
// High the last two as its falling edge.
constexpr float kLo = WeightedChoiceList::kLowest;
constexpr float kLoEdge = WeightedChoiceList::kLowEdge;
constexpr float kHiEdge = WeightedChoiceList::kHighEdge;
constexpr float kHi = WeightedChoiceList::kHighest;

// Contact classes of a vehicle the enemy has not identified.
constexpr uint32_t kPillboxContact = 428;
constexpr uint32_t kTruckContact = 429;
constexpr uint32_t kLightArmourContact = 430;
// The infantry weapon that needs no laying counts as unlimited supply, as do mortars.
constexpr int32_t kUnlimited = 9999;

// Full weight up to b, none from c.
void Low(List& l, int8_t i, float v, float b, float c)
{
    l.AddTrapezoid(i, v, kLo, kLoEdge, b, c);
}
// None up to a, full weight from b.
void High(List& l, int8_t i, float v, float a, float b)
{
    l.AddTrapezoid(i, v, a, b, kHiEdge, kHi);
}
void Mid(List& l, int8_t i, float v, float a, float b, float c, float d)
{
    l.AddTrapezoid(i, v, a, b, c, d);
}
// A list holding one class, for cases where a rule settles the class without measuring anything.
List Single(int8_t i, float w = 1.0f)
{
    List l;
    l.Add(i, w, false);
    return l;
}

template <int R, int C> int8_t Look(const int8_t (&t)[R][C], int8_t row, int8_t col)
{
    // A class outside the table counts as 0, so a rule that yields a higher class than the next
    // table has columns for loses its effect instead of reading past the array.
    if (row < 0 || row >= R || col < 0 || col >= C)
        return 0;
    return t[row][col];
}

// this.Combine(R, other, out) with the rule seen through where it is asked.
template <int8_t (*R)(int8_t, int8_t)> void Combine(const List& self, const List& other, List& out)
{
    // Several callers pass one of the two inputs as out as well, so CombineBy has to be done with
    // its inputs before it overwrites the result.
    self.CombineBy([](int8_t o, int8_t t) { return R(o, t); }, other, out);
}

// R[this index][other index] of each rule table.
constexpr int8_t kRA[3][5] = {{0, 0, 0, 2, 4}, {0, 0, 0, 2, 4}, {0, 0, 0, 2, 4}};
// For kind 5: a threat class of 0 or 1 gives priority 0 whatever the value, while threat 3 gives 3
// or 4.
constexpr int8_t kR5[3][5] = {{0, 0, 0, 3, 3}, {0, 0, 1, 4, 4}, {0, 0, 1, 4, 4}};
// Inside the cover arc value and threat are simply added, up to 4: value 1 with threat 2 gives 3.
constexpr int8_t kRIn[3][5] = {{0, 1, 2, 3, 4}, {1, 2, 3, 4, 4}, {2, 3, 4, 4, 4}};
// Outside the arc priority stays low: threat 3 gives 1, or 2 for the highest value class.
constexpr int8_t kROut[3][5] = {{0, 0, 0, 1, 3}, {0, 0, 0, 1, 3}, {0, 0, 0, 2, 3}};
// Rows are supply classes, columns priorities. Plenty of rounds lifts a priority and scarcity
// lowers it: priority 3 becomes 1 at supply 0 and 5 at supply 4.
constexpr int8_t kRSupply[5][5] = {
    {0, 0, 0, 1, 2}, {0, 0, 2, 3, 4}, {0, 1, 3, 4, 5}, {1, 2, 3, 4, 5}, {2, 3, 4, 5, 5}};
// Differs from the table above in the first column: a priority of 0 stays 0 however many rounds
// there are.
constexpr int8_t kRSupply5[5][5] = {
    {0, 0, 0, 1, 2}, {0, 0, 2, 3, 4}, {0, 1, 3, 4, 5}, {0, 2, 3, 4, 5}, {0, 3, 4, 5, 5}};
// The larger of value class + 2 and the priority, so a unit's second target keeps at least 2, 3 or
// 4 even when its priority is 0.
constexpr int8_t kRSec[3][6] = {{2, 2, 2, 3, 4, 5}, {3, 3, 3, 3, 4, 5}, {4, 4, 4, 4, 4, 5}};
// Rows tell how much fire the candidate already takes from others; more fire lowers the priority,
// so 4 drops to 3 and then to 2.
constexpr int8_t kRF[3][6] = {{0, 1, 2, 3, 4, 5}, {0, 0, 1, 2, 3, 4}, {0, 0, 1, 1, 2, 3}};
constexpr int8_t kRB[3][6] = {{0, 1, 2, 3, 4, 5}, {0, 0, 1, 2, 3, 4}, {0, 0, 0, 2, 3, 4}};
// Angle class against fire pressure class. Row 0, a target nearly straight ahead, costs nothing
// under any pressure.
constexpr int8_t kRGD[3][3] = {{0, 0, 0}, {0, 1, 2}, {1, 2, 3}};
constexpr int8_t kRE[4][6] = {{0, 1, 2, 3, 4, 5}, {0, 0, 1, 2, 3, 5}, {0, 0, 1, 1, 2, 4}, {0, 0, 0, 1, 2, 4}};
// Fire score class against supply class. Row 0 is all zeros, so ample rounds cannot make up for a
// hopeless shot; row 3 gives at least 3 even when supply is at its lowest.
constexpr int8_t kRAB[4][5] = {{0, 0, 0, 0, 0}, {0, 0, 1, 2, 3}, {0, 2, 3, 3, 3}, {3, 4, 4, 4, 4}};
constexpr int8_t kRTurn[3][5] = {{0, 1, 2, 3, 4}, {0, 1, 1, 2, 4}, {0, 0, 1, 1, 2}};
constexpr int8_t kRFace[3][5] = {{0, 1, 2, 3, 4}, {0, 0, 1, 2, 3}, {0, 0, 0, 1, 2}};
// Ability against pressure. The first row and first column are zero, so either list at class 0
// gives no score; 3 with 3 gives 5.
constexpr int8_t kRM[5][6] = {
    {0, 0, 0, 0, 0, 0}, {0, 0, 0, 1, 2, 3}, {0, 1, 2, 3, 4, 5}, {0, 2, 3, 5, 6, 7}, {0, 3, 5, 6, 7, 8}};
// Distance shift: near adds two classes, middle adds one, far leaves the class as it is, with 8
// the ceiling. Class 0 rises no higher than 1, and that only when near.
constexpr int8_t kRD[9][3] = {{1, 0, 0}, {3, 2, 1}, {4, 3, 2}, {5, 4, 3}, {6, 5, 4},
                              {7, 6, 5}, {8, 7, 6}, {8, 8, 7}, {8, 8, 8}};

// CombineBy passes the other list's class first, while the tables have this list's class as the
// row, hence the swapped arguments here and in the table rules below.
int8_t RuleA(int8_t o, int8_t t)
{
    return Look(kRA, t, o);
}
int8_t Rule5(int8_t o, int8_t t)
{
    return Look(kR5, t, o);
}
int8_t RuleIn(int8_t o, int8_t t)
{
    return Look(kRIn, t, o);
}
int8_t RuleOut(int8_t o, int8_t t)
{
    return Look(kROut, t, o);
}
int8_t RuleSupply(int8_t o, int8_t t)
{
    return Look(kRSupply, t, o);
}
int8_t RuleSupply5(int8_t o, int8_t t)
{
    return Look(kRSupply5, t, o);
}
int8_t RuleSec(int8_t o, int8_t t)
{
    return Look(kRSec, t, o);
}
int8_t RuleF(int8_t o, int8_t t)
{
    return Look(kRF, t, o);
}
int8_t RuleB(int8_t o, int8_t t)
{
    return Look(kRB, t, o);
}
int8_t RuleGD(int8_t o, int8_t t)
{
    return Look(kRGD, t, o);
}
int8_t RuleE(int8_t o, int8_t t)
{
    return Look(kRE, t, o);
}
int8_t RuleAB(int8_t o, int8_t t)
{
    return Look(kRAB, t, o);
}
int8_t RuleTurn(int8_t o, int8_t t)
{
    return Look(kRTurn, t, o);
}
int8_t RuleFace(int8_t o, int8_t t)
{
    return Look(kRFace, t, o);
}
int8_t RuleM(int8_t o, int8_t t)
{
    return Look(kRM, t, o);
}
int8_t RuleD(int8_t o, int8_t t)
{
    return Look(kRD, t, o);
}
// Threat: the fire class against the value class of the victim.
int8_t RuleT(int8_t a, int8_t b)
{
    if (b == 0)
        return 0;
    if (b == 1)
        return 1;
    return b == 3 && a == 2 ? 3 : 2;
}
// A near shooter raises its fire class by 2, at most to 4.
int8_t RuleNear(int8_t g, int8_t b)
{
    return g == 0 ? static_cast<int8_t>(std::min(b + 2, 4)) : b;
}

bool IsInfantry(Unit& u)
{
    return AsInfantry(u) != nullptr;
}
bool IsVehicle(Unit& u)
{
    return AsVehicle(u) != nullptr;
}
// The cast is unchecked, so callers must already know that the unit is infantry.
int32_t ExtraWeaponMaxRange(Unit& u)
{
    const auto& inf = static_cast<InfantryUnit&>(u);
    return static_cast<int32_t>(gWeaponTable.Row(static_cast<int32_t>(inf.antitankWeapon)).maxRange);
}
float ShotsPerMinute(Unit& u)
{
    return 60.0f / ShotCycleSeconds(u);
}

} // namespace

// Neighbouring classes overlap, so a score between two marks is shared: 0.16 lies halfway from
// 0.07 to 0.25 and gives classes 1 and 2 a weight of 0.5 each.
void FillFireScoreClasses(WeightedChoiceList& list, float score)
{
    Low(list, 0, score, 0.0f, 0.07f);
    Mid(list, 1, score, 0.0f, 0.07f, 0.07f, 0.25f);
    Mid(list, 2, score, 0.07f, 0.25f, 0.25f, 2.0f);
    High(list, 3, score, 0.25f, 1.95f);
}

void ScoreFireOptionInto(Unit& shooter, WeightedChoiceList& list, Unit& target, int32_t kind, bool wide,
                         bool substitute, bool morale, float factor, bool closeBonus)
{
    const float s =
        ScoreFireOption(shooter, target, kind, wide, substitute, morale, 0, 1, closeBonus) * factor;
    FillFireScoreClasses(list, s);
}

// Weights need not add up to 1, as the final score is a mean. A truck contact at 40 gives class 0
// about 0.21 and class 1 about 0.79; scaled to 100 it gives class 1 about 0.67 and class 2 about
// 0.71.
void FillValueClasses(Unit& x, WeightedChoiceList& list, bool scale, bool useKindDefaults)
{
    float v = 0.0f;
    // The unit's own value is used when defaults are not asked for, when it is spotted at level 3
    // or more, or when it is an aircraft. Otherwise the value comes from what kind of unit it
    // appears to be.
    if (!useKindDefaults || x.spottedLevel >= 3 || x.kind == Unit::kAircraft) {
        v = x.GetValue(0, 0);
    } else if (IsInfantry(x)) {
        v = x.HasFiringWeapon(false, false) ? 80.0f : 30.0f;
    } else if (x.kind == Unit::kFortification) {
        v = 30.0f;
    } else {
        // The contact class of the type the vehicle is believed to be, the same for every machine:
        // not the type the screen's player knows, so that scoring an enemy never depends on whose
        // screen computes the minute and no vehicle of the player's side is valued by its true type.
        VehicleUnit* vehicle = AsVehicle(x);
        // Without a vehicle the switch gets 0 and ends in the default of 175.
        switch (vehicle ? vehicle->GetGenericType(true) : 0u) {
        case kPillboxContact:
            v = 150.0f;
            break;
        case kTruckContact:
            v = 40.0f;
            break;
        case kLightArmourContact:
            v = 90.0f;
            break;
        default:
            v = 175.0f;
            break;
        }
    }
    if (scale)
        v *= 2.5f;
    Low(list, 0, v, 3.0f, 50.0f);
    Mid(list, 1, v, 3.0f, 50.0f, 50.0f, 200.0f);
    High(list, 2, v, 50.0f, 120.0f);
}

// The steps go from special to general and the first that applies returns. What is left compares
// the fire t could bring on its victim with the victim's value, the victim being t's target or
// else u.
void FillThreatClasses(Unit& t, WeightedChoiceList& out, Unit& u, bool inArc, bool isKind5, bool assault)
{
    out = List();
    // 1.
    if (t.kind == Unit::kAircraft) {
        out = Single(3);
        return;
    }
    // 2.
    if (!gScoring.evaluationPass && IsInfantry(t) && static_cast<InfantryUnit&>(t).antitankCount > 0 &&
        gBattle) {
        Unit* victim = nullptr;
        // Under an assault order a hostile, armoured and active scorer is itself the victim,
        // without a search for the nearest one.
        if (assault && u.side != t.side && u.IsArmored(0, 0) && u.IsActive()) {
            victim = &u;
        } else {
            float best = 9999999.0f;
            const auto consider = [&](Unit* x) {
                if (x->side == t.side || !x->IsArmored(0, 0) || !x->IsActive())
                    return;
                const float d = UnitDistance3D(*x, t);
                if (d < best) {
                    // Both searches replace the best only on a strictly smaller distance, so the
                    // first unit in list order wins a tie. The pass must therefore keep the order
                    // of the unit list.
                    best = d;
                    victim = x;
                }
            };
            ObjectList& units = gBattle->UnitList();
            if (ScoringPassUnits* pass = ScoringPassUnits::OpenFor(units)) {
                // The same units in the same order, without asking every unit of the list; while
                // nothing moves, with their heights and the team's taken once.
                const std::span<Unit* const> armoured = pass->ArmouredActive();
                const std::span<const float> heights =
                    armoured.empty() ? std::span<const float>() : pass->ArmouredHeights();
                // Heights are paired with units by index, so they are used only when the two spans
                // have equal length; otherwise each unit is measured on its own.
                if (heights.size() == armoured.size() && !armoured.empty()) {
                    const float height = t.GetElevation();
                    for (size_t k = 0; k < armoured.size(); ++k) {
                        // The pass lists only armoured, active units, and none changes armour or
                        // activity while it is open: the side alone is left to tell.
                        Unit* x = armoured[k];
                        if (x->side == t.side)
                            continue;
                        const float d = UnitDistance3DAt(*x, heights[k], t, height);
                        if (d < best) {
                            best = d;
                            victim = x;
                        }
                    }
                } else {
                    for (Unit* x : armoured)
                        consider(x);
                }
            } else {
                for (int i = 0; i < units.Count(); ++i)
                    consider(static_cast<Unit*>(units.GetAt(i)));
            }
        }
        // The victim may be a fifth beyond the weapon's range: with a range of 100 it counts up to
        // just under 120. Farther off, the infantry is judged by the later steps like other units.
        if (victim && UnitDistance3D(*victim, t) < 1.2f * static_cast<float>(ExtraWeaponMaxRange(t))) {
            List value;
            FillValueClasses(*victim, value, false, true);
            Combine<RuleT>(value, Single(t.side.IsAxis() ? 2 : 3), out);
            return;
        }
    }
    // 3.
    if (assault && t.target != &u) {
        out = Single(0);
        return;
    }
    // 4.
    Unit* v = t.target;
    // With the candidate outside the arc, EvaluateScore lets it through only if it targets u, so
    // taking u as the victim here agrees with its real target.
    if (!t.target || !inArc) {
        if (t.IsArtillerySpotter()) {
            out = Single(gScoring.evaluationPass ? 1 : 0);
            return;
        }
        v = &u;
    }
    // 5.
    List a;
    // A candidate that targets the scorer has the value at stake multiplied by 2.5, so a unit
    // rates threats to itself above threats to others.
    FillValueClasses(*v, a, t.target == &u, false);
    // 6.
    List b;
    // A unit that can neither move nor fire at the victim from where it stands is no danger to it,
    // so its fire class is 0.
    if (!t.CanMoveNow() && !CanFireAtPoint(t, *v)) {
        b = Single(0);
    } else {
        // The fire is scored as if t stood still, since it could halt to shoot. t is the live
        // unit, so its speed must be put back before anything else reads it.
        const float savedSpeed = t.speed;
        t.speed = 0.0f;
        ScoreFireOptionInto(t, b, *v, t.ChooseAmmunition(v, 0), true, true, true, 1.0f, true);
        t.speed = savedSpeed;
        // Kind 5 leaves out the nearness rise. For other kinds the rise is full up to 10 m, gone
        // at 60 m and half weighted at 35 m.
        if (!isKind5) {
            const float d = UnitDistance3D(t, u);
            List g;
            Low(g, 0, d, 10.0f, 60.0f);
            High(g, 1, d, 10.0f, 60.0f);
            Combine<RuleNear>(b, g, b);
        }
    }
    // 7.
    Combine<RuleT>(b, a, out);
}

// Judges whether the rounds left are scarce (0) or plentiful (4). p holds the four rising marks
// between classes, and e is where class 0 starts to give way to class 1. The marks depend on
// weapon and target, then shrink with losses and with the turns left.
void FillSupplyClasses(Unit& u, int32_t k, Unit& t, WeightedChoiceList& out)
{
    out = List();
    const bool unlimited = SecondaryWeaponFlag(u);
    // Where rounds are not counted the large number lies above all the marks used here and lands
    // in class 4. The clamp keeps an odd kind inside the ammunition array.
    float x = (unlimited || k == Unit::kNoRound || gScoring.evaluationPass)
                  ? static_cast<float>(kUnlimited)
                  : static_cast<float>(u.ammunition[std::clamp(k, 0, Unit::kAmmoTypes - 1)]);
    float p[4] = {2.0f, 10.0f, 20.0f, 35.0f};
    // A floor that is not positive means class 0 is left out, and class 1 then takes the whole low
    // end.
    float e = -99.0f;
    auto set = [&p](float a, float b, float c, float d) {
        p[0] = a;
        p[1] = b;
        p[2] = c;
        p[3] = d;
    };
    const bool infantry = IsInfantry(u);
    const bool hasWeapon = u.HasWeapon(0);
    int32_t mainKind = -1;
    if (hasWeapon)
        mainKind = u.GetWeaponKind();
    bool anyExtra = false;
    if (infantry) {
        auto& inf = static_cast<InfantryUnit&>(u);
        anyExtra = inf.antitankCount != 0 || inf.explosiveCount != 0 || inf.assaultLevel != 0;
    }
    const bool armouredVehicle = t.IsArmored(1, 0);
    // With marks this low a single round already reaches class 4, so these weapons are not held
    // back to save ammunition.
    if (gScoring.evaluationPass ||
        (!unlimited && hasWeapon && (mainKind == 6 || (infantry && mainKind == 9)))) {
        set(-2, -1, 0, 1);
    } else if (!unlimited && infantry && IsVehicle(t) && anyExtra && !hasWeapon &&
               UnitDistance3D(u, t) <= 40.0f) {
        set(-2, -1, 0, 1);
    } else if (unlimited || k == Unit::kNoRound || (infantry && !hasWeapon)) {
        if (infantry && static_cast<InfantryUnit&>(u).Type().category != 0)
            set(10, 25, 40, 999);
        else
            set(4, 15, 30, 50);
    } else {
        switch (k) {
        case 0: {
            // Fast weapons use up rounds sooner, so their marks rise with the square root of the
            // rate: 6 shots a minute gives 5, 12, 25, 50, and 24 shots gives twice that. The lower
            // bound of 0.25 keeps the marks above zero for very slow weapons.
            const float s = std::max(ShotsPerMinute(u), 0.25f);
            const float q = std::sqrt(s / 6.0f);
            set(5 * q, 12 * q, 25 * q, 50 * q);
            break;
        }
        case 4:
            set(2, 3, 5, 8);
            break;
        case 3:
            if (armouredVehicle) {
                set(1, 3, 5, 10);
            } else {
                e = 2.0f;
                int32_t load = 0;
                if (infantry)
                    load = static_cast<InfantryUnit&>(u).Type().load;
                else if (const VehicleTypeRecord* type = u.VehicleType())
                    load = type->mainWeaponLoad;
                // The first mark is half a load, rounded up, and at most 4: a load of 5 gives 3. A
                // load of 0 gives 0, which also removes class 0 through the cap on e below.
                const float h = static_cast<float>((load + 1) / 2);
                set(std::min(h, 4.0f), 7, 20, 2000);
            }
            break;
        case 5:
            set(-1, 1, 5, 10);
            break;
        case 1:
        case 2:
            // Kinds 1 and 2 are saved for armour: against other targets fewer than 15 rounds count
            // as class 0. Kind 1 against armour keeps the starting marks.
            if (!armouredVehicle) {
                e = 15.0f;
                set(25, 30, 50, 99);
            } else if (k == 2) {
                set(0, 1, 4, 20);
            }
            break;
        default:
            break;
        }
    }
    float f = 1.0f;
    bool scaleFloor = false;
    // A unit that has lost mobility or men needs fewer rounds, so the marks come down. The last
    // mark is left alone, which keeps the four in rising order.
    if (IsVehicle(u) && !u.CanMoveNow()) {
        f = 0.5f;
        scaleFloor = true;
    } else if (infantry && u.casualties > 0) {
        const float men = static_cast<float>(static_cast<InfantryUnit&>(u).Type().men);
        f = men > 0.0f ? std::max(static_cast<float>(u.GetRemainingMen()) / men, 0.01f) : 0.01f;
        scaleFloor = true;
    }
    if (scaleFloor) {
        for (int i = 0; i < 3; ++i)
            p[i] *= f;
        if (e > 0.0f)
            e *= f;
    }
    // The marks shrink with the share of turns left: turn 16 of 30 gives 15/30, so half the rounds
    // count as the same supply. The floor of 0.01 keeps the factor positive past the last turn.
    float g = 1.0f;
    if (gBattle && gBattle->lastTurn > 0)
        g = std::max(static_cast<float>(gBattle->lastTurn - gBattle->currentTurn + 1) /
                         static_cast<float>(gBattle->lastTurn),
                     0.01f);
    for (float& c : p)
        c *= g;
    // e is not scaled by the turns, so it could pass p[0] and turn the ramp around. With 15
    // against a first mark halved to 12.5 it becomes 12.375.
    e = std::min(e, 0.99f * p[0]);
    if (e > 0.0f) {
        Low(out, 0, x, e, p[0]);
        Mid(out, 1, x, e, p[0], p[0], p[1]);
    } else {
        Low(out, 1, x, p[0], p[1]);
    }
    Mid(out, 2, x, p[0], p[1], p[1], p[2]);
    Mid(out, 3, x, p[1], p[2], p[2], p[3]);
    High(out, 4, x, p[2], p[3]);
}

// Lowers the priority for fire the candidate already takes and for the turning a vehicle would
// need. A second target skips both, so a choice already made is not worn down by other units'
// fire.
void FillPressureClasses(Unit& u, Unit& t, const WeightedChoiceList& value,
                         const WeightedChoiceList& priority, WeightedChoiceList& out)
{
    out = List();
    // 1.
    if (SecondTarget(u) == &t) {
        Combine<RuleSec>(value, priority, out);
        return;
    }
    // 2.
    float fire = 0.0f;
    if (gBattle) {
        const auto add = [&](Unit* x) {
            // The target first: few units fire at any one candidate.
            if (x->target != &t || x == &u || x->areaTarget || !x->IsActive())
                return;
            fire += ScoreFireOption(*x, t, x->ChooseAmmunition(&t, 0), false, true, true, 0, 1, false);
        };
        ObjectList& units = gBattle->UnitList();
        if (ScoringPassUnits* pass = ScoringPassUnits::OpenFor(units)) {
            // The same units in the same order, so the sum is the same to the bit.
            for (Unit* x : pass->FiringAt(t))
                add(x);
        } else {
            for (int i = 0; i < units.Count(); ++i)
                add(static_cast<Unit*>(units.GetAt(i)));
        }
    }
    float a = 0.3f;
    float b = 1.2f;
    // Armour must draw far more fire than other targets before it counts as covered. Infantry
    // needs less the higher its stress.
    if (t.IsArmored(1, 0)) {
        a = 3.0f;
        b = 5.0f;
    } else if (IsInfantry(t)) {
        if (t.stress < 60.0f) {
            a = 0.3f;
            b = 2.0f;
        } else if (t.stress < 100.0f) {
            a = 0.25f;
            b = 1.5f;
        } else {
            a = 0.2f;
            b = 1.2f;
        }
    }
    List pa;
    Low(pa, 0, fire, 0.0f, a);
    Mid(pa, 1, fire, 0.0f, a, a, b);
    High(pa, 2, fire, a, b);
    // 3.
    Combine<RuleF>(pa, priority, out);
    // 4.
    if (!IsVehicle(u) || !u.HasWeapon(0))
        return;
    auto& vehicle = static_cast<VehicleUnit&>(u);
    const float h = vehicle.Type().leftTraverse < 0 ? 180.0f - u.facing : u.facing;
    const float ang = u.RelativeBearingFromHere(h, t.x, t.y, true);
    const bool mount = t.HasAnyWeaponMount(0);
    const bool turret = vehicle.HasTurret();
    List g;
    // With a turret against a target that has a weapon mount the worst class is 1, which costs one
    // step at most. The cases using class 2 also drop a priority of 2 to 0.
    if (mount && turret) {
        Low(g, 0, ang, 40, 130);
        High(g, 1, ang, 40, 130);
    } else if (mount) {
        Low(g, 0, ang, 30, 110);
        High(g, 2, ang, 30, 90);
    } else if (turret) {
        Low(g, 0, ang, 20, 100);
        High(g, 1, ang, 30, 100);
    } else {
        Low(g, 0, ang, 0, 110);
        High(g, 2, ang, 20, 90);
    }
    Combine<RuleB>(g, out, out);
    // 5.
    const float d = UnitDistance3D(u, t);
    // A vehicle under fire is discouraged from turning away from its heading, except towards a
    // target with a weapon mount that passes the range test.
    if (u.firePressure > 0 && (!SecondaryWeaponFlag(u) || gScoring.secondaryWeaponSwitch) &&
        SecondTarget(u) != &t && u.IsArmored(0, 0) && u.HasFiringWeapon(false, false) &&
        !(t.HasAnyWeaponMount(0) && t.IsWithinWeaponRange(d, 0, 1.4f))) {
        const float ang2 = u.RelativeBearingFromHere(vehicle.ComputeHeading(), t.x, t.y, true);
        List gg;
        Low(gg, 0, ang2, 25, 45);
        Mid(gg, 1, ang2, 25, 45, 45, 90);
        High(gg, 2, ang2, 45, 70);
        // Maps pressure onto the marks below: 0 gives 170 (class 0), 3200 gives 90 (class 1), and
        // 6200 or more gives 15 or less (class 2).
        const float m = (6800.0f - static_cast<float>(u.firePressure)) / 40.0f;
        List dd;
        High(dd, 0, m, 90, 170);
        Mid(dd, 1, m, 15, 90, 90, 170);
        Low(dd, 2, m, 15, 90);
        List e;
        Combine<RuleGD>(gg, dd, e);
        // Applied on top of the earlier loss. At the largest angle and heaviest pressure e is 3,
        // which takes a priority of 4 down to 2 but 5 only to 4.
        Combine<RuleE>(e, out, out);
    }
}

// For a turreted vehicle hull and turret rates add up. The first 0.4 degrees are free, and the
// result is never shorter than the aiming and reload wait: at rate 1 a bearing of 80.4 gives 80 /
// 40 = 2.
float EstimateTimeToBear(Unit& u, Unit& t)
{
    float r = UnitTurnRate(u);
    float facing = u.facing;
    if (IsVehicle(u)) {
        auto& vehicle = static_cast<VehicleUnit&>(u);
        facing = vehicle.ComputeHeading();
        if (vehicle.HasTurret())
            r += vehicle.TurretTraverseRate();
    }
    // Keeps the division below from meeting a zero rate.
    r = std::max(r, 1.0f);
    const float bearing = std::max(u.RelativeBearingFromHere(facing, t.x, t.y, true) - 0.4f, 0.0f);
    return std::max(bearing / (40.0f * r), u.aimTime + u.nextShotDelay);
}

// Rates how well u can carry out the shot: expected effect joined with supply, then reduced for
// the time to bear and for the facing.
void FillAbilityClasses(Unit& u, Unit& t, int32_t k, const WeightedChoiceList& supply,
                        WeightedChoiceList& out)
{
    out = List();
    // 1.
    List a;
    if (k == 5)
        FillFireScoreClasses(a, 0.06f);
    else
        ScoreFireOptionInto(u, a, t, k, false, true, false, 1.0f, false);
    // 2.
    if (gScoring.secondaryWeaponSwitch) {
        // While this switch is on, the supply list is replaced by a fixed mix of classes 2 and 3,
        // so the round count does not affect ability.
        List fixed;
        fixed.Add(2, 0.4f, false);
        fixed.Add(3, 0.6f, false);
        Combine<RuleAB>(a, fixed, out);
    } else {
        Combine<RuleAB>(a, supply, out);
    }
    // 3.
    if (gScoring.evaluationPass)
        return;
    // 4.
    if (IsInfantry(u) && static_cast<InfantryUnit&>(u).IsGenericInfantryType() && IsInfantry(t)) {
        List mapped;
        for (int i = 0; i < out.Count(); ++i) {
            const int8_t c = out.IndexAt(i);
            // Spreads the classes apart: 0 to 2 fall to 0, 3 falls to 2 and 4 stays, so middling
            // shots between infantry are mostly given up.
            mapped.Add(c <= 2 ? 0 : c == 3 ? 2 : 4, out.WeightAt(i), true);
        }
        out = mapped;
    }
    // 5.
    if (!SkipsTurnTime(u)) {
        // The first 2 of the time are free. The excess reaches class 1 at 8, or at 14 when the
        // candidate targets u, so an opponent already aiming at the unit is worth a longer turn.
        const float s = EstimateTimeToBear(u, t) - 2.0f;
        if (s > 0.0f) {
            const float c = t.target == &u ? 14.0f : 8.0f;
            List b;
            Low(b, 0, s, 0.0f, c);
            Mid(b, 1, s, 0.0f, c, c, 25.0f);
            High(b, 2, s, c, 25.0f);
            Combine<RuleTurn>(b, out, out);
        }
    }
    // 6.
    if (!IsVehicle(u) || SecondaryWeaponFlag(u) || !u.HasFiringWeapon(true, false))
        return;
    auto& vehicle = static_cast<VehicleUnit&>(u);
    const VehicleTypeRecord& type = vehicle.Type();
    if (type.leftTraverse < 0)
        return;
    if (t.HasAnyWeaponMount(0) && t.IsWithinWeaponRange(UnitDistance3D(u, t), 0, 1.4f))
        return;
    List g;
    if (vehicle.HasTurret()) {
        const float ang = u.RelativeBearingFromHere(u.facing, t.x, t.y, true);
        // On the move the allowance is narrower: class 0 is gone at 30 degrees instead of 80.
        if (u.speed > 0.0f) {
            Low(g, 0, ang, 0, 30);
            High(g, 2, ang, 30, 100);
        } else {
            Low(g, 0, ang, 0, 80);
            Mid(g, 1, ang, 50, 80, 80, 180);
            High(g, 2, ang, 80, 180);
        }
    } else {
        // The signed bearing picks the traverse limit of the side the target is on, and is then
        // made positive to compare with it.
        float sang = u.RelativeBearingFromHere(u.facing, t.x, t.y, false);
        float limit = type.rightTraverse;
        if (sang < 0.0f) {
            limit = type.leftTraverse;
            sang = -sang;
        }
        // A traverse of zero would leave the ramp without width.
        limit = std::max(std::fabs(limit), 0.001f);
        Low(g, 0, sang, 0, limit);
        // Starting 0.1 before the limit makes the two ramps overlap, so a target exactly at the
        // limit still gets a class and the list is not empty.
        High(g, 2, sang, limit - 0.1f, 180);
    }
    Combine<RuleFace>(g, out, out);
}

// Turns class i of 0 to 8 into i / 8. Ability 3 with pressure 3 gives class 5, or 0.625; at
// distance 0 it shifts to class 7, or 0.875, and from 75 m it stays at 0.625.
float CombineToScore(Unit& u, const WeightedChoiceList& pressure, const WeightedChoiceList& ability, Unit& t)
{
    static constexpr float kValues[9] = {0.0f, 0.125f, 0.25f, 0.375f, 0.5f, 0.625f, 0.75f, 0.875f, 1.0f};
    List m;
    Combine<RuleM>(ability, pressure, m);
    const bool armed = u.HasWeapon(0);
    // An armed unit whose mean is already 0 gets no distance shift, as nearness alone would lift
    // class 0 to 1. An unarmed unit may still gain that.
    if (!SecondaryWeaponFlag(u) && !(armed && m.WeightedMeanOf(kValues) <= 0.0f)) {
        const float d = UnitDistance3D(u, t);
        float a = 30.0f;
        float b = 75.0f;
        if (!armed && t.IsArmored(1, 0)) {
            a = 25.0f;
            b = 40.0f;
        }
        List dd;
        Low(dd, 0, d, 0.0f, a);
        Mid(dd, 1, d, a * 0.5f, a, a, b);
        High(dd, 2, d, a, b);
        Combine<RuleD>(m, dd, m);
    }
    // An empty list has no mean to take, so it scores 0.
    if (m.TotalWeight() <= 0.0f)
        return 0.0f;
    const float s = m.WeightedMeanOf(kValues);
    // Clamp would let a NaN through unchanged, so that is turned into 0 first.
    return std::clamp(std::isnan(s) ? 0.0f : s, 0.0f, 1.0f);
}

// Returns 0 early for a candidate outside the arc unless chance or its own aim at u lets it in,
// which also spares the costly lists.
float EvaluateScore(Unit& u, Unit& t, int32_t k)
{
    // 1.
    bool rejected = false;
    bool inArc = u.IsInsideCoverArc(t.x, t.y, &t, &rejected);
    if (!inArc && gScoring.evaluationPass)
        return 0.0f;
    // 2.
    if (!inArc && !u.coverArcInForce && !rejected) {
        // A small chance to notice a candidate outside the arc, when no arc is in force and it was
        // not rejected. It grows with stress and falls with level: level 0 and stress 50 give 2 *
        // 36 = 72 in 100000.
        const int32_t level = u.GetLevelFor(2);
        const int32_t n = 6 - level;
        const float w = (u.stress * 0.02f + 1.0f) * static_cast<float>(n * n);
        if (static_cast<float>(RandomInt(100000)) < w)
            inArc = true;
    }
    // 3.
    if (!inArc && (k == 5 || t.target != &u))
        return 0.0f;
    // 4.
    const bool assault = gScoring.assaultRule != 0 && HasPriorityOrder(u);
    const bool isKind5 = k == 5;
    // 5.
    List value;
    FillValueClasses(t, value, false, true);
    List threat;
    FillThreatClasses(t, threat, u, inArc, isKind5, assault);
    List priority;
    if (assault)
        Combine<RuleA>(value, threat, priority);
    else if (isKind5)
        Combine<Rule5>(value, threat, priority);
    else if (inArc)
        Combine<RuleIn>(value, threat, priority);
    else
        Combine<RuleOut>(value, threat, priority);
    List supply;
    // Supply is needed twice, here to adjust the priority and later inside the ability list, so it
    // has to be filled before both.
    FillSupplyClasses(u, k, t, supply);
    if (isKind5)
        Combine<RuleSupply5>(supply, priority, priority);
    else
        Combine<RuleSupply>(supply, priority, priority);
    List pressure;
    FillPressureClasses(u, t, value, priority, pressure);
    List ability;
    FillAbilityClasses(u, t, k, supply, ability);
    return CombineToScore(u, pressure, ability, t);
}
