/*
 * Draws the information sheet of one unit as lines of text over a bordered picture, worked out
 * afresh from the unit and its type records at each Draw. After the header comes either the kill
 * record or the data page, as showKills says. The data page runs twice: first with measuring_ set,
 * when Line merely records the lowest y, then for real with squeeze_ applied. Its sections hand
 * one y down the page by reference, in unsqueezed coordinates, so each must advance it the same
 * way in both passes.
 */
#include "shell/UnitDataSheet.h"

#include <cstring>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "framework/PointerList.h"
#include "framework/PushButton.h"
#include "map/Battlefield.h"
#include "shell/BattlePopupMenu.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/KillTally.h"
#include "units/Unit.h"
#include "units/VehicleRoof.h"
#include "units/fire/FireFactors.h"
#include "units/weapons/SmallArmRules.h"
#include "units/weapons/WeaponRatings.h"
#include "units/weapons/WeaponRounds.h"
#include "units/weapons/WeaponTexts.h"

namespace {

constexpr int32_t kBorderTile = 16;
constexpr int32_t kBackgroundPicture = 11280;
constexpr int32_t kRightEdgePicture = 2612;
constexpr int32_t kCornerPicture = 2613;
constexpr int32_t kBottomEdgePicture = 2614;
constexpr int32_t kButtonX = 378, kButtonY = 16, kButtonWidth = 52, kButtonHeight = 36;
constexpr int32_t kFixedFont = 2;
// Pixel width of one character in kFixedFont, which DrawPenetrationRows uses to right-align its
// figures.
constexpr int32_t kFixedWidth = 7;
constexpr int32_t kValueX = 125;
constexpr char kDegreeSign = static_cast<char>(0xB0);
constexpr int32_t kFirstNationText = 500, kLastNation = 8;
constexpr int32_t kPillboxClass = 6;
// A kill entry with this code has no vehicle type, so DrawKillRecord does not look it up in the
// type table.
constexpr uint16_t kUnidentified = 0xFFFF;

// The sheet's own texts.
enum Text : int32_t {
    // The names count up by one from here, so a name put in the middle moves the ones after it up
    // to the next explicit value. kDestroyed, for example, comes to 47211.
    kKillsUnavailable = 47200,
    kNoKills,
    kCasualty,
    kCasualties,
    kCaptured,
    kGun,
    kGuns,
    kMortar,
    kMortars,
    kAircraft,
    kUnidentifiedVehicle,
    kDestroyed,
    kNoFurtherData,
    kShouldExit,
    kForPoints,
    kSpeedClass,
    kWearingSkis,
    kTransportClass,
    kNoEmbark,
    kFirepowerHeader,
    kTotalFirepower,
    kCommand,
    kLevel,
    kSniperRifle,
    kFlameProjectile,
    kMainWeapon,
    kMortarWord,
    kFlamethrower,
    kOffMapArtillery,
    kTubes,
    kRearFacing,
    kBlast,
    kMaximumRange,
    kMinimumOpen,
    kMinimumRange,
    kPenetrationTitle,
    kPenetrationHeader,
    kType,
    kMaximumSpeed,
    kMph,
    kMetresPerSecond,
    kWeight,
    kTons,
    kMetric,
    kEngine,
    kHorsepower,
    kDiesel,
    kHpPerTon,
    kGroundPressure,
    kPsi,
    kKgPerSqcm,
    kOffRoad,
    kAverage,
    kGood,
    kPoor,
    kSilhouette,
    kPassengerCapacity,
    kArmourProtected,
    kTurret,
    kCupola,
    kHasBinoculars,
    kOptics,
    // The names above end at 47261, and 47262 to 47267 are used as plain numbers in
    // AppendLeaderBonuses and DrawCarriedUnits. A name added before this one must not run into
    // them.
    kRoundKindNames = 47270,
    kRoundTypeNames = 47280,
    kMmSlope = 47400,
    kArmourHeading,
    kArmourFaces,
    kSuperstructureRow,
    kTurretRow,
    kUpperHullRow,
    kLowerHullRow,
    kCurved,
    kOpenTop,
    kTopRow,
    kDeck,
    kOpenTurret,
    kPartlyOpen,
    kHasSkirts,
    kArmourQuality,
    kOccasionalFlaws,
    kFrequentFlaws,
    kReinforcedTurret,
    kLightArmour,
    kRearDriver,
    kBurnsEasily,
    kShotTrap,
    kThinEngineCovers,
    kRadio,
    kMachineGuns,
    kBow,
    kCoaxial,
    kFlexible,
    kForward,
    kFifteenMm,
    kHeavyAndRifleMg,
    kHeavyMg,
    kTurretRear,
    kRemote,
    kThirtyAndFifty,
    kFlameRange,
    kSlowFire,
    kVerySlowFire,
    kOneMan,
    kTwoMan,
    kWithCupola,
    // Base of eight names, 47441 to 47448, picked by weapon code in AppendSpecialWeapons. The
    // names before it run up to 47440 and kRifleGrenade follows at 47449, so there is no free
    // number on either side.
    kAntitankWeaponNames = 47441,
    kRifleGrenade = 47449,
    kDemoCharge,
    kGrenadeBundle,
};

// What the features word of a vehicle type tells.
enum Feature : uint32_t {
    kDieselEngine = 0x1,
    kLightArmourFeature = 0x2,
    kReinforcedTurretFront = 0x4,
    kRearFacingDriver = 0x8,
    kBurnsEasilyFeature = 0x10,
    kShotTrapFeature = 0x20,
    kThinEngineCoversFeature = 0x40,
    kForwardThirdMount = 0x80,
    kSlowFireFeature = 0x100,
    // Tested only once kSlowFireFeature is found set; by itself this bit prints nothing.
    kVerySlowFireFeature = 0x200,
    kOneManTurret = 0x400,
    kTwoManTurret = 0x800,
};
// A bit of the type's flags word, not of its features word, and it tells of an absence:
// DrawFeatures lists a radio when it is clear.
constexpr uint32_t kNoRadioFlag = 0x10000;
// The traverseClass value that names the first armour row a superstructure and lets a cupola be
// listed without a turret.
constexpr int32_t kNoTurretType = 5;
constexpr int32_t kSmallArmClassFlame = 4;
// Compared with a small arm's ammoClass, whereas kSmallArmClassFlame is compared with its
// armClass. The two numbers belong to different fields.
constexpr int32_t kMachineGunClass = 3;
// Counted in characters of the fixed font, not in pixels.
constexpr int32_t kArmourColumn = 22, kSideColumn = 36, kRearColumn = 50;

// Strings numbered by a record field added to a base: only the values the table lists.
constexpr int32_t kClassNameBase = 5200, kClassNames = 27;
constexpr int32_t kCapacityBase = 1377, kCapacities = 3;
// Optics and smoke devices count from 1, with 0 printing nothing, so the first optics name is
// 2041. Class names and capacities count from 0 and start at the base itself.
constexpr int32_t kOpticsBase = 2040, kOpticsNames = 6;
constexpr int32_t kDeviceBase = 1439, kDevices = 3;
constexpr int32_t kLevelBase = 1091;
constexpr int32_t kTurretSpeedBase = 1481;

bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

// The number 37 in a width of 6 becomes four spaces and two digits, which keeps columns straight
// in the fixed font.
void AppendRightAligned(PString& text, int32_t value, int32_t width)
{
    PString15 number;
    number.AppendNumber(value);
    text.AppendSpaces(width - number.Length());
    text.Append(number);
}

// A fixed-size name field of a record, which need not end in a zero byte.
void AppendField(PString& text, const char* field, size_t size)
{
    char copy[64] = {};
    // At most 63 bytes are copied into a buffer already filled with zeros, so the copy ends in a
    // zero even when the field does not. A longer field is cut there.
    std::memcpy(copy, field, size < sizeof copy - 1 ? size : sizeof copy - 1);
    text.AppendCString(copy);
}

// The plate added over one face (0 front, 1 side, 2 rear) of a location (0 turret, 1 upper hull,
// 2 lower hull), in millimetres.
int32_t AddedPlate(const VehicleTypeRecord& t, int32_t face, int32_t location)
{
    // A face other than 0 or 1 reads as the rear. A location outside the three plates gives 0,
    // which the armour table takes as no added plate.
    const uint8_t* plates = face == 0 ? t.addedFront : face == 1 ? t.addedSide : t.addedRear;
    return InRange(location, 0, 2) ? plates[location] : 0;
}

// Pads but does not cut: a text already at or past the width stays as it is, and what follows
// joins straight on to it.
void PadTo(PString& text, int32_t width)
{
    if (text.Length() < width)
        text.AppendSpaces(width - text.Length());
}

} // namespace

UnitDataSheet::~UnitDataSheet()
{
    // The owner keeps a pointer to the open sheet and has to drop it before the sheet is gone.
    if (owner)
        owner->ForgetDataSheet(this);
}

int32_t UnitDataSheet::HeightForScreen(int32_t screenHeight)
{
    return screenHeight >= 768 ? kTallHeight : kShortHeight;
}

// Makes the picture, the button and the border tiles. No pointer to the tiles is kept here; their
// one link to the sheet is the parent handed to SetPicture.
void UnitDataSheet::Build(Pane* parent, Unit* shown)
{
    unit = shown;
    // Without an application the screen height counts as 0, which picks the short sheet.
    const int32_t height = HeightForScreen(gApplication ? gApplication->ScreenHeight() : 0);
    SetPicture(parent, 0, 0, kWidth, height, kBackgroundPicture, false);
    auto* button = new PushButton;
    button->InitWithCaption(0, this, kButtonX, kButtonY, kButtonWidth, kButtonHeight, kDetailCommand);
    showKills = 0;
    const int32_t right = kWidth - kBorderTile;
    // The right edge stops one tile short to leave room for the corner. On a 464-pixel sheet the
    // tiles start at 0 to 432 and the corner sits at 448.
    for (int32_t y = 0; y < height - kBorderTile; y += kBorderTile) {
        auto* tile = new PicturePane;
        tile->SetPicture(this, right, y, kRightEdgePicture);
    }
    auto* corner = new PicturePane;
    corner->SetPicture(this, right, height - kBorderTile, kCornerPicture);
    for (int32_t x = 0; x < right; x += kBorderTile) {
        auto* tile = new PicturePane;
        tile->SetPicture(this, x, height - kBorderTile, kBottomEdgePicture);
    }
}

// A null unit is allowed: Draw then stops after the background and the button.
void UnitDataSheet::SetUnit(Unit* shown)
{
    unit = shown;
    Invalidate();
}

void UnitDataSheet::ToggleDetail()
{
    showKills = showKills ? 0 : 1;
    Invalidate();
}

// Decides whether the sheet may give exact facts, such as kills, leader bonuses, ammunition counts
// and passengers' formation levels. Any one of the tests is enough: a captured unit, a low battle
// option, a scenario that is over, or a unit of the local player. gBattleShell must exist unless
// the unit is captured.
bool UnitDataSheet::IsKnown(Unit& shown)
{
    if (shown.IsCaptured() || gBattleShell->BattleOption() <= 1)
        return true;
    // A running operation takes precedence over the single battle, so a battle ending inside an
    // operation does not by itself open up the enemy's facts.
    const Scenario* scenario = gOperation ? static_cast<const Scenario*>(gOperation) : gBattle;
    if (scenario && scenario->IsOver())
        return true;
    return shown.IsLocalPlayers();
}

int32_t UnitDataSheet::PageY(int32_t y) const
{
    if (squeeze_ >= 1.0f || y <= kPageTop)
        return y;
    return kPageTop + static_cast<int32_t>(static_cast<float>(y - kPageTop) * squeeze_ + 0.5f);
}

// Turns the largest size class a vehicle can carry into a text number: 0 for none, 1 for crews, 2
// for squads and anything larger. The result is added to kCapacityBase.
int32_t UnitDataSheet::PassengerCapacityCode(uint32_t largestSizeClass)
{
    // Squads and teams are of size class 2; only crews are smaller.
    constexpr uint32_t kSquadSizeClass = 2;
    if (largestSizeClass == 0)
        return 0;
    return largestSizeClass >= kSquadSizeClass ? 2 : 1;
}

void UnitDataSheet::Line(const PString& text, int32_t x, int32_t y, int32_t font, uint8_t r, uint8_t g,
                         uint8_t b)
{
    // The lowest y is kept unsqueezed, because Draw works out the squeeze from it. Text drawn
    // without going through Line is not counted and may run off the sheet unnoticed.
    if (measuring_) {
        if (y > lowestLine_)
            lowestLine_ = y;
        return;
    }
    y = PageY(y);
    DrawTextShadowed(text, x, y, -1, font, r, g, b, 0, 0, 0, false);
    Note(text, x, y, font, r, g, b);
}

// Keeps a copy of a drawn line when noteLines is set. The y is the one really drawn at, after
// squeezing, and lines beyond kMaxNoted are dropped from the notes while still being drawn.
void UnitDataSheet::Note(const PString& text, int32_t x, int32_t y, int32_t font, uint8_t r, uint8_t g,
                         uint8_t b)
{
    if (noteLines && drawnCount < kMaxNoted) {
        DrawnLine& line = drawnLines[drawnCount++];
        line.x = x;
        line.y = y;
        line.font = font;
        line.r = r;
        line.g = g;
        line.b = b;
        // The extra byte copies the closing zero along with the text.
        std::memcpy(line.text, text.CString(), static_cast<size_t>(text.Length()) + 1);
    }
}

void UnitDataSheet::Draw()
{
    // The notes describe one drawing only, so they start again from empty each time.
    drawnCount = 0;
    TiledPicturePane::Draw();
    if (PictureResource* button = BattleDataSheetButtonPicture())
        DrawPicture(button, kButtonX, kButtonY);
    if (!unit)
        return;
    Unit& u = *unit;
    PString255 header;
    // Fortifications of types 8 and 9 go without a nation, as does a unit whose nation code lies
    // outside 0 to 8.
    if (u.kind != Unit::kFortification || (u.typeIndex != 8 && u.typeIndex != 9)) {
        const int32_t nation = u.GetNationCode();
        if (InRange(nation, 0, kLastNation)) {
            header.AppendResource(kFirstNationText + nation);
            header.AppendChar(' ');
        }
    }
    if (u.kind != Unit::kVehicle) {
        if (const ForceRecord* force = gForceTable.Find(u.forceIndex)) {
            AppendField(header, force->name, sizeof force->name);
            header.AppendChar(' ');
        }
    }
    u.AppendDisplayName(header, true);
    if (u.side.IsAxis())
        Line(header, 3, 13, kFixedFont, 154, 180, 220);
    else
        Line(header, 3, 13, kFixedFont, 255, 103, 74);
    // A fortification has a header and nothing more, whichever page is chosen.
    if (u.kind == Unit::kFortification)
        return;
    if (showKills) {
        DrawKillRecord();
        return;
    }
    // At 12 pixels a line and 14 a table row, a gun with all four round kinds (the shipped long
    // 75 mm tank in mid-1943) puts its last penetration row near y 500: past the 464-pixel sheet
    // of a screen under 768 pixels, where its last rows would fall over the border onto the
    // battlefield. So the page is measured first and its lines brought closer together when it
    // would not fit; a page that fits keeps its spacing.
    squeeze_ = 1.0f;
    // The measuring pass needs squeeze_ at 1 and lowestLine_ at 0 beforehand, or the result would
    // carry over from an earlier page.
    measuring_ = 1;
    lowestLine_ = 0;
    DrawDataPage();
    measuring_ = 0;
    // The lowest y at which text still clears the bottom border, with kDescent left for the parts
    // of letters below the line.
    const int32_t lowest = Height() - kBorderTile - kDescent;
    if (lowestLine_ > lowest) {
        // Room available divided by room needed, both counted from kPageTop. If the lines reach
        // 500 pixels down and 450 are free, the squeeze is 0.9. It does not go under
        // kLeastSqueeze, even if the page is then still too long.
        squeeze_ = static_cast<float>(lowest - kPageTop) / static_cast<float>(lowestLine_ - kPageTop);
        if (squeeze_ < kLeastSqueeze)
            squeeze_ = kLeastSqueeze;
    }
    DrawDataPage();
    // Put back so that the header and the kill record, which also go through Line, are not
    // squeezed by an earlier data page.
    squeeze_ = 1.0f;
}

void UnitDataSheet::DrawKillRecord()
{
    Unit& u = *unit;
    int32_t y = 14;
    PString255 text;
    // Moves down before drawing, so the first line lands at 14 + 15 = 29, and empties the text for
    // the next entry.
    auto record = [&]() {
        y += 15;
        Line(text, 3, y, kFixedFont, 255, 255, 255);
        text.Clear();
    };
    if (!IsKnown(u)) {
        text.AppendResource(kKillsUnavailable);
        record();
        return;
    }
    // Once the fighting is over the sheet tells what the unit really did, not what it believed.
    const Scenario* scenario = gOperation ? static_cast<const Scenario*>(gOperation) : gBattle;
    const KillTally& tally = scenario && scenario->IsOver() ? u.hitTally : u.killTally;
    if (!tally.HasAny()) {
        text.AppendResource(kNoKills);
        record();
        return;
    }
    // A counter with its text for exactly one and its text for more. Captures and aircraft use the
    // same text for both.
    struct Counter {
        int32_t value, one, many;
    };
    const Counter counters[] = {{tally.first, kCasualty, kCasualties},
                                {tally.second, kCaptured, kCaptured},
                                {tally.small[0], kGun, kGuns},
                                {tally.small[1], kMortar, kMortars},
                                {tally.small[2], kAircraft, kAircraft}};
    for (const Counter& c : counters) {
        if (c.value == 0)
            continue;
        text.AppendNumber(c.value);
        text.AppendResource(c.value == 1 ? c.one : c.many);
        record();
    }
    for (int i = 0; i < tally.EntryCount(); ++i) {
        const KillTallyEntry* entry = tally.EntryAt(i);
        if (!entry)
            continue;
        text.AppendNumber(entry->count);
        text.AppendChar(' ');
        // An entry marked unidentified and one whose code is not in the table both end up with the
        // unidentified text.
        const VehicleTypeRecord* type =
            entry->code == kUnidentified ? nullptr : gVehicleTypeTable.Find(entry->code);
        if (type) {
            AppendField(text, type->name, sizeof type->name);
        } else {
            text.AppendResource(kUnidentifiedVehicle);
        }
        // The plural is a plain s after the name, put on before the space and the word for
        // destroyed.
        if (entry->count > 1)
            text.AppendChar('s');
        text.AppendChar(' ');
        text.AppendResource(kDestroyed);
        record();
    }
}

// Chooses the sections by kind and passes y through them. How much is shown depends on the visible
// status v, which for infantry is handed on because the firepower table asks for more than the
// page itself does.
void UnitDataSheet::DrawDataPage()
{
    Unit& u = *unit;
    int32_t y = 12;
    const int32_t v = u.GetVisibleStatus(true);
    // The battle sends a side's units off by its exit flag, kept by side number. Once the battle
    // is over no unit can leave any more, so the line is no longer shown.
    if (!measuring_ && gBattle && !gBattle->IsOver() && gBattle->exitFlag[SideNumberOf(u.side)] && u.active &&
        u.exitFlag) {
        // These two lines stand at fixed places beside the page and go straight to
        // DrawTextShadowed, so they are neither measured nor squeezed. Hence the measuring_ test
        // above: without it they would be drawn and noted twice.
        PString31 text;
        text.AppendResource(kShouldExit);
        DrawTextShadowed(text, 428, 66, 1, 1, 255, 255, 255, 0, 0, 0, false);
        Note(text, 428, 66, 1, 255, 255, 255);
        text.Clear();
        text.AppendResource(kForPoints);
        DrawTextShadowed(text, 428, 78, 1, 1, 255, 255, 255, 0, 0, 0, false);
        Note(text, 428, 78, 1, 255, 255, 255);
    }
    // A vehicle needs a visible status of at least 3 and infantry at least 4 before anything
    // beyond the header is told. The early return also leaves out the weapon and the carried
    // units.
    if ((u.kind == Unit::kVehicle && v < 3) || (u.kind == Unit::kInfantry && v < 4)) {
        PString63 text;
        text.AppendResource(kNoFurtherData);
        Line(text, 3, 44, kFixedFont, 255, 255, 255);
        return;
    }
    if (u.kind == Unit::kVehicle)
        DrawVehiclePage(y);
    else if (u.kind == Unit::kInfantry)
        DrawInfantryPage(v, y);
    DrawWeaponSection(y);
    DrawCarriedUnits(y);
}

// Unpacks four bonuses of 0 to 3 from one byte, two bits each, in the order of kShifts rather than
// of the bits. A leadership of 0x12 gives the first name +2 from bits 0 and 1, and the second name
// +1 from bits 4 and 5. The text should be empty on entry.
void UnitDataSheet::AppendLeaderBonuses(PString& text)
{
    static constexpr int32_t kShifts[4] = {0, 4, 2, 6};
    static constexpr int32_t kNames[4] = {47262, 47263, 47264, 47265};
    const uint8_t leader = unit->leadership;
    for (int i = 0; i < 4; ++i) {
        const int32_t bonus = (leader >> kShifts[i]) & 3;
        if (bonus == 0)
            continue;
        text.AppendSpaces(2);
        text.AppendResource(kNames[i]);
        text.AppendCString(" +");
        text.AppendNumber(bonus);
    }
    // Each bonus begins with two spaces, so one pair is surplus. Without any bonus the text is
    // empty, and the test keeps the length from going below zero.
    if (text.Length() >= 2)
        text.Keep(text.Length() - 2, false);
}

// Places its first two lines at fixed heights and then sets y itself, so the value passed in is
// not used. Optional lines follow at 14 pixels each, then the firepower table. A unit that is not
// an InfantryUnit leaves y unchanged.
void UnitDataSheet::DrawInfantryPage(int32_t visible, int32_t& y)
{
    auto* infantry = dynamic_cast<InfantryUnit*>(unit);
    if (!infantry)
        return;
    InfantryUnit& u = *infantry;
    const InfantryTypeRecord* record = gInfantryTypeTable.Find(u.typeIndex);
    PString255 text;
    text.AppendResource(kSpeedClass);
    SpeedClassText(u, text);
    if (u.onSkis)
        text.AppendResource(kWearingSkis);
    Line(text, 3, 29, kFixedFont, 255, 255, 255);
    text.Clear();
    // Without a type record the transport class reads 0, and further down the slot count 0 leaves
    // out the firepower table.
    const int32_t transport = record ? record->transportClass : 0;
    text.AppendResource(kTransportClass);
    text.AppendSpaces(2);
    text.AppendNumber(transport);
    if (transport >= 9)
        text.AppendResource(kNoEmbark);
    Line(text, 3, 44, kFixedFont, 255, 255, 255);
    y = 59;
    const bool known = IsKnown(u);
    // A headquarters without any bonus still takes up this row, since y moves on either way.
    if (known && u.IsHeadquarters(nullptr)) {
        text.Clear();
        AppendLeaderBonuses(text);
        Line(text, 3, y, kFixedFont, 255, 100, 100);
        y += 14;
    }
    text.Clear();
    AppendSpecialWeapons(u, text);
    if (text.Length() > 0) {
        Line(text, 3, y, kFixedFont, 255, 100, 100);
        y += 14;
    }
    if (u.HasOptics()) {
        text.Clear();
        text.AppendResource(kHasBinoculars);
        Line(text, 3, y, kFixedFont, 150, 150, 150);
        y += 14;
    }
    const int32_t optics = u.OpticsCode();
    if (InRange(optics, 1, kOpticsNames)) {
        text.Clear();
        text.AppendResource(kOpticsBase + optics);
        text.AppendResource(kOptics);
        Line(text, 3, y, kFixedFont, 150, 150, 150);
        y += 14;
    }
    // Gives the weapon section a least starting height when few optional lines were drawn.
    if (y < 70)
        y = 70;
    const int32_t slots = record ? record->slots : 0;
    // The table needs an active unit that has not been freed, the visible status 5 and at least
    // one slot. Otherwise y stays where the optional lines ended.
    if (!u.active || u.WasFreed() || visible != 5 || slots <= 0)
        return;
    if (y < 110)
        y = 110;
    text.Clear();
    text.AppendResource(kFirepowerHeader);
    Line(text, 3, y, kFixedFont, 255, 255, 255);
    static constexpr float kRanges[5] = {40.0f, 100.0f, 250.0f, 500.0f, 1000.0f};
    // Sums the rounded figures as printed, not the exact ones, so that each total agrees with the
    // column above it.
    int32_t totals[5] = {};
    int32_t rowY = y + 20;
    const int32_t n = slots < InfantryUnit::kMemberSlots ? slots : InfantryUnit::kMemberSlots;
    // The row height advances in the loop header, so a slot whose small arm is not in the table
    // leaves a gap instead of moving later rows up.
    for (int32_t i = 0; i < n; ++i, rowY += 15) {
        const int32_t men = u.memberCounts[i];
        const int32_t arm = static_cast<int32_t>(u.memberSmallArms[i]);
        const SmallArmRecord* armRecord = gSmallArmTable.Find(arm);
        if (!armRecord)
            continue;
        text.Clear();
        if (men < 10)
            text.AppendChar(' ');
        text.AppendNumber(men);
        text.AppendChar(' ');
        AppendField(text, armRecord->name, sizeof armRecord->name);
        // Weapon names fill 18 characters and each of the five ranges takes 6. The total row is
        // not padded, so its resource text has to fill the same 18 characters to line up.
        PadTo(text, 18);
        for (int r = 0; r < 5; ++r) {
            // One man's firepower times the men, with 0.4 added before the fraction is cut: 2.7
            // becomes 3 but 2.5 becomes 2. A result under 1 is left blank and adds nothing to the
            // total.
            const int32_t f = static_cast<int32_t>(SmallArmFirepowerAtRange(arm, kRanges[r], 4) * men + 0.4f);
            if (f >= 1) {
                AppendRightAligned(text, f, 6);
                totals[r] += f;
            } else {
                text.AppendSpaces(6);
            }
        }
        Line(text, 3, rowY, kFixedFont, 255, 255, 255);
    }
    // The loop has already stepped past the last row, so one step is taken back. With the header
    // at 110 and three slots, the rows are at 130, 145 and 160, y returns to 160 and the total
    // goes to 183.
    y = rowY - 15;
    if (n > 1) {
        y += 23;
        text.Clear();
        text.AppendResource(kTotalFirepower);
        for (int32_t total : totals)
            AppendRightAligned(text, total, 6);
        Line(text, 3, y, kFixedFont, 180, 230, 255);
        y += 10;
    }
}

// Lists the antitank weapons and then the assault charges in one text. The comma between them
// depends on the text being empty on entry.
void UnitDataSheet::AppendSpecialWeapons(InfantryUnit& u, PString& text)
{
    if (u.antitankCount != 0) {
        text.AppendNumber(u.antitankCount);
        text.AppendChar(' ');
        // The two code ranges share one run of names: 104 gives 47441 + 2 = 47443 and 199 gives
        // 47441 + 4 + 1 = 47446. Any other code reads as a rifle grenade.
        const uint32_t code = u.antitankWeapon;
        if (code >= 102 && code <= 105)
            text.AppendResource(kAntitankWeaponNames + static_cast<int32_t>(code - 102));
        else if (code >= 198 && code <= 201)
            text.AppendResource(kAntitankWeaponNames + 4 + static_cast<int32_t>(code - 198));
        else
            text.AppendResource(kRifleGrenade);
    }
    // The demolition charges or grenade bundles: the men's hand grenades are not listed.
    if (u.assaultLevel != 0) {
        if (text.Length() > 0)
            text.AppendCString(", ");
        text.AppendNumber(u.assaultLevel);
        text.AppendResource(u.HasDemoCharges() ? kDemoCharge : kGrenadeBundle);
    }
}

// Writes rows of a label and a value, then hands over to the armour, feature and machine-gun
// parts. A pillbox has just the last two, since the rows on movement and armour are left out for
// its class.
void UnitDataSheet::DrawVehiclePage(int32_t& y)
{
    auto* vehicle = dynamic_cast<VehicleUnit*>(unit);
    if (!vehicle)
        return;
    VehicleUnit& u = *vehicle;
    // The type the viewer takes the vehicle for: an enemy believed to be another model reads as
    // that model, as the panel's silhouette and the vehicle's name already do.
    const VehicleTypeRecord& t = u.GetTypeRecord(2);
    PString255 label, value;
    // Steps down first, draws both halves at the same y and empties them. Each block below must
    // therefore fill label and value before calling row, and a block without a figure to show
    // simply does not call it.
    auto row = [&]() {
        y += 12;
        Line(label, 3, y, 1, 255, 255, 255);
        Line(value, kValueX, y, 1, 255, 255, 255);
        label.Clear();
        value.Clear();
    };
    if (IsKnown(u) && u.IsHeadquarters(nullptr)) {
        AppendLeaderBonuses(value);
        y += 12;
        Line(value, kValueX, y, 1, 255, 100, 100);
        value.Clear();
    }
    if (t.vehicleClass != kPillboxClass) {
        label.AppendResource(kType);
        if (InRange(t.classNameIndex, 0, kClassNames - 1))
            value.AppendResource(kClassNameBase + t.classNameIndex);
        row();
        label.AppendResource(kMaximumSpeed);
        value.AppendNumber(t.roadSpeed);
        value.AppendResource(kMph);
        // Miles per hour to metres per second: 25 becomes 11.18, given to one decimal.
        value.AppendDecimal(t.roadSpeed * 0.4472f, 1);
        value.AppendResource(kMetresPerSecond);
        row();
        label.AppendResource(kWeight);
        value.AppendNumber(t.weight);
        value.AppendResource(kTons);
        // Short tons to metric tons, rounded to the nearest: 33 becomes 30.
        value.AppendNumber(static_cast<int32_t>(t.weight * 0.90909f + 0.5f));
        value.AppendResource(kMetric);
        row();
        label.AppendResource(kEngine);
        value.AppendNumber(t.enginePower);
        value.AppendResource(kHorsepower);
        if (t.features & kDieselEngine)
            value.AppendResource(kDiesel);
        // A type without a weight has no power-to-weight figure to show.
        if (t.weight > 0) {
            value.AppendCString("  (");
            value.AppendDecimal(static_cast<float>(t.enginePower) / t.weight, 1);
            value.AppendResource(kHpPerTon);
        }
        row();
        // Off-road ability is told by ground pressure when the type has one, otherwise by a word
        // for the mobility class. Classes 5 and 6 without a pressure get no row at all.
        if (t.groundPressure > 0.0f) {
            label.AppendResource(kGroundPressure);
            value.AppendDecimal(t.groundPressure, 1);
            value.AppendResource(kPsi);
            // Pounds per square inch to kilograms per square centimetre: 14 becomes about 0.986.
            value.AppendDecimal(t.groundPressure * 0.07045f, 2);
            value.AppendResource(kKgPerSqcm);
            row();
        } else if (t.mobilityClass != 5 && t.mobilityClass != 6) {
            label.AppendResource(kOffRoad);
            const int32_t m = t.mobilityClass;
            // Class 1 is average, 2 and 3 are good, and the rest that reach this point are poor.
            value.AppendResource(m == 1 ? kAverage : (m == 2 || m == 3 ? kGood : kPoor));
            row();
        }
        label.AppendResource(kSilhouette);
        // Shown as a percentage with the fraction cut, so 0.87 gives 87.4 and prints 87. The extra
        // half keeps a size stored slightly under a whole percent from losing one.
        value.AppendNumber(static_cast<int32_t>(t.size * 100.5f));
        row();
        label.AppendResource(kTransportClass);
        value.AppendNumber(t.transportClass);
        row();
        label.AppendResource(kPassengerCapacity);
        const int32_t capacity = PassengerCapacityCode(t.passengerCapacity);
        if (InRange(capacity, 0, kCapacities - 1))
            value.AppendResource(kCapacityBase + capacity);
        if (t.passengerProtected)
            value.AppendResource(kArmourProtected);
        row();
        // An unarmoured vehicle has no plate table, but its top row and armour notes are still
        // worked out below.
        if (u.IsArmored(2, 0))
            DrawArmourTable(u, y);
        DrawTopRow(u, y);
        DrawArmourNotes(t, y);
    }
    DrawFeatures(t, y);
    DrawMachineGuns(u, y);
}

// Prints a row for each location and a cell for each face: front, side and rear. The columns are
// reached by padding in the fixed font, so cells that outgrow their column push the next one
// along.
void UnitDataSheet::DrawArmourTable(VehicleUnit& u, int32_t& y)
{
    const VehicleTypeRecord& t = u.GetTypeRecord(2);
    PString255 text;
    y += 12;
    text.AppendResource(kMmSlope);
    Line(text, 235, y, 1, 200, 200, 200);
    text.Clear();
    y += 19;
    text.AppendResource(kArmourHeading);
    PadTo(text, kArmourColumn);
    text.AppendResource(kArmourFaces);
    Line(text, 3, y, kFixedFont, 255, 255, 255);
    const bool turretRow = t.hasTurret != 0;
    // Location 0 is the turret or superstructure. A type without one starts at the upper hull, and
    // the table has two rows instead of three.
    const int32_t firstLocation = turretRow ? 0 : 1;
    for (int32_t location = firstLocation; location < 3; ++location) {
        text.Clear();
        if (location == 0)
            text.AppendResource(static_cast<int32_t>(t.traverseClass) == kNoTurretType ? kSuperstructureRow
                                                                                       : kTurretRow);
        else
            text.AppendResource(location == 1 ? kUpperHullRow : kLowerHullRow);
        // Curvature is told for the front of the topmost row alone; the other cells give a slope
        // in degrees.
        const bool curved = t.curvedFront != 0 && location == firstLocation;
        static constexpr int32_t kFaceColumns[3] = {kArmourColumn, kSideColumn, kRearColumn};
        for (int32_t face = 0; face < 3; ++face) {
            PadTo(text, kFaceColumns[face]);
            // Armour and slope hold nine entries, three locations for each face in turn. The side
            // of the upper hull is 1 * 3 + 1 = 4.
            const int32_t entry = face * 3 + location;
            text.AppendNumber(t.Armour(entry));
            // A plate of 80 with 20 added at a slope of 30 prints as 80+20/30 and the degree sign.
            const int32_t added = AddedPlate(t, face, location);
            if (added != 0) {
                text.AppendChar('+');
                text.AppendNumber(added);
            }
            text.AppendChar('/');
            if (face == 0 && curved) {
                text.AppendResource(kCurved);
            } else {
                text.AppendNumber(t.Slope(entry));
                text.AppendChar(kDegreeSign);
            }
        }
        y += 14;
        Line(text, 3, y, kFixedFont, 220, 220, 220);
    }
}

// Gives the top armour as one figure when roof and deck are equal and as two when they differ. A
// deck of 20 with a roof of 15 and no turret reads "20 & 15". A roof of 0 beside a thicker deck is
// told in words as an open turret or a partly open top.
void UnitDataSheet::DrawTopRow(VehicleUnit& u, int32_t& y)
{
    const VehicleTypeRecord& t = u.GetTypeRecord(2);
    PString255 text;
    // The turret roof R and the hull deck D.
    const int32_t roof = t.roofTurret, deck = t.roofHull;
    PString63 label;
    PString127 value;
    if (IsOpenTopped(t)) {
        label.AppendResource(kOpenTop);
    } else {
        label.AppendResource(kTopRow);
        value.AppendNumber(deck);
        if (roof != deck) {
            if (roof > 0) {
                value.AppendChar(' ');
                if (u.HasTurret()) {
                    value.AppendResource(kDeck);
                    value.AppendNumber(roof);
                    value.AppendChar(' ');
                    value.AppendResource(kTurret);
                } else {
                    value.AppendCString("& ");
                    value.AppendNumber(roof);
                }
            } else {
                value.AppendResource(u.HasTurret() ? kOpenTurret : kPartlyOpen);
            }
        }
    }
    if (t.skirts != 0)
        value.AppendResource(kHasSkirts);
    // A long value takes room from the label's padding so that the row stays on the sheet.
    const int32_t excess = value.Length() > 23 ? value.Length() - 23 : 0;
    PadTo(label, kArmourColumn - excess);
    text.Append(label);
    text.Append(value);
    y += 14;
    Line(text, 3, y, kFixedFont, 220, 220, 220);
}

// Combines the armour quality and the reinforced turret front on one line, and puts light armour
// on a second. Either line takes room only when it has something to say.
void UnitDataSheet::DrawArmourNotes(const VehicleTypeRecord& t, int32_t& y)
{
    PString255 text;
    const int32_t quality = static_cast<int32_t>(t.armourQuality);
    const bool reinforced = (t.features & kReinforcedTurretFront) != 0;
    const bool known = InRange(quality, 1, 5);
    if (known || reinforced) {
        text.AppendResource(kArmourQuality);
        text.AppendChar(' ');
        // Qualities 1, 2 and 3 print as 95, 90 and 85 percent; 4 and 5 are told in words. Any
        // other value prints nothing, though the line still appears for a reinforced turret.
        if (quality >= 1 && quality <= 3) {
            text.AppendNumber(100 - 5 * quality);
            text.AppendChar('%');
        } else if (known) {
            text.AppendResource(quality == 4 ? kOccasionalFlaws : kFrequentFlaws);
        }
        if (reinforced) {
            if (known)
                text.AppendSpaces(2);
            text.AppendResource(kReinforcedTurret);
        }
        y += 14;
        Line(text, 3, y, kFixedFont, 220, 220, 220);
        text.Clear();
    }
    if (t.features & kLightArmourFeature) {
        text.AppendResource(kLightArmour);
        y += 14;
        Line(text, 3, y, 1, 255, 255, 255);
    }
}

// Gathers whatever applies into a single list parted by commas. If the list stays empty, y does
// not move.
void UnitDataSheet::DrawFeatures(const VehicleTypeRecord& t, int32_t& y)
{
    PString255 text;
    auto item = [&](int32_t id) {
        if (text.Length() > 0)
            text.AppendCString(", ");
        text.AppendResource(id);
    };
    const int32_t device = static_cast<int32_t>(t.smokeDevice);
    if (InRange(device, 1, kDevices))
        item(kDeviceBase + device);
    if (t.features & kRearFacingDriver)
        item(kRearDriver);
    if (t.features & kBurnsEasilyFeature)
        item(kBurnsEasily);
    if (t.features & kShotTrapFeature)
        item(kShotTrap);
    if (t.features & kThinEngineCoversFeature)
        item(kThinEngineCovers);
    if (!(t.flags & kNoRadioFlag))
        item(kRadio);
    if (InRange(t.opticsCode, 1, kOpticsNames)) {
        item(kOpticsBase + t.opticsCode);
        // Appended directly and not through item, because it completes the name of the optics and
        // must not get a comma before it.
        text.AppendResource(kOptics);
    }
    if (text.Length() == 0)
        return;
    y += 14;
    Line(text, 3, y, 1, 255, 255, 255);
}

// Builds one line for up to three machine-gun mounts, each with its position, calibre and
// ammunition, and then a separate line for a flamethrower. Ammunition is printed only when the
// unit's facts are known.
void UnitDataSheet::DrawMachineGuns(VehicleUnit& u, int32_t& y)
{
    const VehicleTypeRecord& t = u.GetTypeRecord(2);
    struct Mount {
        int32_t arm, count;
        bool present, flame;
    };
    // A mount is present when its small arm is in the table and, for the second and third mounts,
    // its count is not zero. The bow gun is taken as present by its arm alone. record is read for
    // the flame test only after present has proved that it is not null.
    auto mount = [](uint32_t arm, int8_t count, bool needsCount) {
        const int32_t index = static_cast<int32_t>(arm);
        const SmallArmRecord* record = index == kNoSmallArm ? nullptr : gSmallArmTable.Find(index);
        Mount m{index, count, record != nullptr && (!needsCount || count != 0), false};
        m.flame = m.present && static_cast<int32_t>(record->armClass) == kSmallArmClassFlame;
        return m;
    };
    // The first mount is the bow gun, the second the one laid with the turret.
    const Mount bow = mount(t.mg1SmallArm, t.mg1Count, false);
    const Mount second = mount(t.mg2SmallArm, t.mg2Count, true);
    const Mount third = mount(t.mg3SmallArm, t.mg3Count, true);
    const bool known = IsKnown(u);
    // Rounds are held by ammunition class and not by mount. Two mounts of one class draw on the
    // same figure, and printing it after both would read as twice the rounds. A class outside 0 to
    // 2 prints 0.
    auto ammo = [&](PString& text, int32_t arm) {
        const int32_t pool = SmallArmClassCode(arm);
        text.AppendCString(" (");
        text.AppendNumber(InRange(pool, 0, 2) ? u.specialRounds[pool] : 0);
        text.AppendChar(')');
    };
    // A heavy machine gun fires the heavy ammunition class.
    auto heavy = [](int32_t arm) {
        const SmallArmRecord* record = gSmallArmTable.Find(arm);
        return record && record->ammoClass == static_cast<uint32_t>(kMachineGunClass);
    };
    // A mount's ammunition count follows the last mount of its class.
    auto sharesClassWith = [](const Mount& m, const Mount& later) {
        return later.arm != kNoSmallArm && SmallArmClassCode(m.arm) == SmallArmClassCode(later.arm);
    };
    // A flamethrower mount has a line of its own below: the machine-gun line leaves it out.
    PString255 text;
    bool any = false;
    if (bow.present && !bow.flame) {
        if (bow.count > 1) {
            text.AppendChar(' ');
            text.AppendNumber(bow.count);
        }
        text.AppendResource(kBow);
        // The bow gun looks at both later mounts and the second looks at the third, so a shared
        // count appears once, after the last of them.
        if (known && !sharesClassWith(bow, second) && !sharesClassWith(bow, third))
            ammo(text, bow.arm);
        any = true;
    }
    if (second.present && !second.flame) {
        if (any)
            text.AppendChar(',');
        if (second.count > 1) {
            text.AppendChar(' ');
            text.AppendNumber(second.count);
        }
        // Remembers that no position was written. The calibre text below then stands alone, or
        // kCoaxial is added if no special calibre applies.
        bool blank = false;
        // The order of the tests matters: beside a main weapon the gun is coaxial, in a turret
        // without one it depends on the armour coverage, and without a turret it points forward.
        if (u.HasWeapon(2)) {
            text.AppendResource(kCoaxial);
        } else if (u.HasTurret()) {
            if (u.GetArmorCoverage(2) != 0) {
                text.AppendResource(kFlexible);
            } else {
                text.AppendChar(' ');
                blank = true;
            }
        } else {
            text.AppendResource(kForward);
        }
        // Arms 54 and 50 have texts of their own and are tested before the general heavy
        // machine-gun text, which might otherwise be used for them.
        if (second.arm == 54)
            text.AppendResource(kFifteenMm);
        else if (second.arm == 50)
            text.AppendResource(kHeavyAndRifleMg);
        else if (heavy(second.arm))
            text.AppendResource(kHeavyMg);
        else if (blank)
            text.AppendResource(kCoaxial);
        if (known && !sharesClassWith(second, third))
            ammo(text, second.arm);
        any = true;
    }
    if (third.present && !third.flame) {
        if (any)
            text.AppendChar(',');
        const bool rear = t.thirdMountFlag != 0;
        if (rear)
            text.AppendResource(third.arm == 48 ? kTurretRear : kRemote);
        // The text for arm 52 covers the whole mount, so neither a count nor the heavy machine-gun
        // text is added.
        if (third.arm == 52) {
            text.AppendResource(kThirtyAndFifty);
        } else {
            if (third.count > 1) {
                text.AppendChar(' ');
                text.AppendNumber(third.count);
                text.AppendChar('x');
            }
            if (heavy(third.arm))
                text.AppendResource(kHeavyMg);
        }
        // A position is left out for arm 48 and for a rear mount, which has already been described
        // above.
        if (third.arm != 48 && !rear)
            text.AppendResource((t.features & kForwardThirdMount) ? kForward : kFlexible);
        if (known)
            ammo(text, third.arm);
        any = true;
    }
    if (any) {
        PString255 line;
        line.AppendResource(kMachineGuns);
        line.Append(text);
        y += 14;
        Line(line, 3, y, 1, 255, 255, 255);
    }
    // Only the first flamethrower found gets a line, in the order bow, second, third.
    for (const Mount* m : {&bow, &second, &third}) {
        if (!m->flame)
            continue;
        text.Clear();
        text.AppendResource(kFlameRange);
        // The table lookup cannot fail here: flame is set only for a mount whose record was found.
        text.AppendNumber(gSmallArmTable.Find(m->arm)->range);
        text.AppendChar('m');
        if (known) {
            text.AppendCString(" (");
            text.AppendNumber(u.specialRounds[2]);
            text.AppendChar(')');
        }
        y += 14;
        Line(text, 3, y, 1, 255, 255, 255);
        break;
    }
}

// Describes the main weapon: its title, a gun line, its range limits and, for kinds 1 to 3, the
// penetration table. A unit without a main weapon, or with one that is not in the table, leaves y
// unchanged.
void UnitDataSheet::DrawWeaponSection(int32_t& y)
{
    Unit& u = *unit;
    if (!u.HasWeapon(2))
        return;
    int32_t weapon = 0, shotKind = 0;
    u.GetWeapon(&weapon, &shotKind, 2);
    const WeaponRecord* w = gWeaponTable.Find(weapon);
    if (!w)
        return;
    const int32_t k = static_cast<int32_t>(w->kind);
    PString255 text;
    // Moves y down even when the text is empty, so a call always uses up its row.
    auto plain = [&](int32_t advance) {
        y += advance;
        Line(text, 3, y, 1, 255, 255, 255);
        text.Clear();
    };
    if (k == 5) {
        text.AppendResource(kCommand);
        const int32_t level = w->level;
        if (InRange(level, 0, 4))
            text.AppendResource(kLevelBase + level);
        text.AppendResource(kLevel);
        plain(14);
    }
    // Kinds 7 and 9 are told by a title alone. The rest get the main weapon label, with a
    // description for kinds 1 to 6 and a blast rating for those other than 6.
    if (k == 7) {
        text.AppendResource(kSniperRifle);
    } else if (k == 9) {
        text.AppendResource(kFlameProjectile);
    } else {
        text.AppendResource(kMainWeapon);
        if (k >= 1 && k <= 6) {
            text.AppendSpaces(2);
            if (k != 6)
                GunDescriptionText(text, weapon, false);
            if (k == 4)
                text.AppendResource(kMortarWord);
            else if (k == 6)
                text.AppendResource(kFlamethrower);
            else if (k == 5) {
                text.AppendResource(kOffMapArtillery);
                if (u.kind == Unit::kInfantry) {
                    const InfantryTypeRecord* record = gInfantryTypeTable.Find(u.typeIndex);
                    // An infantry type without a record, or with a tube count of 0, is shown with
                    // four tubes.
                    const int32_t tubes = record && record->tubes ? record->tubes : 4;
                    text.AppendCString(" (");
                    text.AppendNumber(tubes);
                    text.AppendResource(kTubes);
                }
            }
        }
        auto* vehicle = dynamic_cast<VehicleUnit*>(&u);
        // A negative left traverse marks a gun that faces the rear.
        if (vehicle && vehicle->GetTypeRecord(2).leftTraverse < 0)
            text.AppendResource(kRearFacing);
        if (k != 6) {
            const int32_t blast = WeaponBlastRating(weapon, true);
            if (blast != 0) {
                text.AppendResource(kBlast);
                text.AppendNumber(blast);
            }
        }
    }
    plain(14);
    if (auto* vehicle = dynamic_cast<VehicleUnit*>(&u))
        AppendGunLine(vehicle->GetTypeRecord(2), text);
    // Infantry adds no gun line, but the empty row still takes its 14 pixels, so the ranges below
    // keep the same distance from the title.
    plain(14);
    text.Clear();
    // A maximum range of 8000 m or more is not printed, and the minimum then gets its own wording.
    // With a shorter range the minimum follows in brackets: the resource text opens them and "m)"
    // closes them.
    if (w->maxRange < 8000.0f) {
        text.AppendResource(kMaximumRange);
        text.AppendNumber(static_cast<int32_t>(w->maxRange));
        text.AppendChar('m');
        if (w->minRange > 0.0f) {
            text.AppendResource(kMinimumOpen);
            text.AppendNumber(static_cast<int32_t>(w->minRange));
            text.AppendCString("m)");
        }
    } else if (w->minRange > 0.0f) {
        text.AppendResource(kMinimumRange);
        text.AppendNumber(static_cast<int32_t>(w->minRange));
        text.AppendChar('m');
    }
    if (text.Length() > 0) {
        y += 17;
        Line(text, 3, y, 1, 220, 220, 220);
        text.Clear();
    }
    // The other kinds have no penetration table.
    if (k < 1 || k > 3)
        return;
    text.AppendResource(kPenetrationTitle);
    y += 24;
    Line(text, 3, y, kFixedFont, 220, 220, 220);
    text.Clear();
    text.AppendResource(kPenetrationHeader);
    y += 14;
    Line(text, 3, y, kFixedFont, 220, 220, 220);
    // Each round kind the weapon really has takes three rows of 14 pixels and a gap of 4, so four
    // kinds need 184 pixels. This is the main reason a page may have to be squeezed.
    for (int32_t kind = 0; kind < 4; ++kind) {
        if (FindWeaponRound(2, weapon, kind, nullptr) == 0)
            continue;
        DrawPenetrationRows(weapon, kind, y);
        y += 4;
    }
}

// Joins the rate of fire and the turret description. Turret types 0 to 4 give a traverse speed,
// from 1481 to 1485, and a crew size in which the one-man bit wins if both are set. Type 5 has no
// turret to describe and mentions just a cupola.
void UnitDataSheet::AppendGunLine(const VehicleTypeRecord& t, PString& text)
{
    if (t.features & kSlowFireFeature)
        text.AppendResource((t.features & kVerySlowFireFeature) ? kVerySlowFire : kSlowFire);
    const int32_t turretType = static_cast<int32_t>(t.traverseClass);
    // Three spaces part the turret from the rate of fire, and none are needed when no rate was
    // written.
    const int32_t gap = text.Length() > 0 ? 3 : 0;
    if (InRange(turretType, 0, 4)) {
        text.AppendSpaces(gap);
        text.AppendResource(kTurretSpeedBase + turretType);
        if (t.features & (kOneManTurret | kTwoManTurret)) {
            text.AppendChar(' ');
            text.AppendResource((t.features & kOneManTurret) ? kOneMan : kTwoMan);
        }
        text.AppendChar(' ');
        text.AppendResource(kTurret);
        if (t.cupola)
            text.AppendResource(kWithCupola);
    } else if (turretType == kNoTurretType && t.cupola) {
        text.AppendSpaces(gap);
        text.AppendResource(kCupola);
    }
}

void UnitDataSheet::DrawPenetrationRows(int32_t weapon, int32_t roundKind, int32_t& y)
{
    static constexpr float kRanges[4] = {100.0f, 500.0f, 1000.0f, 2000.0f};
    // Right edges of the number columns in pixels. A three-digit figure in the second column
    // starts at 136 - 3 * 7 = 115.
    static constexpr int32_t kColumns[4] = {87, 136, 185, 234};
    // Looked up again because the shell type beside the second row comes from the round's own
    // record.
    const int32_t round = FindWeaponRound(2, weapon, roundKind, nullptr);
    // The slope counts against a plate only in proportion to the shell that strikes it.
    const WeaponRecord* gun = gWeaponTable.Find(weapon);
    const float calibre = gun ? gun->calibre : 0.0f;
    // 0, 30 and 60 are exact in floating point, so the comparisons with 0 and 30 below hold.
    for (float angle = 0.0f; angle <= 60.0f; angle += 30.0f) {
        y += 14;
        PString31 text;
        text.AppendSpaces(angle == 0.0f ? 3 : 2);
        text.AppendNumber(static_cast<int32_t>(angle + 0.5f));
        text.AppendChar(kDegreeSign);
        Line(text, 3, y, kFixedFont, 220, 220, 220);
        for (int c = 0; c < 4; ++c) {
            const float mm =
                ArmourValueOnTemporaryVehicle(false, kRanges[c], angle, calibre, roundKind, weapon);
            PString15 number;
            // The fraction is cut for display, while the colour is chosen from the full value.
            number.AppendNumber(static_cast<int32_t>(mm));
            uint8_t r = 0, g = 0, b = 0;
            // A penetration is no shot's chance: no shot-kind discount.
            ChanceToColour(mm, kRanges[c], 0, r, g, b);
            Line(number, kColumns[c] - kFixedWidth * number.Length(), y, kFixedFont, r, g, b);
        }
        // The rows carry captions on their right: the round kind beside 0 degrees and the shell
        // type beside 30. The row for 60 degrees has none.
        if (angle == 0.0f) {
            PString31 name;
            name.AppendResource(kRoundKindNames + roundKind);
            Line(name, 261, y, kFixedFont, 255, 255, 255);
        } else if (angle == 30.0f) {
            const RoundRecord* record = gRoundTable.Find(round);
            const int32_t type = record ? static_cast<int32_t>(record->projectile) : 0;
            // Type 13 and any type outside 1 to 14 are left without a caption, as is a round that
            // has no record.
            if (InRange(type, 1, 14) && type != 13) {
                PString31 name;
                name.AppendResource(kRoundTypeNames + type);
                Line(name, 275, y - 3, 1, 255, 255, 255);
            }
        }
    }
}

// Names the passengers of a vehicle or, for a unit that is itself carried, the unit it is linked
// to. A vehicle with passengers takes the first branch and does not name a carrier. Nothing is
// told of another player's unit that is not active.
void UnitDataSheet::DrawCarriedUnits(int32_t& y)
{
    Unit& u = *unit;
    if (!u.IsLocalPlayers() && !u.IsActive())
        return;
    PString255 text;
    const bool known = IsKnown(u);
    if (u.kind == Unit::kVehicle && (u.passengers[0] || u.passengers[1])) {
        text.AppendResource(47266);
        // Tracks the first name written rather than the slot, because the first slot may be empty
        // while the second is filled.
        bool first = true;
        for (Unit* passenger : u.passengers) {
            if (!passenger)
                continue;
            if (!first)
                text.AppendCString(", ");
            passenger->AppendDisplayName(text, false);
            if (known) {
                text.AppendCString(" (");
                passenger->AppendFormationLevelShortName(text);
                text.AppendChar(')');
            }
            first = false;
        }
        y += 14;
        Line(text, 3, y, 1, 255, 255, 255);
    } else if (u.IsPassenger(false) && u.linkedUnit) {
        text.AppendResource(47267);
        u.linkedUnit->AppendDisplayName(text, false);
        // Leaves more room above than the passenger line does. y is not moved on, which is enough
        // because this is the last section of the page.
        Line(text, 3, y + 28, 1, 255, 255, 255);
    }
}
