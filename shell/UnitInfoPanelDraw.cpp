// What the unit information panel paints: the battle summary, or everything the viewing player may
// know of the selected unit. Every call repaints the whole panel.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/ControlPanelLayout.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "shell/Game.h"
#include "shell/UnitInfoPanel.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/StreamFormat.h"
#include "units/VehicleRoof.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponTexts.h"

namespace {

// The nations whose large and small flags the panel shows: the German, US and British armies.
bool NationHasPanelFlags(int32_t nation)
{
    return nation == 0 || nation == 5 || nation == 6;
}

// Numbers of text resources, handed to LoadResource and AppendResource. kTimesOfDay is a base
// rather than one text: DrawSummary adds a light condition of 0 to 3, which gives 621 to 624.
enum : int32_t {
    kDash = 48000,
    kDoubleDash = 48001,
    kPercent = 48002,
    kPlus = 48003,
    kSetup = 48004,
    kTime = 48005,
    kFiring = 48006,
    kPlan = 48007,
    kEmpty = 48008,
    kJam = 48009,
    kLow = 48010,
    kHeLabel = 48011,
    kApLabel = 48012,
    kHcLabel = 48013,
    kTracerLabel = 48014,
    kCanisterLabel = 48015,
    kSmokeLabel = 48016,
    kFlameLabel = 48017,
    kFastOrder = 48018,
    kMoveOrder = 48019,
    kZero = 48020,
    kTimesOfDay = 621,
};
// A mark value rather than a time: DrawAmmunition compares aimTime with it for exact equality, so
// whatever sets a jam must store precisely 99.
constexpr float kJammed = 99.0f;
// Infantry believed to carry this weapon skips the labelled round list in DrawAmmunition and falls
// through to the plain count with its gauge.
constexpr int32_t kThrownOnlyWeapon = 188;
constexpr int32_t kFont = 2;
constexpr int32_t kSmallFont = 1;

struct Rgb {
    uint8_t r, g, b;
};
constexpr Rgb kWhite{255, 255, 255};

// A running operation outranks the battle: while gOperation is set, a battle that has ended does
// not count as over here. DrawSummary asks the battle itself instead, so the two can disagree
// between the battles of an operation.
bool ScenarioOver()
{
    if (gOperation)
        return gOperation->IsOver();
    return gBattle && gBattle->IsOver();
}

// Whether the viewing player may know everything of the unit.
bool FullInformation(Unit& u)
{
    if (u.IsCaptured() || gScenarioEditorActive)
        return true;
    // Option 0 opens up every unit and option 1 those still active. With any other value an enemy
    // unit stays partly unknown until the scenario is over.
    const int32_t fog = gBattleShell->BattleOption();
    if (fog == 0 || (fog == 1 && u.IsActive()) || ScenarioOver())
        return true;
    // The local side is a side number.
    return SideNumberOf(u.side) == SideNumber(gBattleShell->LocalSide());
}

// The unit's own pictures (portraits, then silhouettes by the level seen) come with the unit
// types' own pictures; until then no unit has one.
const PictureResource* OwnPicture(Unit&, int32_t)
{
    return nullptr;
}

// The type record as the viewer believes it.
const VehicleTypeRecord& BelievedType(VehicleUnit& v)
{
    return v.GetTypeRecord(2);
}
const InfantryTypeRecord& BelievedType(InfantryUnit& i)
{
    return i.GetApparentTypeRecord(2);
}

bool IsMoving(const Unit& u)
{
    // A height strictly between 0 and 1 counts as movement because the unit is between the ground
    // and the upper floor, which is exactly 1.0. Turning on the spot counts too.
    return u.speed != 0.0f || (u.heightAboveGround > 0.0f && u.heightAboveGround < 1.0f) ||
           u.turnSpeed != 0.0f;
}

// Which of a vehicle's three round counts a small arm's ammunition comes from.
int32_t RoundClassOf(int32_t smallArm)
{
    // The result is an index into the vehicle's specialRounds: arm class 3 draws on count 1, class
    // 4 on count 2, and all other classes share count 0.
    const uint32_t cls = gSmallArmTable.Row(smallArm).armClass;
    return cls == 3 ? 1 : cls == 4 ? 2 : 0;
}

// The weapon counts stand right-aligned at the weapon pictures' right edge; where the camera plate
// has moved over that edge (a narrow screen), just left of the plate instead.
int32_t CountRight()
{
    // A plate starting at 600 leaves the edge at 535, since 598 is larger; a plate starting at 500
    // pulls it in to 498, so the gap of 2 stays clear.
    constexpr int32_t kPictureRight = 535, kGap = 2;
    const int32_t width = gApplication ? gApplication->ScreenWidth() : 0;
    return std::min(kPictureRight, CameraPlateX(width) - kGap);
}

} // namespace

// The base pane is painted first and one of the two views over it. With neither a summary to show
// nor a selected unit, the bare pane is the result.
void UnitInfoPanel::Draw()
{
    Pane::Draw();
    if (ShowsBattleSummary())
        DrawSummary();
    else if (gBattle && gBattle->selectedUnit)
        DrawUnit(*gBattle->selectedUnit);
}

void UnitInfoPanel::DrawSummary()
{
    // Painted before the battle is looked up, so the summary has its background even when no
    // battle is loaded.
    Show(1001, 0, 0);
    Battle* battle = gBattle;
    if (!battle)
        return;
    const BattleShell& shell = *gBattleShell;
    // Any local side other than 1 puts the Axis in the first column, including the 2 of a watcher
    // who plays neither side.
    const SideNumber local = shell.LocalSide() == 1 ? kAlliedSide : kAxisSide;
    const bool over = battle->IsOver();
    PString63 text;
    constexpr int32_t kFlagX[2] = {3, 88}, kStateX[2] = {47, 69}, kTextX[2] = {45, 106};
    // The first pass fills the left column with the local side, the second the right column with
    // its opponent; the coordinate arrays are indexed by pass, the battle's figures by side.
    for (int pass = 0; pass < 2; ++pass) {
        const SideNumber side = pass == 0 ? local : local.Other();
        const int32_t nation = battle->SideNationCode(side == kAxisSide);
        if (nation >= 0 && nation < 9)
            PanelPicture(420 + nation, NationHasPanelFlags(nation) ? Picture(420 + nation) : nullptr,
                         kFlagX[pass], 4, false, false);
        // The state pictures come in groups of four, and base picks the group. The attack test
        // stands first, so a side that does not attack gets group 12 whatever setupCode says,
        // unless sideCode is 2; group 4 is what remains when no test matches.
        int32_t base = 4;
        // The side to move is a side number, 2 for both.
        if (!battle->Attacks(side) && battle->sideCode != 2)
            base = 12;
        else if (battle->setupCode == 0)
            base = 0;
        else if (battle->setupCode == 2)
            base = 8;
        // Within a group, 2 is added for the opponent's column and 1 for the Allies. With base 4,
        // local Allies get 4 + 0 + 1 = 5, picture 2397, and their Axis opponent 4 + 2 + 0 = 6,
        // picture 2398.
        const int32_t k = base + (pass == 1 ? 2 : 0) + (side == kAlliedSide ? 1 : 0);
        Show(2392 + k, kStateX[pass], 5);

        // The scenario editor shows no strengths: its sides are still being built.
        if (!gScenarioEditorActive) {
            text.Clear();
            // The opponent's strength is held back while the battle runs if the option is above 1;
            // once the battle is over both columns show numbers.
            if (side != local && !over && shell.BattleOption() > 1) {
                text.LoadResource(kDash);
            } else {
                // Strength is kept as a fraction, and the cast drops the rest: 0.375 becomes 37.5
                // and is shown as 37.
                text.AssignNumber(static_cast<int32_t>(battle->sideStrength[side] * 100.0f));
                text.AppendResource(kPercent);
            }
            PanelText(text, kTextX[pass], 51, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
        }
        text.Clear();
        if (gOperation) {
            text.LoadResource(kDash);
        } else {
            text.AssignNumber(static_cast<int32_t>(shares_[side]));
            text.AppendResource(kPercent);
        }
        PanelText(text, kTextX[pass], 77, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
    }

    Show(1002, 135, 64);
    // The text still holds the last column's share or dash here. Without the clearing, a missing
    // gGame would leave that figure standing where the name belongs.
    text.Clear();
    if (gGame)
        text.Assign(gGame->GameName());
    text.Keep(21, true);
    PanelText(text, 224, 78, 0, kFont, kWhite.r, kWhite.g, kWhite.b, 0);

    Show(1003, 241, 0);
    // During setup and in the editor no current turn is painted, but the last turn below still is.
    if (!battle->inSetup && !gScenarioEditorActive) {
        text.Clear();
        if (over)
            text.LoadResource(kDoubleDash);
        else
            text.AssignNumber(battle->currentTurn);
        PanelText(text, 307, 16, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
    }
    text.AssignNumber(battle->lastTurn);
    if (battle->variableLength)
        text.AppendResource(kPlus);
    PanelText(text, 350, 16, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);

    // The last two digits of the date are the month, so 194406 gives 6. A month outside 1 to 12
    // means no usable date, and the text stays empty instead of being formatted.
    const int32_t month = battle->date % 100;
    text.Clear();
    if (month >= 1 && month <= 12)
        ScenarioDateText(text, battle->date, true);
    PanelText(text, 299, 40, 0, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
    text.Clear();
    if (battle->lightCondition >= 0 && battle->lightCondition < 4)
        text.LoadResource(kTimesOfDay + battle->lightCondition);
    PanelText(text, 299, 55, 0, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
}

// Two values steer everything below: v, how well the unit is seen, and f, whether the viewer may
// know all of it. The steps share one text buffer, so a step must clear or assign it before
// appending. Some units out of play return early, which leaves out the pictures, terrain and
// weapons.
void UnitInfoPanel::DrawUnit(Unit& u)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(&u);
    auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
    const bool fortification = u.kind == Unit::kFortification;
    const int32_t v = u.GetVisibleStatus(true);
    const bool f = FullInformation(u);
    const bool over = ScenarioOver();
    // A captured unit counts as fully known, yet its leader and formation stay hidden until the
    // scenario is over. Fortifications never get these lines.
    const bool n = !fortification && ((f && !u.IsCaptured()) || over);
    const Rgb colour = u.side.IsAxis() ? Rgb{154, 180, 220} : Rgb{255, 103, 74};
    PString255 text;

    // 1, 2: background and name lines.
    Show(1000, 0, 0);
    if (n) {
        u.AppendLeaderName(text, true);
        PanelText(text, 64, 14, -1, kFont, colour.r, colour.g, colour.b, 0);
        text.Clear();
        // The kind of formation element the unit is ("sqd", "veh", "HQ"); the leader's name beside
        // it already tells one squad from another.
        u.AppendFormationLevelShortName(text);
        PanelText(text, 250, 14, 0, kFont, colour.r, colour.g, colour.b, 0);
    }
    text.Clear();
    // The name's flag is the long-form flag of the kinds' name operation (the type's long name,
    // a vehicle's full name), not a name-hidden flag: what the viewer may know is decided inside
    // by the unit's visible status. The panel's field is narrow, so it asks the short form.
    u.AppendDisplayName(text, false);
    PanelText(text, 445, 14, 1, kFont, colour.r, colour.g, colour.b, 0);

    // 3: experience.
    if (v == 5 && !fortification && u.quality >= 0 && u.quality < 6)
        Show(1030 + u.quality, 97, 47, true);

    // 4: the status mark; out of play, some units stop here.
    if (!u.active) {
        // A unit out of play that is barely seen, or that is not fully known and still shows a
        // stored position, gets no status mark at all, so nothing about its fate is given away.
        if (v <= 1 || (!f && u.ShowsStoredPosition()))
            return;
        if (u.IsWaitingOffMap()) {
            Show(1047, 204, 26, true);
            return;
        }
        if (u.IsArmed()) {
            Show(1049, 204, 26, true);
            return;
        }
        // Unlike the two cases above, this one does not return: portrait, picture area and terrain
        // are still painted. DrawMorale and DrawWeapons then leave by themselves because the unit
        // is not active.
        Show(1091, 204, 26, true);
    } else if (f && vehicle && vehicle->bailOutDelay >= 0) {
        // The test for men stands inside the branch on purpose of order: a bailing-out vehicle
        // with nobody left gets no mark, and the later cases, such as the destroyed gun, are not
        // tried for it.
        if (u.GetRemainingMen() > 0)
            Show(1055, 204, 26, true);
    } else if (f && vehicle && vehicle->gunDestroyed &&
               (u.HasWeapon(0) || BelievedType(*vehicle).weaponCount > 0)) {
        Show(1048, 204, 26, true);
    } else if (f && u.nextShotDelay > 0.0f && u.HasWeapon(0) && !u.IsArtillerySpotter()) {
        // A spotter is left out because its waiting time goes into the ammunition text, where
        // DrawAmmunition adds the delay to the aim time.
        Show(1089, 204, 26, true);
    } else if (f && infantry) {
        const int32_t status = infantry->FatigueLevel();
        if (status >= 0 && status < 5)
            Show(1040 + status, 204, 26, true);
    }

    // 5: portrait.
    if (!fortification && v >= 3) {
        // Infantry uses picture 0 at levels 4 and 5, while a vehicle needs level 5 for it; level 3
        // gives picture 1 to both.
        const bool first = v == 5 || (v == 4 && infantry);
        if (const PictureResource* own = OwnPicture(u, first ? 0 : 1))
            PanelPicture(0, own, 0, 0, false, false);
    }

    // 6: men and losses.
    if (v == 5 && (infantry || (f && !fortification)) && (f || u.IsActive())) {
        const int32_t nation = u.GetNationCode();
        if (nation >= 0 && nation < 9)
            PanelPicture(1020 + nation, NationHasPanelFlags(nation) ? Picture(1020 + nation) : nullptr, 58,
                         25, false, false);
        if (u.active) {
            text.AssignNumber(u.GetRemainingMen());
            PanelText(text, 94, 35, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
        }
        // A viewer without full knowledge sees only the losses beyond the recorded ones. The clamp
        // keeps a larger recorded figure from giving a negative number.
        int32_t c = u.casualties - (f ? 0 : u.recordedCasualties);
        c = std::max(c, 0);
        // For a split unit of 9 starting men, 9 / 2 = 4 is taken off for the larger half and 5 for
        // the smaller, so 6 casualties show as 2 or 1. The result may fall below zero after the
        // clamp above, which is why the next test asks for more than 0.
        if (infantry && infantry->splitPartner)
            c -= u.GetStartingMen() / 2 + (infantry->isLargerHalf ? 0 : 1);
        if (c > 0) {
            Show(1006, 103, 25);
            text.AssignNumber(c);
            PanelText(text, 130, 35, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
        }
    }

    // 7, 8: the picture area and the gun under it.
    int32_t weapon = -1;
    // The picture area reports through weapon which gun to describe. It stays -1 when there is
    // none to name, for instance when infantry marks were drawn instead.
    DrawPictureArea(u, v, f, weapon);
    // Contains must come before Row is read. The calibre is cut to a whole number before the
    // comparison, so 7.5 passes and 6.9 does not.
    if (weapon >= 0 && weapon != kNoWeapon && gWeaponTable.Contains(weapon) &&
        static_cast<int32_t>(gWeaponTable.Row(weapon).calibre) >= 7) {
        text.Clear();
        GunDescriptionText(text, weapon, true);
        PanelText(text, 408, 78, 0, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
    }

    // 9 to 11: ammunition, headquarters and the centre status, for units fully known.
    if (f && u.active) {
        DrawAmmunition(u);
        DrawHeadquarters(u);
        DrawCentreStatus(u);
    } else {
        if (v == 1)
            Show(1087, 204, 47, true);
        // Captured units are always fully known, so this is reached only for one no longer active;
        // for an active one DrawAmmunition paints the same mark.
        if (u.IsCaptured())
            Show(1085, 204, 68, true);
    }

    DrawTerrainBlock(u, v, f);
    DrawMorale(u);
    DrawWeapons(u, v, f);
}

void UnitInfoPanel::DrawPictureArea(Unit& u, int32_t v, bool f, int32_t& weapon)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(&u);
    auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
    if (vehicle && v >= 3) {
        // The black ground has to go down before the picture and the armour bars, which are
        // painted on top of it within the same rectangle.
        PanelFill(364, 22, 454, 84, 0, 0, 0);
        if (const PictureResource* own = OwnPicture(u, v - 2))
            PanelPicture(0, own, 408, 40, true, true);
        else
            Show(25300, 408, 40, true, true);
        const VehicleTypeRecord& type = BelievedType(*vehicle);
        DrawArmourBars(type);
        // The gun is taken from the type the viewer believes in, so the description under the
        // picture cannot betray a wrongly identified vehicle.
        weapon = static_cast<int32_t>(type.mainWeapon);
        return;
    }
    if (!infantry)
        return;
    if (v >= 4) {
        if (const PictureResource* own = OwnPicture(u, 0)) {
            PanelPicture(0, own, 364, 22, false, false);
            // Starts as kNoWeapon, a value DrawUnit rejects, so no gun is described if GetWeapon
            // leaves it untouched.
            int32_t shown = kNoWeapon;
            u.GetWeapon(&shown, nullptr, 2);
            weapon = shown;
            return;
        }
    }
    // Reached whenever infantry has no picture of its own, at any level seen. The marks count what
    // the unit carries, hence the demand for full knowledge.
    if (f && u.active)
        DrawInfantryMarks(*infantry);
}

// Returns 0 for weapons that get no picture, and DrawInfantryMarks skips the drawing on 0. Numbers
// not listed share picture 1067.
int32_t UnitInfoPanel::AntitankWeaponPicture(uint32_t weapon)
{
    switch (weapon) {
    case 102:
    case 103:
    case 104:
    case 105:
    case 201:
        return 0;
    case 198:
        return 1069;
    case 199:
        return 1066;
    case 200:
        return 1068;
    default:
        return 1067;
    }
}

void UnitInfoPanel::DrawInfantryMarks(InfantryUnit& u)
{
    // The three counts are read as signed bytes: a stored 255 becomes -1, and the loops below then
    // draw nothing.
    const int32_t strength = static_cast<int8_t>(u.explosiveCount);
    const int32_t firstSupport = static_cast<int8_t>(u.antitankCount);
    const int32_t secondSupport = static_cast<int8_t>(u.assaultLevel);
    // One picture stands for each five begun, six at most: 1 to 5 give one, 6 gives (6 + 4) / 5 =
    // 2, and 40 would give 8 but is held at 6.
    const int32_t grenades = std::min(6, (strength + 4) / 5);
    // Runs from the highest place down, so where neighbouring pictures overlap the one further
    // left lies on top.
    for (int32_t i = grenades - 1; i >= 0; --i)
        Show(u.side.IsAxis() ? 1098 : 1093, 363 + 15 * i, 33, false, true);
    const int32_t support = AntitankWeaponPicture(u.antitankWeapon);
    for (int32_t i = firstSupport - 1; i >= 0; --i)
        if (support)
            Show(support, 362 + 22 * i, 53);
    const int32_t charge = BelievedType(u).markerFlag ? 1083 : 1092;
    for (int32_t i = secondSupport - 1; i >= 0; --i)
        Show(charge, 362 + 29 * i, 73);
}

// Lays the nine plates, numbered face * 3 + part, around the picture: face 1 as horizontal bars,
// face 0 upright at the right edge and face 2 upright at the left. Part 0 is used only with a
// turret; without one, part 1 takes the outermost place and the bars are stretched to fill the
// space.
void UnitInfoPanel::DrawArmourBars(const VehicleTypeRecord& type)
{
    const bool turret = type.hasTurret != 0;
    const int32_t g1 = type.FrontGap(0), g2 = type.FrontGap(1);
    const int32_t reference = type.armourReference;
    auto shade = [&](int face, int part) {
        const int i = face * 3 + part;
        const int16_t code = type.PlateCode(i);
        const bool special = code < -1 && type.signTable != 0;
        return static_cast<int32_t>(ExponentialBlend(type.Armour(i), 0.0f, special));
    };
    auto armourB = [&](int face, int part) { return static_cast<int32_t>(type.Slope(face * 3 + part)); };

    const int topPart = turret ? 0 : 1;
    const int32_t top = shade(1, topPart), topB = armourB(1, topPart);
    // Each form of the top bar spans 19 to 69. Both gaps positive give one bar of 50; both zero
    // give 19 to 34 and 54 to 69, an opening of 20; the remaining cases give 19 to 41 and 47 to
    // 69, an opening of 6. A shade of 0 takes the first form only because DrawArmourBar then
    // paints nothing.
    if (top == 0 || (g1 > 0 && g2 > 0)) {
        DrawArmourBar(true, 1, 19, 1, 50, top, topB, reference);
    } else if (g1 == 0 && g2 == 0) {
        DrawArmourBar(true, 1, 19, 1, 15, top, topB, reference);
        DrawArmourBar(true, 1, 54, 1, 15, top, topB, reference);
    } else {
        DrawArmourBar(true, 1, 19, 1, 22, top, topB, reference);
        DrawArmourBar(true, 1, 47, 1, 22, top, topB, reference);
    }
    // Without a turret part 1 has already been painted as the top bar, so it gets a bar of its own
    // only here.
    if (turret)
        DrawArmourBar(true, 1, 9, 33, 70, shade(1, 1), armourB(1, 1), reference);
    DrawArmourBar(true, 0, 13, 37, 62, shade(1, 2), armourB(1, 2), reference);
    for (int face = 0; face <= 2; face += 2) {
        const int32_t x = face == 0 ? 84 : 1;
        const int first = turret ? 0 : 1;
        const int32_t weaponArgument = face == 0 && turret ? 0 : reference;
        // Both divisions run from 2 to 38: with a turret 2 to 13, 14 to 28 and 29 to 38, without
        // one 2 to 24 and 25 to 38. Changing one length means moving its neighbour.
        DrawArmourBar(false, 2, x, 2, turret ? 11 : 22, shade(face, first), armourB(face, first),
                      weaponArgument);
        if (turret)
            DrawArmourBar(false, 2, x, 14, 14, shade(face, 1), armourB(face, 1), reference);
        if (turret)
            DrawArmourBar(false, 2, x, 29, 9, shade(face, 2), armourB(face, 2), reference);
        else
            DrawArmourBar(false, 2, x, 25, 13, shade(face, 2), armourB(face, 2), reference);
    }
}

void UnitInfoPanel::DrawArmourBar(bool horizontal, int32_t thickness, int32_t x, int32_t y, int32_t length,
                                  int32_t shade, int32_t armourB, int32_t reference)
{
    if (shade == 0)
        return;
    // The colour band of the armour's thickness: thin plates red, through yellow and green, to
    // blue for the heaviest.
    uint8_t r = 0, g = 0, b = 0;
    ChanceToColour(static_cast<float>(shade), static_cast<float>(armourB), reference, r, g, b);
    // Bar positions count from the corner of the black ground in DrawPictureArea, so the two must
    // move together. A bar is 2 + thickness across: the right-hand one at 84 with thickness 2
    // covers 448 to 452, inside the edge at 454.
    constexpr int32_t kLeft = 364, kTop = 22;
    if (horizontal)
        PanelFill(kLeft + x, kTop + y, kLeft + x + length, kTop + y + 2 + thickness, r, g, b);
    else
        PanelFill(kLeft + x, kTop + y, kLeft + x + 2 + thickness, kTop + y + length, r, g, b);
}

void UnitInfoPanel::DrawAmmunition(Unit& u)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(&u);
    auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
    // Negative means no gauge. Only a spotter without a target and infantry on the plain count,
    // each with a basic load above 0, set a fraction.
    float fraction = -1.0f;
    PString255 text;
    bool listMark = false, jam = false;

    if (u.IsCaptured()) {
        Show(1085, 204, 68, true);
        return;
    }
    if (u.WasFreed()) {
        Show(1086, 204, 68, true);
        return;
    }
    int32_t load = 0;
    if (u.IsArtillerySpotter()) {
        text.AssignNumber(u.ammunition[0]);
        if (u.areaTarget) {
            listMark = true;
            // Only the part of the delay beyond 6 is added: an aim time of 20 and a delay of 10
            // give 24, while a delay of 5 adds nothing. Below 1 the firing text replaces the time.
            const float w = u.aimTime + std::max(0.0f, u.nextShotDelay - 6.0f);
            if (w >= 1.0f) {
                // Pads the round count to five characters before the time label. The capacity test
                // ends the loop if the buffer is too small to reach that length.
                while (text.Length() < 5 && text.Length() < text.Capacity())
                    text.AppendChar(' ');
                text.AppendResource(kTime);
                DurationText(text, static_cast<int32_t>(w));
            } else {
                text.AppendResource(kFiring);
            }
            if (!u.spotterCallActive)
                text.AppendResource(kPlan);
        } else {
            u.GetBasicLoad(&load);
            if (load > 0)
                fraction = static_cast<float>(u.ammunition[0]) / static_cast<float>(load);
        }
    } else if (u.HasWeapon(0) && !(infantry && BelievedType(*infantry).weapon == kThrownOnlyWeapon)) {
        listMark = true;
        const bool noHe = u.GetWeaponKind() == 6 || u.GetWeaponKind() == 9;
        struct Label {
            int32_t count;
            int32_t label;
        };
        // The order here is the order on the panel, and it differs from the array: count 3 comes
        // before count 2. Counts of 20, 15 and 4 in places 0, 1 and 3 print as three numbers, each
        // followed by its label; a label of 0 leaves the number bare.
        const Label labels[7] = {{u.ammunition[0], noHe ? 0 : kHeLabel},
                                 {u.ammunition[1], kApLabel},
                                 {u.ammunition[3], kHcLabel},
                                 {u.ammunition[2], kTracerLabel},
                                 {u.ammunition[4], kCanisterLabel},
                                 {u.ammunition[5], kSmokeLabel},
                                 {vehicle ? vehicle->specialRounds[2] : 0, kFlameLabel}};
        for (const Label& l : labels) {
            if (l.count == 0)
                continue;
            text.AppendNumber(l.count);
            if (l.label)
                text.AppendResource(l.label);
        }
        if (text.Length() == 0)
            text.LoadResource(kEmpty);
    } else if (infantry) {
        int32_t count = 0;
        if (u.aimTime == kJammed) {
            text.LoadResource(kJam);
            jam = true;
        } else if (u.ammunition[0] != 0) {
            count = u.ammunition[0];
            text.AssignNumber(count);
        } else if (infantry->IsOutOfAmmunition()) {
            text.LoadResource(kLow);
            // Nothing is left to count, but a 1 keeps a sliver on the gauge: with a basic load of
            // 30, 34 / 30 cuts to one filled step. The text itself shows no number.
            count = 1;
        } else {
            text.LoadResource(kZero);
        }
        if (!jam) {
            u.GetBasicLoad(&load);
            if (load > 0)
                fraction = static_cast<float>(count) / static_cast<float>(load);
        }
    } else if (vehicle) {
        // A vehicle without a main weapon shows count 2 if it has any, otherwise counts 0 and 1
        // together. With none at all the text stays empty and only the symbol is drawn.
        int32_t special = vehicle->specialRounds[2];
        if (special == 0)
            special = vehicle->specialRounds[0] + vehicle->specialRounds[1];
        if (special != 0)
            text.AssignNumber(special);
    }

    if (listMark)
        Show(1082, 104, 64);
    Show(1019, listMark ? 59 : 150, 68);
    if (text.Length() > 0) {
        if (listMark)
            PanelText(text, 107, 77, -1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
        else if (jam)
            PanelText(text, 242, 77, 0, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
        else
            PanelText(text, 216, 77, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
    }
    if (fraction >= 0.0f) {
        // A unit may hold more than its basic load; the gauge then stands at full.
        fraction = std::min(fraction, 1.0f);
        Show(25090, 222, 65);
        Show(25091, 260, 65);
        const int32_t k = static_cast<int32_t>(34.0f * fraction);
        for (int32_t i = 0; i < 34; ++i) {
            // The gauge is 34 strips one pixel apart, with special shapes for the two at each end.
            // Adding 3 picks the empty version of the same shape, so a fraction of 0.5 gives 17
            // filled strips and then 17 empty ones.
            int32_t number = i == 0 || i == 33 ? 25092 : i == 1 || i == 32 ? 25093 : 25094;
            if (i >= k)
                number += 3;
            Show(number, 226 + i, 65);
        }
    }
    // The fitness mark sits where the round list would start, so it is left out when the list is
    // shown.
    if (!listMark && infantry) {
        const uint32_t state = infantry->fitness;
        if (state < 3)
            Show(1094 + static_cast<int32_t>(state), 97, 68, true);
    }
}

void UnitInfoPanel::DrawHeadquarters(Unit& u)
{
    if (u.IsHeadquarters(nullptr)) {
        struct Level {
            int32_t shift, icon, x, y;
        };
        constexpr Level kLevels[4] = {
            {4, 1010, 11, 59}, {2, 1011, 35, 59}, {0, 1009, 11, 72}, {6, 1012, 35, 72}};
        for (const Level& l : kLevels) {
            // Four ratings of two bits each are packed into leadership. The value 144 holds 1 at
            // shift 4 and 2 at shift 6, so icon 1010 is drawn plain and icon 1012 over the backing
            // picture; the two zero ratings draw nothing.
            const int32_t level = (u.leadership >> l.shift) & 3;
            if (level == 0)
                continue;
            if (level == 2)
                Show(1008, l.x - 1, l.y - 1);
            Show(l.icon, l.x, l.y);
        }
    } else if (u.kind == Unit::kInfantry || u.kind == Unit::kVehicle) {
        Show(u.IsInCommand() ? 1005 : 1004, 0, 58);
    }
}

// Shows one state at most, the first that applies: setup time, a crew that is out or blocked, the
// command delay, then concealment.
void UnitInfoPanel::DrawCentreStatus(Unit& u)
{
    auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
    PString63 text;
    // Infantry with an order in hand is not hidden whatever its hide byte says; idle infantry
    // without the byte is still unseen by the enemy (1052).
    const bool hidden = u.IsIdleOrder(false);
    // A negative shot delay is setup time still to run, so its sign is turned for display.
    if (u.nextShotDelay < 0.0f && u.IsEffective() && !hidden) {
        text.LoadResource(kSetup);
        DurationText(text, static_cast<int32_t>(-u.nextShotDelay));
        PanelText(text, 205, 56, 0, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
        return;
    }
    if (vehicle && vehicle->bailOutDelay < 0) {
        const bool battleScreen = gBattleShell->ScreenMode() == kScreenModeBattle;
        if ((battleScreen && u.crewOut) ||
            (!battleScreen && (vehicle->fireBlockTime != 0.0f || vehicle->moveBlockTime != 0.0f))) {
            Show(1090, 204, 47, true);
            return;
        }
    }
    // Each pause counts 10 and the half rounds to the nearest whole: one pause and a delay of 12.7
    // give 23.2, shown as 23. On the battle screen the value is 0, so no delay appears there.
    const float t = gBattleShell->ScreenMode() == kScreenModeBattle
                        ? 0.0f
                        : static_cast<float>(u.pauseCount) * 10.0f + u.commandDelay + 0.5f;
    if (t >= 1.0f) {
        Show(1051, 153, 47);
        text.AssignNumber(static_cast<int32_t>(t));
        PanelText(text, 217, 56, 0, kFont, kWhite.r, kWhite.g, kWhite.b, 0);
        return;
    }
    if (hidden)
        Show(u.hide ? 1050 : 1052, 204, 47, true);
}

void UnitInfoPanel::DrawTerrainBlock(Unit& u, int32_t v, bool f)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(&u);
    auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
    PString255 text;
    bool riding = false;
    // Carried infantry shows the riding mark in place of terrain, and the return further down also
    // keeps the movement order from being written over it.
    if (infantry && infantry->carrier && v >= 3 && (f || u.IsActive())) {
        Show(1081, 313, 42, true, true);
        riding = true;
    } else if (v > 1) {
        int32_t icon = -1;
        // Pillboxes are vehicle units too; the flag keeps them from being marked as immobilised,
        // and a later test keeps the open-top mark off them.
        const bool pillbox = vehicle && BelievedType(*vehicle).vehicleClass == VehicleUnit::kPillboxClass;
        if (infantry && infantry->parentVehicle && infantry->parentVehicle->side == u.side && f) {
            Show(1080, 313, 25, true);
            u.TerrainDescriptionText(text, &icon);
        } else if (u.immobilised && u.active && v >= 4 && (infantry || (vehicle && !pillbox))) {
            Show(1062, 313, 42, true, true);
            u.TerrainDescriptionText(text, &icon);
        } else if (vehicle && vehicle->bogged && u.active && v >= 4) {
            Show(1063, 313, 42, true, true);
            u.TerrainDescriptionText(text, &icon);
        } else {
            float px = u.x, py = u.y, height = 0.0f;
            // The text and icon describe where the unit appears to be, which keeps a wrongly
            // placed sighting from revealing the real ground. The true coordinates are only the
            // starting values.
            u.GetApparentPosition(&px, &py, &height);
            // The point's description takes no upper-floor flag (it always reads the ground
            // floor), so a seen unit on an upper floor (height above ground 1.0) gets the text of
            // the point it stands over, as the plotting feedback gives for the same point.
            u.TerrainDescriptionAtPoint(text, px, py, &icon);
            if (icon >= 0 && icon < 27)
                Show(25100 + icon, 266, 22);
        }
        PanelText(text, 313, 56, 0, kSmallFont, kWhite.r, kWhite.g, kWhite.b, 2);
    }
    if (riding)
        return;
    if (vehicle && IsOpenTopped(BelievedType(*vehicle)) && (f || v >= 3) &&
        BelievedType(*vehicle).vehicleClass != VehicleUnit::kPillboxClass)
        Show(1088, 313, 22, true);
    if (f && IsMoving(u) && u.CanMoveNow()) {
        int32_t order = -1;
        // During the battle the order being carried out is named; on other screens it is the first
        // waypoint's. With no waypoint the order stays -1 and nothing is written.
        if (gBattleShell->ScreenMode() == kScreenModeBattle)
            order = infantry ? static_cast<int32_t>(infantry->orderType) : u.orderTypeField;
        else if (u.waypointCount > 0)
            order = u.waypoints[0].orderType;
        if (order >= 0 && gOrderTypeTable.Contains(order)) {
            // A name of -1 stands for the general movement text, which differs for vehicles; 0
            // means the order has no text, and the length test below then skips the drawing.
            const int32_t name = gOrderTypeTable.Row(order).nameString;
            text.Clear();
            if (name == -1)
                text.LoadResource(vehicle ? kFastOrder : kMoveOrder);
            else if (name > 0)
                text.LoadResource(name);
            if (text.Length() > 0)
                PanelText(text, 313, 44, 0, kSmallFont, kWhite.r, kWhite.g, kWhite.b, 2);
        }
    }
}

void UnitInfoPanel::DrawMorale(Unit& u)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(&u);
    auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
    if (!u.active || !FullInformation(u) || (vehicle && vehicle->bailOutDelay >= 0))
        return;
    // Vehicle states 2 to 4 move down by one, so state 3 shows picture 1072, and states 1 and 2
    // share 1071. Other states keep their number.
    int32_t m = u.GetMoraleState();
    if (vehicle && m >= 2 && m <= 4)
        --m;
    if (m >= 0 && m < 8)
        Show(1070 + m, 313, 68, true);
    if (infantry && infantry->fireState && !u.IsCaptured())
        Show(1078, 348, 67);
}

void UnitInfoPanel::DrawWeapons(Unit& u, int32_t v, bool f)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(&u);
    auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
    if (!u.active || u.IsCaptured() || u.WasFreed())
        return;
    if (infantry && v >= 5) {
        // The slot count comes from a type record but indexes the unit's own member arrays, so it
        // is held within their size.
        const int32_t slots =
            std::clamp<int32_t>(BelievedType(*infantry).slots, 0, InfantryUnit::kMemberSlots);
        for (int32_t i = slots - 1; i >= 0; --i)
            DrawWeaponSlot(i, static_cast<int32_t>(infantry->memberSmallArms[i]),
                           static_cast<int8_t>(infantry->memberCounts[i]), true);
    } else if (vehicle && v >= 3) {
        const VehicleTypeRecord& type = BelievedType(*vehicle);
        auto countOf = [&](uint32_t arm) {
            return f ? static_cast<int32_t>(vehicle->specialRounds[RoundClassOf(static_cast<int32_t>(arm))])
                     : 1;
        };
        DrawWeaponSlot(3, static_cast<int32_t>(type.mg1SmallArm), countOf(type.mg1SmallArm), f);
        DrawWeaponSlot(2, static_cast<int32_t>(type.mg2SmallArm), countOf(type.mg2SmallArm), f);
        if (v >= 4) {
            // All six kinds of round are added up, and a sum of 0 removes the main gun's picture,
            // even for a viewer who is not shown the number.
            int32_t sum = 0;
            for (int i = 0; i < 6; ++i)
                sum += u.ammunition[i];
            DrawWeaponSlot(1, u.side.IsAxis() ? 70 : 71, sum, f);
        }
        DrawWeaponSlot(0, static_cast<int32_t>(type.mg3SmallArm), countOf(type.mg3SmallArm), f);
    }
}

void UnitInfoPanel::DrawWeaponSlot(int32_t slot, int32_t code, int32_t count, bool showCount)
{
    // A count of 0 hides the weapon, but a negative one still shows the picture without a number.
    // The range test guards the picture table, whose last two places, 70 and 71, serve the main
    // gun.
    if (count == 0 || code == kNoSmallArm || code < 0 || code >= 72 || weaponPictures_[code] == 0)
        return;
    // Slots are 21 apart from the top: slot 3 has its picture at 63 and its number at 80.
    Show(weaponPictures_[code], 455, 21 * slot);
    if (count > 0 && showCount) {
        PString15 text;
        text.AssignNumber(count);
        PanelText(text, CountRight(), 21 * slot + 17, 1, kFont, kWhite.r, kWhite.g, kWhite.b, 1);
    }
}
