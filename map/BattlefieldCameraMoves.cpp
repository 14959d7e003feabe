#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {

constexpr float kOffMap = Battlefield::kCameraOffMap;
constexpr int32_t kTopLevel = 8;

SideNumber Side()
{
    return Battlefield::ViewedSide();
}

float FrameRate()
{
    return gApplication ? gApplication->FramesPerSecond() : 8.0f;
}

// Metres from the camera to the point it turns round when orbiting, by view level.
float OrbitDistance(int32_t level)
{
    static constexpr float kDistance[5] = {4.0f, 15.0f, 70.0f, 170.0f, 270.0f};
    return level >= 0 && level < 5 ? kDistance[level] : 0.0f;
}

void Busy()
{
    if (gApplication)
        gApplication->SetBusy(true);
}

} // namespace

void Battlefield::HandleCameraKey(uint8_t code)
{
    const int32_t level = viewLevel_[Side()];
    switch (code) {
    case '+':
        SetCameraLevel(level + 1);
        break;
    case '-':
        SetCameraLevel(level - 1);
        break;
    case '8':
        CameraMove(3, 3.0f);
        break;
    case '2':
    case '5':
        CameraMove(4, 3.0f);
        break;
    case '4':
        CameraMove(1, 3.0f);
        break;
    case '6':
        CameraMove(2, 3.0f);
        break;
    case '7':
        CameraRotateStep(3.0f);
        break;
    case '9':
        CameraRotateStep(-3.0f);
        break;
    default:
        return;
    }
    Busy();
}

void Battlefield::CameraMove(int32_t kind, float amount)
{
    const SideNumber s = Side();
    const float h = viewAngle_[s];
    const float pi = 3.14159265358979f;
    const float d = kind == 1 ? h + pi * 0.5f : kind == 2 ? h - pi * 0.5f : kind == 4 ? h + pi : h;
    const float f = std::max(FrameRate(), 3.0f);
    float step = amount * 400.0f * (static_cast<float>(viewLevel_[s]) * 0.1f + 0.2f) / f;
    if (viewLevel_[s] == 0)
        step *= 0.6f;
    float nx = cameraX_[s] + step * static_cast<float>(std::cos(d));
    float ny = cameraY_[s] + step * static_cast<float>(std::sin(d));
    nx = std::clamp(nx, -kOffMap, widthMetres_ + kOffMap);
    ny = std::clamp(ny, -kOffMap, heightMetres_ + kOffMap);
    cameraX_[s] = nx;
    cameraY_[s] = ny;
    followTarget_ = nullptr;
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::CameraRotateStep(float amount)
{
    const SideNumber s = Side();
    const float f = std::max(FrameRate(), 4.0f);
    const float a = (1.0f / f) * amount;
    if (gGameContext && gGameContext->OrbitCamera()) {
        const float dist = OrbitDistance(viewLevel_[s]);
        const float h = viewAngle_[s];
        const float vx = dist * std::cos(h), vy = dist * std::sin(h);
        const float ca = std::cos(a), sa = std::sin(a);
        cameraX_[s] += (vx * ca - vy * sa) - vx;
        cameraY_[s] += (vx * sa + vy * ca) - vy;
    }
    if (!followTarget_) {
        viewAngle_[s] += a;
    } else {
        if (followOffset_ == 0.0f)
            followOffset_ = followTarget_->GetHeading() - followTarget_->facing;
        followOffset_ += a * 57.29577951471995f;
    }
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::CameraRotate(float degrees)
{
    const SideNumber s = Side();
    if (!followTarget_) {
        viewAngle_[s] += degrees * 0.017453292519444445f;
    } else {
        if (followOffset_ == 0.0f)
            followOffset_ = followTarget_->GetHeading() - followTarget_->facing;
        followOffset_ += degrees;
    }
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::CameraLevelStep(bool up)
{
    const SideNumber s = Side();
    previousViewLevel_ = viewLevel_[s];
    viewLevel_[s] += up ? 1 : -1;
    if (viewLevel_[s] < 0 || viewLevel_[s] > kTopLevel) {
        viewLevel_[s] = std::clamp(viewLevel_[s], 0, kTopLevel);
        return;
    }
    if (gGameContext)
        gGameContext->ResetCameraAngle();
    if (FrameRate() < 5.0f) {
        // Too slow to animate: the new level shows at once.
        InvalidateView();
        NotifyCameraChanged();
    } else {
        levelTransition_ = 1.0f;
        if (gApplication)
            gApplication->IncrementBusy();
    }
}

void Battlefield::SetCameraLevel(int32_t level)
{
    if (level < 0 || level > kTopLevel)
        return;
    if (gGameContext)
        gGameContext->ResetCameraAngle();
    viewLevel_[Side()] = level;
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::NotifyCameraChanged()
{
    if (gBattle)
        gBattle->ValidateSelection();
    ++cameraChanges_;
    // The view shows the move at its next frame, however the camera was moved.
    InvalidateBattleView();
}

int32_t SetupZoneAtUnit(const Unit& unit)
{
    Battlefield* map = Battlefield::Current();
    // Truncation would put a point just off the map into cell 0.
    if (!map || unit.x < 0.0f || unit.y < 0.0f)
        return 0;
    const auto cx = static_cast<int32_t>(unit.x * 0.05f);
    const auto cy = static_cast<int32_t>(unit.y * 0.05f);
    if (!map->IsCellInside(cx, cy))
        return 0;
    return map->Cell(cx, cy).flags >> kCellZoneShift;
}
