// One unit in the 3-D battlefield view: shown or skipped, sized for the scale option and its
// distance, culled, placed, drawn, and everything that sits with it on the ground and on the screen.
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "battle/OptionBytes.h"
#include "framework/Application.h"
#include "framework/Rect.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "models/UnitDrawing.h"
#include "render/Renderer.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/Unit.h"

// clang-format off
const float gUnitSizeTables[3][5][9] = {
    {{1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f},
     {1.02f, 1.17f, 1.3f, 1.3f, 1.3f, 1.5f, 1.75f, 1.87f, 1.95f},
     {1.05f, 1.35f, 1.6f, 1.7f, 1.75f, 2.0f, 2.5f, 2.75f, 3.0f},
     {1.14f, 1.55f, 1.95f, 2.15f, 2.25f, 2.1f, 2.61f, 2.85f, 3.0f},
     {1.2f, 1.75f, 2.25f, 2.45f, 2.55f, 2.4f, 3.0f, 3.3f, 3.5f}},
    {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {0.22f, 0.22f, 0.25f, 0.27f, 0.29f, 0.3f, 0.3f, 0.33f, 0.36f},
     {0.38f, 0.37f, 0.41f, 0.43f, 0.45f, 0.45f, 0.45f, 0.5f, 0.53f},
     {0.47f, 0.46f, 0.48f, 0.5f, 0.52f, 0.6f, 0.6f, 0.65f, 0.68f},
     {0.7f, 0.62f, 0.55f, 0.64f, 0.71f, 0.7f, 0.7f, 0.75f, 0.78f}},
    {{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f},
     {0.1f, 0.1f, 0.13f, 0.14f, 0.15f, 0.03f, 0.1f, 0.15f, 0.18f},
     {0.19f, 0.18f, 0.19f, 0.2f, 0.21f, 0.04f, 0.15f, 0.23f, 0.26f},
     {0.24f, 0.23f, 0.24f, 0.25f, 0.26f, 0.05f, 0.2f, 0.3f, 0.33f},
     {0.27f, 0.26f, 0.27f, 0.28f, 0.29f, 0.06f, 0.22f, 0.33f, 0.36f}},
};
// clang-format on

float gDrawnModelScale = 1.0f;

namespace {

constexpr int32_t kPlacingScreenMode = 4;
constexpr int32_t kReplayScreenMode = 8;
constexpr int32_t kAlertScreenMode = 13;
constexpr int32_t kBandScreenMode = 14;
// A fortification of this type is the own side's secret (a target reference point).
constexpr int32_t kOwnSideOnlyFortType = 3;
// Terrain on which infantry stands a little higher (its figures would sink into it).
constexpr int32_t kRaisedInfantryTerrain = 8;
// Camouflage marks of hiding infantry: a large one for squads and weapon teams.
constexpr float kLargeCamouflage = 700.0f;
constexpr float kSmallCamouflage = 420.0f;

int8_t PassOption(int offset)
{
    return gGameContext ? gGameContext->Option(offset) : 0;
}

int32_t ScreenMode()
{
    return gGameContext ? gGameContext->ScreenMode() : 0;
}

int32_t ViewerLevel(const Battlefield& map)
{
    return map.ViewLevel(Battlefield::ViewedSide());
}

// Snow-covered ground: ground conditions 6 to 8.
bool SnowSeason()
{
    const int32_t code = gBattle ? gBattle->SeasonCode() : 0;
    return code >= 6 && code <= 8;
}

uint16_t Pixel(int r, int g, int b)
{
    return gApplication ? gApplication->MakePixel(r, g, b) : 0;
}

// The kinds by their classes: a unit of another class that only carries a kind's number draws as
// the base unit does.
InfantryUnit* AsInfantry(Unit* unit)
{
    return dynamic_cast<InfantryUnit*>(unit);
}

VehicleUnit* AsVehicle(Unit* unit)
{
    return dynamic_cast<VehicleUnit*>(unit);
}

// The order path and the target line of an infantry unit or a vehicle (step a of the kinds).
void DrawPathAndTarget(Unit* unit, bool picking)
{
    const int8_t paths = PassOption(ShowAllPathsTargetsOption);
    const bool selected = gBattle && gBattle->selectedUnit == unit;
    const int32_t mode = ScreenMode();
    if (!(selected || paths != 0) || !unit->IsSeenByViewer() || mode == kReplayScreenMode ||
        mode == kAlertScreenMode || !(mode == 0 || !picking))
        return;
    if (selected || paths != 2)
        unit->DrawOrderPath();
    if (paths != 1)
        unit->DrawTargetLineAndLabel(true);
}

// The covered arc, outside the pick pass, for the units the option asks for.
void MaybeDrawCoveredArc(Unit* unit)
{
    const int8_t arcs = PassOption(CoveredArcsOption);
    const bool selected = gBattle && gBattle->selectedUnit == unit;
    if (unit->active && unit->coverArcSet && arcs != 0 && unit->IsLocalPlayers() && (arcs == 2 || selected) &&
        unit->IsEffective())
        unit->DrawCoveredArc();
}

// The mark hiding infantry leaves in the ground, made as the map would make it, drawn and let go at
// once: drawing must add no battle event and touch no mark of the map's.
void DrawCamouflageMark(InfantryUnit& infantry, Battlefield& map)
{
    const bool large = infantry.Type().category != 0 || infantry.HasFiringWeapon(false, false);
    GroundMark* mark = map.MakeImpactMark(infantry.x, infantry.y, large ? kLargeCamouflage : kSmallCamouflage,
                                          true, false, false, 0.0f, SideNumberOf(infantry.side), true);
    if (!mark)
        return;
    mark->Draw(map);
    delete mark;
}

} // namespace

float UnitSizeForDistance(float sizeFactor, float distance, float exponent)
{
    if (distance > 50.0f)
        sizeFactor *= std::pow(0.02f * distance, exponent);
    return sizeFactor;
}

float UnitSizeExponent(bool contact, int32_t kind, bool firingWeapon, int32_t viewLevel, float exponentA,
                       float exponentB)
{
    if (contact)
        return exponentA;
    if (kind == Unit::kVehicle)
        return exponentB;
    if (firingWeapon)
        return viewLevel >= 4 ? (exponentA + exponentB) * 0.5f : 0.75f * exponentA + 0.25f * exponentB;
    return exponentA;
}

bool BandCatchesRect(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t bandLeft,
                     int32_t bandTop, int32_t bandRight, int32_t bandBottom)
{
    auto within = [](int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; };
    return (within(left, bandLeft, bandRight) || within(right, bandLeft, bandRight)) &&
           (within(top, bandTop, bandBottom) || within(bottom, bandTop, bandBottom));
}

void DrawUnitInView(Unit* unit, float sizeFactor, float exponentA, float exponentB)
{
    Battlefield* map = Battlefield::Current();
    if (!unit || !map || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    // The kind's model scale is also told the factor the walk handed in, before any growth with
    // distance (no kind reads it today).
    const float handedSize = sizeFactor;
    const bool picking = r.pickMode != 0;
    const int32_t kind = unit->kind;
    const bool own = unit->IsLocalPlayers();
    const int32_t mode = ScreenMode();
    const int32_t level = ViewerLevel(*map);
    const bool hidePlayAids = PassOption(HidePlayAidsOption) != 0;
    InfantryUnit* infantry = AsInfantry(unit);
    VehicleUnit* vehicle = AsVehicle(unit);

    // Showing or skipping.
    if ((!unit->active && !unit->IsMobile()) || unit->removed)
        return;
    if (!(unit->x >= 0.0f && unit->x < map->WidthMetres() && unit->y >= 0.0f &&
          unit->y < map->HeightMetres()))
        return;
    // The muzzle smoke a unit's weapon throws keeps its shape for the unit's life: the fire timer
    // alone ages and fades it, so a replay seen twice shows the same cloud.
    if (kind == Unit::kAircraft) {
        if (picking)
            return;
    } else if (unit->refound && !own && !(gBattle && gBattle->IsOver())) {
        return;
    }
    if (kind == Unit::kFortification) {
        if (picking && gBattle && !gBattle->IsStarted() && mode != kPlacingScreenMode)
            return;
        if (unit->typeIndex == kOwnSideOnlyFortType && (!own || hidePlayAids))
            return;
    }
    Unit* carrier = infantry ? infantry->carrier : nullptr;
    const bool carried = infantry && unit->IsPassenger(false);
    if (infantry || vehicle) {
        DrawPathAndTarget(unit, picking);
        if (!picking)
            MaybeDrawCoveredArc(unit);
        if (!(gApplication && gApplication->IsDeliveringInput()))
            unit->PrepareTurn();
        if (vehicle && PassOption(ShowVehiclesOption) == 0)
            return;
        if (carried && !(carrier && carrier->GetVisibleStatus(false) >= 2))
            return;
    }
    float px = unit->x, py = unit->y, h = 0.0f;
    const bool contact = unit->GetApparentPosition(&px, &py, &h);
    const int32_t status = unit->GetVisibleStatus(true);
    if (status == 0 || (status == 1 && !unit->active))
        return;
    if (mode == kPlacingScreenMode && picking && (contact || status <= 1))
        return;

    // Size.
    const bool fixedSize = kind == Unit::kFortification || kind == Unit::kAircraft;
    float radius = 30.0f;
    float distance = 0.0f;
    if (!fixedSize) {
        float factor = 0.0f;
        int32_t zoom = PassOption(ZoomOption);
        if (zoom < 1)
            zoom = 1;
        distance = map->DistanceFromCamera(px, py, h, factor) / static_cast<float>(zoom);
        const float e =
            UnitSizeExponent(contact, kind, unit->HasFiringWeapon(false, false), level, exponentA, exponentB);
        sizeFactor = UnitSizeForDistance(sizeFactor, distance, e);
        radius = sizeFactor * (kind == Unit::kVehicle ? 6.0f : 4.0f);
    }

    // Culling and placement.
    const int32_t cull = map->BlockCullingClass(px, py, radius);
    if (cull == 0)
        return;
    r.PushMatrix();
    if (contact) {
        if (level < 5) {
            r.Translate(px, py, h + 0.5f);
            r.RotateZ(HeadingDegrees(map->EyeX() - px, map->EyeY() - py) - 90.0f);
        } else {
            r.Translate(px, py, h + 2.0f);
            r.RotateX(90.0f);
        }
        r.Scale(sizeFactor, sizeFactor, sizeFactor);
    } else {
        if (status == 1) {
            r.Translate(px, py, h);
        } else if (fixedSize) {
            r.TranslateXY(px, py);
        } else if (vehicle) {
            h = unit->GetElevation() + 0.09f;
            r.Translate(px, py, h);
        } else {
            h = unit->GetElevation();
            if (unit->GetTerrainType() == kRaisedInfantryTerrain)
                h += 0.15f;
            r.Translate(px, py, h);
        }
        if (kind == Unit::kAircraft || vehicle || carried)
            r.RotateZ(unit->facing - 90.0f);
        unit->UpdateGroundTilt(true);
        unit->ApplyModelScale(&sizeFactor, fixedSize ? 0.0f : distance, exponentB,
                              fixedSize ? 0.0f : handedSize);
        gDrawnModelScale = sizeFactor;
        if (vehicle) {
            if (unit->immobilised)
                r.TranslateZ(-0.042f);
            else if (vehicle->bogged)
                r.TranslateZ(-0.011f);
        } else if (carried && carrier) {
            const auto* carrierVehicle = AsVehicle(carrier);
            if (carrier->immobilised)
                r.TranslateZ(-93.333336f);
            else if (carrierVehicle && carrierVehicle->bogged)
                r.TranslateZ(-24.444445f);
        }
    }

    // Visibility.
    bool partlyOutside = cull == 1;
    const bool visible =
        cull == 2 || contact || kind == Unit::kFortification || unit->IsVisible(&partlyOutside);
    if (!visible) {
        r.PopMatrix();
        return;
    }
    r.pickHit = false;
    if (!picking)
        r.nearTest = partlyOutside;
    const bool selected = gBattle && gBattle->selectedUnit == unit;
    const bool frame =
        (selected || (gBattle && gBattle->groupSelection)) && !(hidePlayAids && mode == kReplayScreenMode);
    if (frame)
        r.ResetScreenBounds();
    if (contact)
        unit->DrawContactMarker();
    else
        unit->Draw(partlyOutside, sizeFactor, sizeFactor * map->ViewDistanceTo(px, py, h));
    if (!picking)
        r.nearTest = true;
    r.PopMatrix();

    if (!contact) {
        unit->DrawOverlay(status, partlyOutside, px, py);
        if (vehicle && status >= 2)
            vehicle->DrawShadow(sizeFactor, partlyOutside);
        if (infantry && infantry->IsHiding())
            DrawCamouflageMark(*infantry, *map);
    }
    if (r.pickHit)
        map->SetMarkerValue(unit);

    if (frame) {
        Rect rect;
        r.TakeScreenBounds(rect);
        // A pick pass collects no rectangle: the band is judged on the drawn frame.
        if (!picking && gBattle && mode == kBandScreenMode && gBattle->GroupMark(unit) != 2 &&
            unit->IsSeenByViewer() && (!carried || PassOption(ShowVehiclesOption) == 0)) {
            Rect band;
            map->GetCellRange(band);
            const bool caught = BandCatchesRect(rect.left, rect.top, rect.right, rect.bottom, band.left,
                                                band.top, band.right, band.bottom);
            gBattle->SetGroupMark(unit, caught ? 1 : 0);
        }
        if (selected)
            r.DrawRectOutline2D(rect, SnowSeason() ? Pixel(0, 255, 90) : Pixel(255, 255, 50));
        else if (gBattle && gBattle->GroupMark(unit) != 0)
            r.DrawRectOutline2D(rect, Pixel(0, 200, 255));
    }

    if (unit->GetVisibleStatus(false) != 0 && !picking) {
        if (PassOption(WarningLabelsOption) && !unit->IsCaptured())
            unit->AppendStatusText();
        if (vehicle && PassOption(DetailedArmorHitTextOption) && mode == kReplayScreenMode)
            vehicle->HitReportText();
    }
}
