#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/Operation.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/GridIndex.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"
#include "map/MapStructure.h"
#include "units/fire/CraterFigures.h"

namespace {

PointerList* CloneList(const PointerList* list)
{
    return list ? static_cast<PointerList*>(list->Clone()) : nullptr;
}

// Ground that takes a mark; more ground adds the wet and built-over kinds, special the craters.
bool TakesMark(int32_t type, bool moreGround, bool special)
{
    switch (type) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 11:
    case 12:
    case 13:
    case 20:
    case 21:
    case 22:
    case 23:
    case 24:
    case 27:
    case 28:
    case 29:
    case 30:
    case 31:
    case 32:
    case 33:
    case 34:
        return true;
    case 14:
    case 15:
    case 17:
    case 25:
    case 35:
        return moreGround;
    case 5:
    case 6:
    case 7:
    case 8:
        return special;
    default:
        return false;
    }
}

const Scenario* BattleOrOperation()
{
    if (gBattle)
        return gBattle;
    return gOperation;
}

} // namespace

uint8_t Battlefield::LightImpactLevel(int32_t type)
{
    switch (type) {
    case 26:
    case 45:
    case 47:
    case 48:
        return 1;
    case 46:
    case 49:
    case 50:
        return 2;
    default:
        return 3;
    }
}

void Battlefield::SpawnCellEffects()
{
    if (cellEffect_.IsEmpty())
        return;
    for (int32_t x = width_ - 1; x >= 0; --x)
        for (int32_t y = height_ - 1; y >= 0; --y)
            if (CellEffectLevel(x, y) != 0)
                SpawnCellEffect(x, y);
}

void Battlefield::FireSpreadWeights(int32_t windStrength, float direction, float weights[3][3])
{
    static constexpr float kSpreadStrength[4] = {0.0f, 0.4f, 0.8f, 1.2f};
    const float W = kSpreadStrength[windStrength < 0 ? 0 : (windStrength > 3 ? 3 : windStrength)];
    constexpr double kDegreesToRadians = 0.017453292519444445;
    // Theta is where the wind blows toward; phi the same turned back by 45 degrees.
    const double theta = (direction + 180.0) * kDegreesToRadians;
    const double phi = (direction + 180.0 - 45.0) * kDegreesToRadians;
    const float c = W * static_cast<float>(std::cos(theta)), s = W * static_cast<float>(std::sin(theta));
    const float a = W * static_cast<float>(std::cos(phi)), b = W * static_cast<float>(std::sin(phi));
    // [dx + 1][dy + 1]
    const float table[3][3] = {
        {1.0f - a, 1.0f - c, 1.0f + b}, {1.0f - s, 1.0f, 1.0f + s}, {1.0f - b, 1.0f + c, 1.0f + a}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            weights[i][j] = table[i][j] < 1.0f ? table[i][j] * 0.5f + 0.5f : table[i][j];
}

float Battlefield::FireSpreadBase(int32_t groundCover)
{
    switch (groundCover) {
    case 20:
    case 22:
    case 24:
    case 30:
    case 32:
    case 34:
    case 49:
        return 0.25f;
    case 21:
    case 23:
    case 31:
    case 33:
        return 0.5f;
    default:
        return 0.0f;
    }
}

void Battlefield::SpreadFire()
{
    if (cellEffect_.IsEmpty() || cells_.IsEmpty())
        return;
    float weights[3][3];
    FireSpreadWeights(gBattle ? gBattle->conditionL : 0, gBattle ? gBattle->direction : 0.0f, weights);
    // One sweep in place: a cell lit early in the sweep spreads again later in it.
    for (int32_t x = 0; x < width_; ++x) {
        for (int32_t y = 0; y < height_; ++y) {
            const int32_t level = CellEffectLevel(x, y);
            if (level == 0)
                continue;
            const float cx = (static_cast<float>(x) + 0.5f) * kCellMetres;
            const float cy = (static_cast<float>(y) + 0.5f) * kCellMetres;
            if (level < 4) {
                RollImpactAt(cx, cy, 0.005f, true);
                continue;
            }
            const float base = FireSpreadBase(Cell(x, y).terrainCode);
            if (base == 0.0f)
                continue;
            for (int32_t dx = -1; dx <= 1; ++dx) {
                for (int32_t dy = -1; dy <= 1; ++dy) {
                    if ((dx == 0 && dy == 0) || !IsCellInside(x + dx, y + dy) ||
                        CellEffectLevel(x + dx, y + dy) != 0)
                        continue;
                    RollImpactAt(cx + static_cast<float>(dx) * kCellMetres,
                                 cy + static_cast<float>(dy) * kCellMetres,
                                 base * 0.0005f * weights[dx + 1][dy + 1], false);
                }
            }
        }
    }
}

void Battlefield::SaveTurnStartState()
{
    if (!cellEffect_.IsEmpty() && cellEffectAtTurnStart_.Count() == cellEffect_.Count())
        cellEffectAtTurnStart_.CopyFrom(cellEffect_.As<uint8_t>());
    collapseList_.clear();
    DeleteAndNull(structuresAtTurnStart_);
    structuresAtTurnStart_ = CloneList(structures_);
    DeleteAndNull(groundMarksAtTurnStart_);
    groundMarksAtTurnStart_ = CloneList(groundMarks_);
    DeleteAndNull(secondGroundMarksAtTurnStart_);
    secondGroundMarksAtTurnStart_ = CloneList(secondGroundMarks_);
    DeleteAndNull(smokeCloudsAtTurnStart_);
    smokeCloudsAtTurnStart_ = CloneList(smokeClouds_);
}

void Battlefield::RestoreTurnStartState(PointerList* events)
{
    if (!cellEffect_.IsEmpty() && cellEffectAtTurnStart_.Count() == cellEffect_.Count())
        cellEffect_.CopyFrom(cellEffectAtTurnStart_.As<uint8_t>());
    heavyFireCells_ = -1;
    // The fires and structures of the turn's start come back: the blocks' tops are taken again.
    InvalidateView();
    collapseList_.clear();
    // Without a snapshot (no turn computed yet) the live lists are the turn's start.
    auto restore = [](PointerList*& live, const PointerList* copy) {
        if (!copy)
            return;
        DeleteAndNull(live);
        live = CloneList(copy);
    };
    restore(structures_, structuresAtTurnStart_);
    restore(groundMarks_, groundMarksAtTurnStart_);
    restore(secondGroundMarks_, secondGroundMarksAtTurnStart_);
    restore(smokeClouds_, smokeCloudsAtTurnStart_);
    if (!events)
        return;
    for (int k = 0; k < events->Count(); ++k) {
        const auto* event = static_cast<const BattleEvent*>(events->GetAt(k));
        if (event->kind != BattleEvent::EventStructureHit)
            continue;
        MapStructure* structure = FindStructureAt(event->x, event->y);
        if (structure && !structure->destroyed)
            structure->StampFootprint();
    }
}

void Battlefield::ImpactAt(float x, float y, bool heavy, bool post)
{
    if (!(x >= 0.0f) || !(y >= 0.0f))
        return;
    const int64_t cx = TruncToIndex(x * 0.05f), cy = TruncToIndex(y * 0.05f);
    if (cx >= width_ || cy >= height_ || cellEffect_.IsEmpty())
        return;
    uint8_t& level = CellEffectLevel(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
    const uint8_t old = level;
    if (post && !heavy && old > 0 && old < 4 && RandomInt(4) == 0)
        heavy = true;
    if (!(old == 0 || (heavy && old < 4)))
        return;
    const float centreX = (static_cast<float>(cx) + 0.5f) * kCellMetres;
    const float centreY = (static_cast<float>(cy) + 0.5f) * kCellMetres;
    const uint8_t raised =
        static_cast<uint8_t>(LightImpactLevel(TerrainAt(centreX, centreY)) + (heavy ? 4 : 0));
    if (raised == old)
        return;
    level = raised;
    // A fire changes what can be seen through the cell: its half-diagonal reaches every corner.
    InvalidateSightCacheNear(centreX, centreY, 14.142f);
    // Its flames rise above the block's ground: the blocks are classified again with them.
    InvalidateView();
    if (post && gBattle) {
        BattleEvent* event = gBattle->AddEvent(0);
        event->kind = BattleEvent::EventImpact;
        event->x = x;
        event->y = y;
        event->heavy = heavy ? 1 : 0;
        SpawnCellEffect(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
    }
}

void Battlefield::RollImpactAt(float x, float y, float chance, bool heavyAllowed)
{
    const int32_t type = TerrainAt(x, y);
    const Scenario* scenario = BattleOrOperation();
    if (type < 45) {
        // By the state of the ground, very dry (0) to deep snow (8).
        static const float kSeasonFactors[9] = {2.5f, 1.3f, 1.0f, 0.8f, 0.8f, 0.6f, 0.8f, 0.8f, 0.6f};
        const int32_t season = scenario ? scenario->SeasonCode() : 2;
        if (season >= 0 && season <= 8)
            chance *= kSeasonFactors[season];
        // Rain (weather 2, and 3, fog and rain) damps it further.
        if (gBattle && (gBattle->weatherCode == 2 || gBattle->weatherCode == 3))
            chance *= 0.6f;
    }
    switch (type) {
    case 20:
    case 21:
    case 22:
    case 30:
    case 31:
    case 32:
        chance *= 0.3f;
        break;
    case 23:
    case 33:
        chance *= gBattle && gBattle->season == 1 ? 2.0f : 0.75f;
        break;
    case 24:
    case 34:
        chance *= 2.0f;
        break;
    case 26:
        chance *= 3.0f;
        break;
    case 45:
        chance *= 6.0f;
        break;
    case 46:
        chance *= 0.4f;
        break;
    case 47:
    case 49:
    case 50:
        chance *= 1.5f;
        break;
    case 48:
        chance *= 4.0f;
        break;
    default:
        return;
    }
    // By the temperature, hot (0) to extreme cold (5).
    static const float kTemperatureFactors[6] = {2.0f, 1.5f, 1.0f, 0.9f, 0.75f, 0.6f};
    const int32_t temperature = scenario ? scenario->Environment() : 2;
    if (temperature >= 0 && temperature <= 5)
        chance *= kTemperatureFactors[temperature];
    if (RandomUnit() < chance) {
        const bool heavy = heavyAllowed && RandomUnit() < chance * 0.5f - 0.25f;
        ImpactAt(x, y, heavy, true);
    }
}

bool Battlefield::ImpactMarkSize(float x, float y, float blastSize, bool forceLarge, bool moreGround,
                                 bool special, float* size, bool* large) const
{
    if (!(x >= 0.0f && x < widthMetres_ && y >= 0.0f && y < heightMetres_))
        return false;
    const int32_t type = TerrainAt(x, y);
    if (!TakesMark(type, moreGround, special))
        return false;
    if (special) {
        *size = 5.0505051612854f;
        *large = true;
    } else {
        *large = forceLarge || RandomUnit() + blastSize * 0.0013f > 1.05f;
        *size = ImpactMarkAcross(blastSize);
        if (moreGround && !TakesMark(type, false, false))
            *size *= 0.6f;
    }
    return *size > kSmallestImpactMark;
}

namespace {

// The turn and depth of a new mark: taken from its position when asked (so that the same point
// always gives the same mark), else drawn.
void MarkTurnAndDepth(float x, float y, bool special, float angle, bool positionDerived, float* outAngle,
                      float* outDepth)
{
    const float f = x * 1.74f + y * 1.33f;
    const float frac = f - std::nearbyint(f);
    if (special)
        *outAngle = angle + 90.0f;
    else if (positionDerived)
        *outAngle = frac * 360.0f;
    else
        *outAngle = RandomFloat(360.0f);
    if (special)
        *outDepth = RandomFloat(0.01f) - 0.005f;
    else if (positionDerived)
        *outDepth = frac * 0.05f - 0.025f;
    else
        *outDepth = RandomFloat(0.05f) - 0.025f;
}

} // namespace

GroundMark* Battlefield::AddImpactEvents(float x, float y, float blastSize, bool forceLarge, bool moreGround,
                                         bool special, float angle, SideNumber side, bool positionDerived)
{
    float size = 0.0f;
    bool large = false;
    if (!ImpactMarkSize(x, y, blastSize, forceLarge, moreGround, special, &size, &large))
        return nullptr;

    // Marks dug in the set-up phase need no replay: nothing is recorded for them, and the event
    // list is emptied as set-up ends anyway. Every mark of the action phase is recorded, since the
    // rewind before the replay takes it off the map and only its event brings it back.
    const bool standalone = !gBattle || gBattle->inSetup;
    const int32_t existing = MapRecordKindAt(x, y);
    if (!large && existing == 2)
        return nullptr;
    if (large && existing == 1 && toolMode_ == 0 && !standalone) {
        BattleEvent* removal = gBattle->AddEvent(0);
        removal->kind = BattleEvent::EventDebrisRemoved;
        removal->x = x;
        removal->y = y;
        RemoveItemAt(*removal);
        removal->dueStep = static_cast<int16_t>(removal->dueStep + 4);
    }

    BattleEvent* event = standalone ? new BattleEvent : gBattle->AddEvent(0);
    event->kind = BattleEvent::EventDebrisAdded;
    event->x = x;
    event->y = y;
    event->size = size;
    event->value = side.Value();
    event->markKind = special ? 3 : (large ? 2 : 1);
    MarkTurnAndDepth(x, y, special, angle, positionDerived, &event->angle, &event->depth);
    GroundMark* mark = AddDebris(*event);
    event->dueStep = static_cast<int16_t>(event->dueStep + 4);
    if (standalone)
        delete event;
    return mark;
}

GroundMark* Battlefield::MakeImpactMark(float x, float y, float blastSize, bool forceLarge, bool moreGround,
                                        bool special, float angle, SideNumber side,
                                        bool positionDerived) const
{
    float size = 0.0f;
    bool large = false;
    if (!ImpactMarkSize(x, y, blastSize, forceLarge, moreGround, special, &size, &large))
        return nullptr;
    if (!large && MapRecordKindAt(x, y) == 2)
        return nullptr;
    float turn = 0.0f, depth = 0.0f;
    MarkTurnAndDepth(x, y, special, angle, positionDerived, &turn, &depth);
    auto* mark = new GroundMark;
    mark->SetUp(*this, special ? 3 : (large ? 2 : 1), x, y, size, turn, depth, side.Value());
    return mark;
}

GroundMark* Battlefield::AddDebris(const BattleEvent& event)
{
    PointerList* list = nullptr;
    if (event.markKind == 2 || event.markKind == 3)
        list = groundMarks_;
    else if (event.markKind == 0 || event.markKind == 1)
        list = secondGroundMarks_;
    if (!list)
        return nullptr;
    auto* mark = new GroundMark;
    mark->SetUp(*this, event.markKind, event.x, event.y, event.size, event.angle, event.depth, event.value);
    list->Append(mark);
    return mark;
}

void Battlefield::RemoveItemAt(const BattleEvent& event)
{
    if (GroundMark* mark = FindMapItemNear(secondGroundMarks_, event.x, event.y))
        secondGroundMarks_->Remove(mark, true);
}

void Battlefield::MarkItemAt(float x, float y)
{
    if (GroundMark* mark = FindMapItemNear(groundMarks_, x, y))
        mark->revealed = 1;
}

int32_t Battlefield::MapRecordKindAt(float x, float y) const
{
    if (const GroundMark* mark = FindMapItemNear(groundMarks_, x, y))
        return mark->kind;
    if (FindMapItemNear(secondGroundMarks_, x, y))
        return 1;
    return 0;
}

void Battlefield::HitStructureAt(float x, float y, int32_t dueStep)
{
    if (MapStructure* structure = FindStructureAt(x, y)) {
        const bool standing = !structure->destroyed;
        structure->ApplyHit(false);
        // What falls in the replay goes up in a cloud of dust and rubble from the hit's own step:
        // the large cloud whatever fell, a wall or a shed as a house. What fell is told by the dust
        // marks laid when the minute was computed, which screen sight and are sized by the kind.
        if (standing && structure->destroyed && gBattle)
            gBattle->SpawnBlastAt(structure->CentreX(), structure->CentreY(), true, dueStep);
    }
    // Only the replay runs this, each time it plays the hit (it may be rewound and played again).
    // The cell's decoration is chosen again from the game's generator seeded with the point: every
    // playing leaves the same rubble and the generator in the same state, however much or far the
    // replay was watched.
    SeedRandom(static_cast<uint32_t>(static_cast<int32_t>(TruncToIndex(x + y))));
    if (x >= 0.0f && y >= 0.0f) {
        const int64_t cx = TruncToIndex(x * 0.05f), cy = TruncToIndex(y * 0.05f);
        if (cx < width_ && cy < height_) {
            const int32_t cellX = static_cast<int32_t>(cx), cellY = static_cast<int32_t>(cy);
            ChooseBlockDecoration(cellX, cellY, gRandom);
            if (loadedPictures_) {
                for (int32_t k = 0; k < kDecorationSlotCount; ++k) {
                    const DecorationSlot slot = DecorationSlotAt(cellX, cellY, k);
                    if (slot.IsEmpty())
                        break;
                    LoadDecorationTexture(slot.Kind(), slot.Variant());
                }
            }
        }
    }
}

void Battlefield::ApplyStructureEvent(const BattleEvent& event)
{
    if (MapStructure* structure = FindStructureAt(event.x, event.y)) {
        structure->damage = event.damagePoints;
        structure->destroyed = event.destroyed;
    }
}

void Battlefield::ClearCellDecorationAt(float x, float y)
{
    if (!(x >= 0.0f) || !(y >= 0.0f) || cells_.IsEmpty())
        return;
    const int64_t cx = TruncToIndex(x * 0.05f), cy = TruncToIndex(y * 0.05f);
    if (cx >= width_ || cy >= height_)
        return;
    CellRecord& cell = Cell(static_cast<int32_t>(cx), static_cast<int32_t>(cy));
    cell.state = static_cast<uint8_t>((cell.state & 0xE0) | 12);
}

void Battlefield::SpawnCellEffect(int32_t cellX, int32_t cellY)
{
    if (!gBattle)
        return;
    BattleEvent* event = gBattle->AddEvent(0);
    // Spread the cells' sounds over the second before, so that they do not all start at once.
    const int32_t due = event->dueStep - (RandomInt(40) + 1);
    event->dueStep = static_cast<int16_t>(due < -1 ? -1 : due);
    event->kind = BattleEvent::EventSound;
    const float x = (static_cast<float>(cellX) + 0.5f) * kCellMetres;
    const float y = (static_cast<float>(cellY) + 0.5f) * kCellMetres;
    const float z = static_cast<float>(GroundHeight(x, y));
    event->x = x;
    event->y = y;
    event->height = z;
    event->sidePosition.Fill({x, y, z});
    event->heard.Fill(1);
    event->soundCode = 5;
    event->soundNumber = 300;
    event->playAlways = 1;
}

// A point west or south of the map lies outside the grid (level 0), even within 20 m of the edge
// where truncating toward zero would name the first column or row.
bool Battlefield::TestCellEffect(float x, float y, uint8_t* level) const
{
    if (level)
        *level = 0;
    if (!(x >= 0.0f) || !(y >= 0.0f) || cellEffect_.IsEmpty())
        return false;
    const int64_t cx = TruncToIndex(x * 0.05f), cy = TruncToIndex(y * 0.05f);
    if (cx >= width_ || cy >= height_)
        return false;
    const uint8_t value = cellEffect_.At<uint8_t>(static_cast<uint32_t>(cx), static_cast<uint32_t>(cy));
    if (level)
        *level = value;
    return value > 4;
}
