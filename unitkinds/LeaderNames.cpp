// Leader surnames and rank titles, and the command tier that picks the title.
#include "unitkinds/LeaderNames.h"

#include "framework/PString.h"
#include "framework/Random.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/UnitRoster.h"

// Made at build time from data/surnames.
extern const char gSurnames0[430][14];
extern const char gSurnames1[520][14];
extern const char gSurnames2[1302][14];
extern const char gSurnames3[416][13];
extern const char gSurnames4[310][14];
extern const char gSurnames5[404][14];
extern const char gSurnames6[404][14];
extern const char gSurnames8[267][13];

namespace {

constexpr int32_t kNameDraws = 5000;
constexpr int32_t kRankTitleBase = 5900;
// The nine sets of the nations of the game data, then sets of our own for the nations with
// forces of their own (9 the US Army, 10 the British Army, 11 the German Army).
constexpr int32_t kRankSets = 12;

struct SurnameList {
    const char* entries;
    int32_t count;
    int32_t width;
};

// Nation 7 shares nation 4's list. Nation 6 has a list of its own, of nation 5's size: the two
// nations are different peoples (nation 6's names are British ones), so a shared list would give
// one nation's leaders the other's names. Only the texts shown differ: the draws (RandomInt of
// 404), the used-name marks (a row per nation either way) and a saved surname index (read modulo
// 404) are the same as with one shared list, so no battle plays or saves differently.
const SurnameList kLists[9] = {
    {&gSurnames0[0][0], 430, 14}, {&gSurnames1[0][0], 520, 14}, {&gSurnames2[0][0], 1302, 14},
    {&gSurnames3[0][0], 416, 13}, {&gSurnames4[0][0], 310, 14}, {&gSurnames5[0][0], 404, 14},
    {&gSurnames6[0][0], 404, 14}, {&gSurnames4[0][0], 310, 14}, {&gSurnames8[0][0], 267, 13},
};

bool IsListedNation(int32_t nation)
{
    return nation >= 0 && nation <= 8;
}

// Up to 5,000 draws of an index into the nation's list, each stored, until one whose mark is
// free; it is then marked. False when every draw found a given name. Above nation code 8 there
// is no row of marks: the first draw stands and nothing is marked.
bool DrawFreeSurname(int32_t nation, int32_t count, int16_t& index)
{
    if (!IsListedNation(nation)) {
        index = static_cast<int16_t>(RandomInt(count));
        return true;
    }
    uint8_t* marks = gUsedNameMarks[nation];
    for (int32_t draw = 0; draw < kNameDraws; ++draw) {
        const int32_t i = RandomInt(count);
        index = static_cast<int16_t>(i);
        if (marks[i] == 0) {
            marks[i] = 1;
            return true;
        }
    }
    return false;
}

} // namespace

int32_t SurnameCount(int32_t nation)
{
    return IsListedNation(nation) ? kLists[nation].count : kForeignSurnameCount;
}

int32_t SurnameWidth(int32_t nation)
{
    return IsListedNation(nation) ? kLists[nation].width : 0;
}

const char* SurnameAt(int32_t nation, int32_t index)
{
    if (!IsListedNation(nation))
        return nullptr;
    const SurnameList& list = kLists[nation];
    int32_t i = index % list.count;
    if (i < 0)
        i += list.count;
    return list.entries + static_cast<size_t>(i) * static_cast<size_t>(list.width);
}

int32_t RankTitleString(int32_t rankSet, int32_t tier)
{
    if (rankSet < 0 || rankSet >= kRankSets)
        rankSet = 0;
    if (tier < 0)
        tier = 0;
    if (tier > 5)
        tier = 5;
    return kRankTitleBase + 6 * rankSet + tier;
}

void Unit::AssignLeaderName()
{
    const int32_t nation = GetNationCode();
    const int32_t count = SurnameCount(nation);
    int16_t index = static_cast<int16_t>(nameCode);
    if (index != -1) {
        // A nation whose names are all given out starts again from the last draw.
        if (!DrawFreeSurname(nation, count, index) && IsListedNation(nation)) {
            for (int32_t i = 0; i < count; ++i)
                gUsedNameMarks[nation][i] = 0;
        }
        nameCode = static_cast<uint16_t>(index);
    }
    if (kind == kInfantry && IsSquad()) {
        auto* infantry = static_cast<InfantryUnit*>(this);
        int16_t second = static_cast<int16_t>(infantry->streamWord);
        DrawFreeSurname(nation, count, second);
        infantry->streamWord = static_cast<uint16_t>(second);
    }
}

void Unit::AppendLeaderName(PString& text, bool withRank)
{
    // A crew is led by the leader of the unit it belongs to: a gun's crew by the gun's, a towed
    // gun's by the tractor's. The chain is short; one read from a damaged file may loop, and then
    // the unit where the walk gives up shows its own leader.
    constexpr int kLongestChain = 8;
    Unit* leader = this;
    for (int step = 0; step < kLongestChain && leader->kind == kInfantry; ++step) {
        Unit* parent = static_cast<InfantryUnit*>(leader)->parentVehicle;
        if (!parent || parent == leader)
            break;
        leader = parent;
    }
    if (withRank) {
        text.LoadResource(
            RankTitleString(gForceTable.Row(leader->forceIndex).rankSet, leader->GetCommandTier()));
        text.AppendChar(' ');
    } else {
        text.Clear();
    }
    const int16_t index = static_cast<int16_t>(leader->nameCode);
    if (index < 0) {
        if (leader->ownName)
            text.Append(*leader->ownName);
        return;
    }
    if (const char* surname = SurnameAt(leader->GetNationCode(), index))
        text.AppendCString(surname);
}

int32_t InfantryUnit::GetCommandTier()
{
    if (splitPartner && !isLargerHalf)
        return 0;
    int32_t level = 0;
    if (IsHeadquarters(&level) && level > 0)
        return level + 1;
    if (IsSquad() || (parentVehicle && parentVehicle->kind == kVehicle))
        return 1;
    if (IsArtillerySpotter())
        return 2;
    return 0;
}

int32_t VehicleUnit::GetCommandTier()
{
    if (CountSubordinates(false) != 0)
        return 2;
    return HasWeapon(0) ? 1 : 0;
}
