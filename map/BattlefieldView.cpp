// The view state the battle screen keeps on the map: the pick marker, the band's corners, the
// placement of craters and foxholes, and the locked and highlighted units.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/PointerList.h"
#include "framework/Rect.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"
#include "units/Geometry.h"
#include "units/Unit.h"

namespace {

constexpr int32_t kFoxholeMode = 5;
// The blast that makes a crater of each placement size (1 small to 4 huge); the two larger ones
// are always large marks.
constexpr float kCraterBlast[5] = {0.0f, 60.0f, 250.0f, 900.0f, 4000.0f};
// Radians per degree as the camera takes them.
constexpr double kRadiansPerDegree = 0.017453292519444445;

SideNumber ViewSide()
{
    return Battlefield::ViewedSide();
}

int32_t LocalSide()
{
    const int32_t side = gBattleShell->LocalSide();
    return side == 1 ? 1 : 0;
}

bool InsideZoneOf(const Battlefield& map, float x, float y, int32_t localSide)
{
    if (x < 0.0f || y < 0.0f)
        return false;
    const auto cx = static_cast<int32_t>(x * 0.05f);
    const auto cy = static_cast<int32_t>(y * 0.05f);
    if (!map.IsCellInside(cx, cy))
        return false;
    const int32_t zone = const_cast<Battlefield&>(map).Cell(cx, cy).flags >> kCellZoneShift;
    return localSide == 0 ? zone >= 4 && zone <= 6 : zone >= 1 && zone <= 3;
}

} // namespace

void Battlefield::MarkerEnabled(bool enabled)
{
    markerEnabled_ = enabled ? 1 : 0;
    markerItem_ = nullptr;
    if (enabled)
        markerUnit_ = nullptr;
}

void Battlefield::SetMarkerValue(Unit* unit)
{
    if (markerEnabled_)
        markerUnit_ = unit;
}

void Battlefield::SetSelectedItem(MapStructure* item)
{
    if (markerEnabled_)
        markerItem_ = item;
}

MapStructure* Battlefield::SelectedItem(float& x, float& y)
{
    if (markerItem_)
        markerItem_->UpdateHitState(x, y);
    return markerItem_;
}

void Battlefield::LockViewToUnit(Unit* unit)
{
    if (!unit || unit == followTarget_ || unit->GetVisibleStatus(false) < 2)
        SetFollowTarget(nullptr);
    else
        SetFollowTarget(unit);
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::SetViewMode(int32_t mode)
{
    if (mode == kFoxholeMode) {
        toolMode_ = 0;
    } else if (mode == -1) {
        if (!gBattleShell->IsOpponentsTurnShown())
            return;
        toolMode_ = toolMode_ == kFoxholeMode ? 0 : kFoxholeMode;
    } else {
        toolMode_ = mode;
    }
    if (gBattle)
        gBattle->SelectUnit(nullptr);
    InvalidateView();
}

void Battlefield::ClickImpact(float x, float y)
{
    if (toolMode_ == kFoxholeMode) {
        const int32_t localSide = LocalSide();
        if (!InsideZoneOf(*this, x, y, localSide))
            return;
        const SideByte sideByte = SideByteOf(SideNumber(localSide));
        GroundMark* mark = FindMapItemNear(groundMarks_, x, y);
        if (mark && mark->kind == 3 && mark->ownerSide == sideByte) {
            groundMarks_->Remove(mark, true);
            if (gBattle)
                ++gBattle->foxholesToPlace;
        } else if (gBattle && gBattle->foxholesToPlace > 0) {
            gSpecialMarkSide = sideByte;
            // A dug hole's owner is the special-mark side set above; the number it carries is unread.
            if (AddImpactEvents(x, y, 0.0f, true, false, true, 0.0f, kAxisSide, false))
                --gBattle->foxholesToPlace;
        }
    } else if (toolMode_ >= 1 && toolMode_ <= 4) {
        if (GroundMark* mark = FindMapItemNear(secondGroundMarks_, x, y)) {
            secondGroundMarks_->Remove(mark, true);
        } else if (GroundMark* first = FindMapItemNear(groundMarks_, x, y)) {
            groundMarks_->Remove(first, true);
        } else {
            // Made for side 2, neither player's: the owner byte is that of any number but side 0.
            AddImpactEvents(x, y, kCraterBlast[toolMode_], toolMode_ >= 3, false, false, 0.0f, SideNumber(2),
                            false);
        }
    }
    InvalidateView();
}

void Battlefield::LookAtPoint(float x, float y)
{
    if (gRenderer) {
        float sx = x, sy = y;
        const auto z = static_cast<float>(GroundHeight(x, y));
        if (gRenderer->ProjectPoint(&sx, &sy, z, false))
            return;
    }
    // The camera on the screen: the viewing side's, which is the local player's whenever the local
    // side is a player's (with no player at this machine there is no other camera to move).
    const SideNumber s = ViewSide();
    if (viewLevel_[s] >= 5) {
        cameraX_[s] = x;
        cameraY_[s] = y;
    } else {
        viewAngle_[s] =
            static_cast<float>(HeadingDegrees(x - cameraX_[s], y - cameraY_[s]) * kRadiansPerDegree);
    }
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::GetCellRange(Rect& rect) const
{
    rect.left = std::min(bandStart[0], plotOriginScreen[0]);
    rect.right = std::max(bandStart[0], plotOriginScreen[0]);
    rect.top = std::min(bandStart[1], plotOriginScreen[1]);
    rect.bottom = std::max(bandStart[1], plotOriginScreen[1]);
}

void Battlefield::SetHighlightedUnit(Unit* unit)
{
    if (unit && unit == highlightedUnit_) {
        highlightedUnit_ = nullptr;
    } else if (!unit || unit->GetVisibleStatus(false) >= 2) {
        highlightedUnit_ = unit;
    }
    InvalidateView();
}

void Battlefield::CentreCameraOn(float x, float y)
{
    const SideNumber s = ViewSide();
    cameraX_[s] = x;
    cameraY_[s] = y;
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::ForgetViewUnit(const Unit* unit)
{
    if (!unit || markerUnit_ == unit)
        markerUnit_ = nullptr;
    if (!unit || cursorUnit == unit)
        cursorUnit = nullptr;
    if (!unit || highlightedUnit_ == unit)
        highlightedUnit_ = nullptr;
    if (!unit || followTarget_ == unit)
        followTarget_ = nullptr;
}
