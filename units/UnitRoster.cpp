/*
 * Gives units their roster, company, platoon and running numbers, and writes those numbers out as
 * text. Units are numbered one call at a time: the change in grouping value since the previous
 * unit, and whether this one is a headquarters, move a small state machine whose new state picks
 * the counters to raise or restart. That state and the running numbers are shared by both sides,
 * so the result depends on the order of calls: leaders must come before their men, and a fresh
 * sequence needs ResetUnitRoster first.
 */
#include "units/UnitRoster.h"

#include <cstring>

#include "framework/PString.h"
#include "unitkinds/InfantryUnit.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

uint8_t gUsedNameMarks[kNameMarkNations][kNameMarksPerNation] = {};

namespace {

constexpr uint32_t kEmplacedClass = 6;

struct SideCounters {
    int32_t roster = 0;
    int32_t teams = 0;
    int32_t sections = 0;
    int32_t vehicles = 0;
    int32_t companies = 0;
    int32_t others = 0;
};

// Running numbers inside the company and platoon being numbered.
struct Running {
    int32_t companyNumber = -1;
    int32_t companyPlatoon = 0;
    int32_t vehicles = 0;
    int32_t squads = 0;
    int32_t teams = -1;
    int32_t others = 0;
};

// Kept by side byte, as the units carry it.
PerSideByte<SideCounters> gSides;
Running gRunning;
int32_t gNumberingState = 0;
int32_t gPreviousGrouping = 0;

void RestartPlatoon()
{
    // Teams start one lower than the rest, so the first team of a platoon gets 0 while the first
    // squad or vehicle gets 1.
    gRunning.teams = -1;
    gRunning.squads = 0;
    gRunning.vehicles = 0;
    gRunning.others = 0;
}

// A vehicle counts only when it leads someone or has a leader's rating: a command tank without
// either is numbered as a vehicle.
bool CountsAsHeadquarters(Unit& unit, int32_t* level)
{
    *level = 0;
    // The level may already be filled in when a vehicle is turned down below, so callers must test
    // the answer before they use the level.
    if (!unit.IsHeadquarters(level))
        return false;
    return unit.kind != Unit::kVehicle || unit.leadership != 0 || unit.CountSubordinates(false) != 0;
}

// "team" or "sqd"; the two halves of a split squad are told apart as a and b.
void AppendInfantryKindWord(Unit& unit, PString& text)
{
    text.AppendResource(unit.IsSquad() ? 1821 : 1822);
    if (const auto* half = dynamic_cast<const InfantryUnit*>(&unit); half && half->splitPartner) {
        text.AppendChar('-');
        text.AppendChar(half->isLargerHalf ? 'a' : 'b');
    }
}

// The next state of the numbering for a unit d grouping steps from the one before.
int32_t NextState(int32_t state, int32_t d, bool hq, int32_t level)
{
    // State 1 leads a company, 2 stands directly under it, 3 leads a platoon and 4 belongs to it,
    // 5 leads a section and 6 belongs to it, and 0 is outside them. Starting from 0, a level 2
    // headquarters at grouping 0, a platoon headquarters at 1, two squads at 2 and another platoon
    // headquarters at 1 make steps of 0, 1, 1, 0, -1 and give states 1, 3, 4, 4, 3.
    for (;;) {
        switch (state) {
        case 1:
            d -= 1;
            [[fallthrough]];
        case 2:
            if (d >= 0)
                return hq ? 3 : 2;
            state = 0;
            continue;
        case 3:
            d -= 1;
            [[fallthrough]];
        case 4:
            if (d < -1) {
                state = 0;
                continue;
            }
            // One step up from the platoon's men is the depth of its leader, still inside the
            // company. With d set to 1, state 1 answers as for a unit directly under the company
            // leader: a headquarters opens the next platoon, another unit gets 2.
            if (d == -1) {
                state = 1;
                d = 1;
                continue;
            }
            return 4;
        case 5:
            d -= 1;
            [[fallthrough]];
        case 6:
            if (d >= 0)
                return 6;
            state = 0;
            continue;
        default:
            // Outside a formation only a headquarters of level 2 or lower opens one: level 2 a
            // company, a lower level a section.
            if (!hq || level > 2)
                return 0;
            return level == 2 ? 1 : 5;
        }
    }
}

// The unit's running number within its platoon or section, raised.
int32_t NextInPlatoon(Unit& unit)
{
    if (unit.kind == Unit::kVehicle)
        return ++gRunning.vehicles;
    if (unit.kind == Unit::kInfantry)
        return unit.IsSquad() ? ++gRunning.squads : ++gRunning.teams;
    return ++gRunning.others;
}

} // namespace

void ResetUnitRoster(bool full)
{
    if (full) {
        gSides = PerSideByte<SideCounters>{};
        std::memset(gUsedNameMarks, 0, sizeof gUsedNameMarks);
    }
    // The running numbers need no clearing here: from state 0 they are not read until a company or
    // section opens and restarts them.
    gNumberingState = 0;
    gPreviousGrouping = 0;
}

void Unit::AssignRosterNumber()
{
    int32_t level = 0;
    const bool hq = CountsAsHeadquarters(*this, &level);
    SideCounters& counters = gSides[side];
    rosterNumber = static_cast<uint16_t>(counters.roster++);
    const int32_t d = groupingValue - gPreviousGrouping;
    gPreviousGrouping = groupingValue;
    gNumberingState = NextState(gNumberingState, d, hq, level);

    uint32_t company = 0, platoon = 0, low = 0;
    switch (gNumberingState) {
    case 0:
        // A headquarters of level 3 or more keeps 0 in all three numbers and raises no counter but
        // the roster's.
        if (!(hq && level >= 3)) {
            if (kind == kVehicle) {
                // A gun in its emplacement is not counted among the vehicles.
                const VehicleTypeRecord* type = VehicleType();
                low = type && type->vehicleClass == kEmplacedClass
                          ? 0u
                          : static_cast<uint32_t>(++counters.vehicles);
            } else if (kind == kInfantry) {
                low = static_cast<uint32_t>(++counters.teams);
            } else {
                low = static_cast<uint32_t>(++counters.others);
            }
        }
        break;
    case 1:
        ++counters.companies;
        // Starting at -1 gives the company leader 0 and the first unit directly under it 1.
        gRunning.companyNumber = -1;
        gRunning.companyPlatoon = 0;
        [[fallthrough]];
    case 2:
        company = static_cast<uint32_t>(counters.companies);
        low = static_cast<uint32_t>(++gRunning.companyNumber);
        break;
    case 3:
        ++gRunning.companyPlatoon;
        RestartPlatoon();
        [[fallthrough]];
    case 4:
        company = static_cast<uint32_t>(counters.companies);
        platoon = static_cast<uint32_t>(gRunning.companyPlatoon);
        low = static_cast<uint32_t>(NextInPlatoon(*this));
        break;
    case 5:
        ++counters.sections;
        RestartPlatoon();
        [[fallthrough]];
    default:
        platoon = static_cast<uint32_t>(counters.sections);
        low = static_cast<uint32_t>(NextInPlatoon(*this));
        break;
    }
    // The masks hold the numbers to their field widths: company 1024 would wrap to 0, and so would
    // 2048 in the other two.
    SetFormationWord(company & 0x3FF, platoon & 0x7FF, low & 0x7FF);
}

void Unit::AppendFormationLevelShortName(PString& text)
{
    int32_t level = 0;
    if (CountsAsHeadquarters(*this, &level))
        text.AppendResource(1826);
    else if (kind == kVehicle || (kind == kInfantry && IsPassenger(false)))
        text.AppendResource(1820);
    else if (kind == kInfantry)
        text.AppendResource(IsSquad() ? 1821 : 1822);
    else
        text.AppendResource(1823);
}

void Unit::AppendFormationLabel(PString& text)
{
    int32_t level = 0;
    bool written = false;
    if (CountsAsHeadquarters(*this, &level)) {
        text.AppendResource(1826);
        // Tracks whether a comma is due. A unit numbered 0 that is no headquarters writes nothing
        // for itself, so its label opens with the platoon or company.
        written = true;
    } else if (GetFormationLowNumber() != 0) {
        text.AppendNumber(static_cast<int32_t>(GetFormationLowNumber()));
        text.AppendChar(' ');
        if (kind == kVehicle || (kind == kInfantry && IsPassenger(false)))
            text.AppendResource(1820);
        else if (kind == kInfantry)
            AppendInfantryKindWord(*this, text);
        else
            text.AppendResource(1823);
        written = true;
    }
    if (GetFormationNumber() != 0) {
        if (written)
            text.AppendCString(", ");
        text.AppendNumber(static_cast<int32_t>(GetFormationNumber()));
        text.AppendChar(' ');
        text.AppendResource(1824);
        written = true;
    }
    const uint32_t company = GetFormationTopNumber();
    if (company != 0) {
        if (written)
            text.AppendCString(", ");
        // Company 1 is written A and 26 is Z; from 27 on the number itself is written.
        if (company <= 26)
            text.AppendChar(static_cast<char>('A' + company - 1));
        else
            text.AppendNumber(static_cast<int32_t>(company));
        text.AppendChar(' ');
        text.AppendResource(1825);
    }
}
