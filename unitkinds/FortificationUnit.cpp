// The fortification kind: subtypes, set-up, stream, placement and the small slot answers.
#include "unitkinds/FortificationUnit.h"

#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/Operation.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "map/Battlefield.h"
#include "units/UnitFactory.h"

namespace {

constexpr int32_t kLongNames = 5300;
constexpr int32_t kShortNames = 5400;
constexpr float kHeight = 2.8f;
constexpr float kMarkerHeight = 25.0f;
// The box is a square of the larger side, with room to spare, when a fortification is made; a
// stream's box follows its two sides.
constexpr float kCreatedBoxScale = 1.8f;
constexpr float kReadBoxScale = 3.6f;
constexpr float kFixedScale = 100.0f;

struct SubtypeRow {
    float length;
    float width;
    float value;
};

// Length (across the heading) and width (along it) when made, and the point value.
constexpr SubtypeRow kSubtypes[11] = {
    {25.0f, 8.5f, 15.0f}, {25.0f, 5.0505051f, 10.0f}, {20.0f, 6.0f, 5.0f},  {15.0f, 15.0f, 10.0f},
    {20.0f, 20.0f, 7.0f}, {20.0f, 20.0f, 12.0f},      {12.0f, 12.0f, 4.0f}, {20.0f, 20.0f, 0.0f},
    {20.0f, 20.0f, 0.0f}, {20.0f, 20.0f, 0.0f},       {20.0f, 20.0f, 0.0f},
};

// The map a placement is tested on: the battle's, else the operation's.
const Battlefield* PlacementMap()
{
    if (gBattle)
        return gBattle->GetBattlefield();
    return gOperation ? gOperation->GetBattlefield() : nullptr;
}

bool IsTrenchGround(int32_t t)
{
    return (t >= 0 && t <= 4) || (t >= 10 && t <= 13) || (t >= 20 && t <= 24) || (t >= 27 && t <= 34);
}

} // namespace

float gFortificationSpotRange = 1200.0f;

FortificationUnit::FortificationUnit() : Unit(kFortification)
{
    detonations = 0;
    revealedThisPhase = 0;
}

FortificationUnit::~FortificationUnit()
{
    ReleasePictures();
}

void FortificationUnit::ReleasePictures()
{
    for (PictureResource*& picture : pictures)
        DeleteAndNull(picture);
}

int32_t FortificationUnit::Subtype() const
{
    return typeIndex >= 0 && typeIndex <= 10 ? typeIndex : static_cast<int32_t>(kUnnamed);
}

bool FortificationUnit::IsMarker() const
{
    const int32_t s = Subtype();
    return s == kTargetPoint || s == kLargeFlag || s == kSmallFlag || s == kReinforcementMarker;
}

bool FortificationUnit::IsMineField() const
{
    const int32_t s = Subtype();
    return s == kPersonnelMines || s == kTankMines || s == kMineChain;
}

void FortificationUnit::InitialiseFromType(int32_t subtype, int32_t newForceIndex, float px, float py,
                                           float heading)
{
    typeIndex = subtype;
    Initialise(px, py, heading, newForceIndex, 2);
    const SubtypeRow& row = kSubtypes[Subtype()];
    float height = kHeight;
    const int32_t s = Subtype();
    if (s == kLargeFlag || s == kSmallFlag || s == kReinforcementMarker) {
        height = kMarkerHeight;
        spottedLevel = kRevealed;
    }
    const float larger = std::max(row.length, row.width);
    Set(0.0f, 0.0f, 0.0f, larger * kCreatedBoxScale, larger * kCreatedBoxScale, height);
    halfWidth = row.width * 0.5f;
    halfLength = row.length * 0.5f;
}

void FortificationUnit::Write(FileStream& stream)
{
    Unit::Write(stream);
    stream.WriteZeros(kReservedBytes);
    stream.WriteUInt8(static_cast<uint8_t>(detonations));
    stream.WriteFixed16(halfWidth, kFixedScale);
    stream.WriteFixed16(halfLength, kFixedScale);
}

void FortificationUnit::Read(FileStream& stream)
{
    Unit::Read(stream);
    stream.Skip(kReservedBytes);
    const int32_t count = static_cast<int8_t>(stream.ReadUInt8());
    detonations = static_cast<int8_t>(std::clamp<int32_t>(count, 0, kMaxDetonations));
    halfWidth = stream.ReadFixed16(kFixedScale);
    halfLength = stream.ReadFixed16(kFixedScale);
    Set(0.0f, 0.0f, 0.0f, halfWidth * kReadBoxScale, halfLength * kReadBoxScale, kHeight);
}

void FortificationUnit::InitialiseForType()
{
    Unit::InitialiseForType();
    ReleasePictures();
    if (!gApplication)
        return;
    switch (Subtype()) {
    case kWire:
        pictures[0] = gApplication->NewPictureVariant0(1211);
        break;
    case kTargetPoint:
        pictures[2] = gApplication->NewPictureVariant0(1221);
        break;
    case kPersonnelMines:
        pictures[1] = gApplication->NewPictureVariant0(1220);
        break;
    case kTankMines:
    case kMineChain:
        pictures[1] = gApplication->NewPictureVariant0(1224);
        break;
    case kReinforcementMarker:
        pictures[0] = gApplication->NewPictureVariant0(10040);
        pictures[1] = gApplication->NewPictureVariant0(10041);
        break;
    default:
        break;
    }
}

void FortificationUnit::ComputeFootprint(float xs[8], float ys[8], bool absolute) const
{
    constexpr float kRadians = 0.0174533f;
    const float c = static_cast<float>(std::cos(static_cast<double>(facing * kRadians)));
    const float s = static_cast<float>(std::sin(static_cast<double>(facing * kRadians)));
    // W along the heading, L across it.
    const float wx = halfWidth * c, wy = halfWidth * s;
    const float lx = halfLength * s, ly = -halfLength * c;
    const float px[8] = {lx - wx, -lx - wx, -lx + wx, lx + wx, 0.8f * lx, -0.8f * lx, -wx, wx};
    const float py[8] = {ly - wy, -ly - wy, -ly + wy, ly + wy, 0.8f * ly, -0.8f * ly, -wy, wy};
    for (int i = 0; i < 8; ++i) {
        xs[i] = px[i] + (absolute ? x : 0.0f);
        ys[i] = py[i] + (absolute ? y : 0.0f);
    }
}

bool FortificationUnit::CanEnter(float px, float py, int32_t)
{
    if (IsMarker())
        return true;
    float xs[9], ys[9];
    ComputeFootprint(xs, ys, false);
    xs[8] = ys[8] = 0.0f;
    const Battlefield* map = PlacementMap();
    const int32_t s = Subtype();
    const bool mines = s == kPersonnelMines || s == kTankMines;
    // The centre first: a trench on a road, or mines behind a fence, are accepted by it alone.
    for (int i = 8; i >= 0; --i) {
        const int32_t t = map ? map->TerrainAt(px + xs[i], py + ys[i]) : 0;
        if (s == kTrench) {
            if (t == 5 || t == 6 || t == 7 || t == 14 || t == 17)
                return true;
            if (!IsTrenchGround(t))
                return false;
            continue;
        }
        if (mines && t == 43)
            return true;
        if (t == 37 || !Battlefield::IsBasicTerrainType(t))
            return false;
        if (mines && (t == 14 || t == 15 || t == 17 || t == 26))
            return false;
    }
    return true;
}

bool FortificationUnit::CanBePlacedAt(float px, float py)
{
    return IsMarker() || Unit::CanBePlacedAt(px, py);
}

bool FortificationUnit::ClearTargets()
{
    const bool kept = Unit::ClearTargets();
    return Subtype() == kTargetPoint ? true : kept;
}

float FortificationUnit::RollValueAtPosition(int32_t)
{
    return -1.0f;
}

bool FortificationUnit::CanMoveNow()
{
    return false;
}

void FortificationUnit::BeginActionPhase()
{
    Unit::BeginActionPhase();
    revealedThisPhase = 0;
}

bool FortificationUnit::IsMobile()
{
    return false;
}

bool FortificationUnit::IsVehicleOrMobile()
{
    const int32_t s = Subtype();
    return s == kRoadblock || s == kTrench || s == kWire;
}

bool FortificationUnit::IsSeenByViewer()
{
    return gBattle && gBattle->inSetup ? Unit::IsSeenByViewer() : false;
}

void FortificationUnit::RecoverStress() {}

void FortificationUnit::AppendDisplayName(PString& text, bool longForm)
{
    const int32_t s = Subtype();
    if (s == kUnnamed)
        return;
    text.AppendResource((longForm ? kLongNames : kShortNames) + s);
}

bool FortificationUnit::MayHide()
{
    return false;
}

float FortificationUnit::GetValue(int32_t, int32_t)
{
    return kSubtypes[Subtype()].value;
}

float FortificationUnit::GetAvailabilityFactor()
{
    const int32_t s = Subtype();
    const int32_t nation = GetNationCode();
    if (((s == kTrench || s == kWire) && nation == 5) || (s == kTargetPoint && nation == 0))
        return 0.9f;
    return 1.0f;
}

void FortificationUnit::ApplyModelScale(float*, float, float, float) {}

void RegisterFortificationKind()
{
    RegisterUnitKind(Unit::kFortification, [] { return static_cast<Unit*>(new FortificationUnit()); });
    RegisterUnitSetUp(Unit::kFortification,
                      [](Unit* unit, int32_t type, int32_t forceIndex, int32_t, int32_t) {
                          if (auto* fortification = dynamic_cast<FortificationUnit*>(unit))
                              fortification->InitialiseFromType(type, forceIndex, 0.0f, 0.0f, 0.0f);
                      });
}
