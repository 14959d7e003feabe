// The first step of every battlefield frame: eye, look, projection, shake, unit follow and fog.
#include <algorithm>
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/SoundManagerGlobal.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "units/Unit.h"

float gPrecipitationRadius = 30.0f;

namespace {

constexpr int kLevels = 9;
// Levels from here up look straight down.
constexpr int32_t kTopDownLevel = 5;

// Indexed by view level.
constexpr float kBaseEyeHeight[kLevels] = {-99, 12, 55, 140, 280, 150, 450, 1200, 3000};
constexpr float kGroundClearance[kLevels] = {1.9f, 8, 25, 70, 150, 70, 280, 625, 1250};
constexpr float kNearPlane[kLevels] = {3.5f, 7, 20, 50, 50, 40, 320, 1000, 1500};
constexpr float kEyeSetBack[kLevels] = {-4, -15, -70, -170, -270, 0, 0, 0, 0};
// Indexed by screen class, then view level.
constexpr float kFieldOfView[3][kLevels] = {{32, 36, 34, 40, 48, 50, 50, 50, 50},
                                            {39, 43, 41, 49, 57, 55, 55, 55, 55},
                                            {46, 50, 48, 58, 66, 60, 60, 60, 60}};
constexpr float kPitch[3][kLevels] = {{3, 9, 13, 18, 22, 89.9f, 89.9f, 89.9f, 89.9f},
                                      {3, 11, 16.5f, 21, 26, 89.9f, 89.9f, 89.9f, 89.9f},
                                      {3, 12.5f, 15.5f, 20, 24.5f, 89.9f, 89.9f, 89.9f, 89.9f}};
constexpr float kFollowDistance[3][kLevels] = {
    {8, 22, 43, 50, 70, 0, 0, 0, 0}, {7, 21, 38, 29, 30, 0, 0, 0, 0}, {6, 14, 30, 6, 3, 0, 0, 0, 0}};
// Degrees taken off the pitch when zoomed in, levels 0 to 4, for zoom 2, 4, 8 and 16.
constexpr float kZoomPitch[5][4] = {{1, 1, 1, 1},
                                    {5.5f, 8, 9.2f, 9.2f},
                                    {4, 5.5f, 6.2f, 6.2f},
                                    {3.5f, 5.3f, 6.4f, 6.8f},
                                    {3.5f, 5.3f, 6.4f, 6.8f}};
// Metres ahead of the eye at which the ground is sampled for the eye height.
constexpr float kGroundSamples[6] = {0.0f, 3.3f, 6.7f, 10.0f, 15.0f, 20.0f};

int32_t LevelIndex(int32_t level)
{
    return std::clamp(level, 0, kLevels - 1);
}

int32_t ZoomColumn(int32_t zoom)
{
    switch (zoom) {
    case 2:
        return 0;
    case 4:
        return 1;
    case 8:
        return 2;
    case 16:
        return 3;
    default:
        return -1;
    }
}

int8_t OptionValue(int offset, int8_t fallback)
{
    return gGameContext ? gGameContext->Option(offset) : fallback;
}

// The extra shake of riding with a moving unit, for the unit-lock shake option.
float RideShake(Unit& unit)
{
    const bool moving = unit.speed != 0.0f ||
                        (unit.heightAboveGround > 0.0f && unit.heightAboveGround < 1.0f) ||
                        unit.turnSpeed != 0.0f;
    if (!moving)
        return 0.0f;
    const float e = unit.kind == Unit::kVehicle
                        ? std::fabs(unit.speed) * 0.08f + std::fabs(unit.turnSpeed) * 0.03f
                        : std::fabs(unit.speed) * 0.28f + std::fabs(unit.turnSpeed) * 0.006f;
    return std::min(e, 0.018f);
}

int32_t ScreenClassOf(int32_t width)
{
    return width <= 699 ? 0 : (width <= 899 ? 1 : 2);
}

// Degrees the player's camera-angle option and a zoom take off a level's pitch (levels below the
// straight-down ones only).
float PitchCut(int32_t level, int32_t angle, int32_t zoom)
{
    if (level >= kTopDownLevel)
        return 0.0f;
    float cut = (static_cast<float>(angle) * 0.1f) * 3.5f;
    if (const int32_t column = ZoomColumn(zoom); column >= 0)
        cut += kZoomPitch[level][column];
    return cut;
}

// The highest ground a little ahead of the eye, which the eye keeps clear of.
float GroundAheadOfEye(const Battlefield& map, float eyeX, float eyeY, float c, float s)
{
    float ground = -1.0e30f;
    for (float ahead : kGroundSamples)
        ground = std::max(ground, static_cast<float>(map.GroundHeight(eyeX + c * ahead, eyeY + s * ahead)));
    return ground;
}

} // namespace

void Battlefield::CentreViewOn(float x, float y, float z)
{
    const SideNumber side = ViewedSide();
    const int32_t L = LevelIndex(viewLevel_[side]);
    const int32_t S = ScreenClassOf(gApplication ? gApplication->ScreenWidth() : 800);
    int32_t zoom = OptionValue(ZoomOption, 1);
    if (zoom < 1)
        zoom = 1;
    const float pitch = std::max(kPitch[S][L] - PitchCut(L, OptionValue(kViewCameraAngle, 0), zoom), -6.0f);
    // A view raised to the horizon never looks down at the point: it is then kept a little below
    // the middle instead of being lost far ahead.
    const float slope = std::max(std::tan(pitch * 0.01745329f), 0.05f);
    const float c = std::cos(viewAngle_[side]), s = std::sin(viewAngle_[side]);
    // The eye's height depends on the ground under where it stands, which depends on how far back
    // it stands: a few rounds settle both.
    float eyeHeight =
        std::max(kBaseEyeHeight[L], static_cast<float>(GroundHeight(x, y)) + kGroundClearance[L]);
    float back = 0.0f;
    for (int round = 0; round < 4; ++round) {
        back = std::max(eyeHeight - z, 0.0f) / slope;
        const float eyeX = x - c * back, eyeY = y - s * back;
        eyeHeight =
            std::max(kBaseEyeHeight[L], GroundAheadOfEye(*this, eyeX, eyeY, c, s) + kGroundClearance[L]);
    }
    // The eye stands behind the camera's point by the level's set-back (and a tenth of a metre).
    const float fromPoint = back + kEyeSetBack[L] - 0.1f;
    cameraX_[side] = std::clamp(x - c * fromPoint, -kCameraOffMap, widthMetres_ + kCameraOffMap);
    cameraY_[side] = std::clamp(y - s * fromPoint, -kCameraOffMap, heightMetres_ + kCameraOffMap);
    InvalidateView();
    NotifyCameraChanged();
}

void Battlefield::SetUpSceneCamera()
{
    if (!gRenderer)
        return;
    const bool picking = gRenderer->pickMode != 0;
    const SideNumber side = ViewedSide();
    const int32_t L = LevelIndex(viewLevel_[side]);
    const int32_t T = LevelIndex(previousViewLevel_);
    const int32_t width = gApplication ? gApplication->ScreenWidth() : 800;
    screenClass_ = ScreenClassOf(width);
    const int32_t S = screenClass_;

    // A pick builds the view of the last drawn frame: it moves neither the level change on nor
    // the shake, so that both of its passes see the same triangles.
    if (!picking && levelTransition_ != 0.0f) {
        InvalidateView();
        const float fps = gApplication ? gApplication->FramesPerSecond() : 0.0f;
        levelTransition_ = fps > 0.0f ? levelTransition_ - 3.0f / fps : 0.0f;
        if (levelTransition_ <= 0.0f) {
            levelTransition_ = 0.0f;
            if (gApplication)
                gApplication->DecrementBusy();
        }
    }
    const float t = levelTransition_;
    auto blend = [t, L, T](const float* table) {
        return t != 0.0f ? table[T] * t + table[L] * (1.0f - t) : table[L];
    };

    const int8_t shakeOption = OptionValue(kOptionCameraShake, 0);
    if (!picking) {
        float a = 0.0f;
        if (shakeOption != 0) {
            float e = 0.0f;
            if (shakeOption == 2 && followTarget_ && gGameContext &&
                gGameContext->ScreenMode() == kScreenModeBattle && gBattle && !gBattle->computing &&
                gBattle->playbackMode != 13 && L <= 1)
                e = RideShake(*followTarget_);
            a = e + shakeAmplitude_;
        }
        float* d = shakeOffsets_;
        if (a > 0.0f) {
            const float k = 2.0f * a;
            d[0] = gPresentationRandom.Float(k) - a;
            d[1] = gPresentationRandom.Float(k) - a;
            d[2] = gPresentationRandom.Float(k) - a;
            d[3] = L < kTopDownLevel ? (gPresentationRandom.Float(k) - a) * 2.0f : 0.0f;
            const float frameMs = gApplication ? static_cast<float>(gApplication->FrameDelta()) : 0.0f;
            shakeAmplitude_ -= (shakeAmplitude_ + 0.15f) * frameMs * 0.0012f;
            if (shakeAmplitude_ < 0.0f)
                shakeAmplitude_ = 0.0f;
        } else {
            shakeAmplitude_ = 0.0f;
            d[0] = d[1] = d[2] = d[3] = 0.0f;
        }
    }
    const float dx = shakeOffsets_[0], dy = shakeOffsets_[1], dz = shakeOffsets_[2];
    float dp = shakeOffsets_[3];

    int32_t angle = OptionValue(kViewCameraAngle, 0);
    int32_t zoom = OptionValue(ZoomOption, 1);
    if (zoom < 1)
        zoom = 1;
    bool closeVehicle = false;
    if (Unit* unit = followTarget_) {
        if ((unit->active == 0 && !unit->IsMobile()) || unit->GetVisibleStatus(false) < 2) {
            followTarget_ = nullptr;
        } else {
            const float heading = followOffset_ == 0.0f ? unit->GetHeading() : followOffset_ + unit->facing;
            const float yaw = heading * 0.01745329f;
            float distance = kFollowDistance[S][L];
            if (L == 0 && unit->kind == Unit::kVehicle) {
                distance += 3.0f;
                angle += 10;
                closeVehicle = true;
                if (zoom == 1)
                    dp += 11.5f;
            }
            const float x = unit->x - distance * std::cos(yaw), y = unit->y - distance * std::sin(yaw);
            if (x != cameraX_[side] || y != cameraY_[side] || yaw != viewAngle_[side]) {
                cameraX_[side] = x;
                cameraY_[side] = y;
                viewAngle_[side] = yaw;
                InvalidateView();
            }
        }
    }

    float farZ = std::sqrt(widthMetres_ * widthMetres_ + heightMetres_ * heightMetres_) + 800.0f;
    const int32_t highest = t != 0.0f && T > L ? T : L;
    farZ = std::max(farZ, kBaseEyeHeight[highest] * 1.1f);
    const int8_t horizon = OptionValue(kOptionHorizon, 0);
    if (L < kTopDownLevel && horizon > 0)
        farZ = std::min(farZ, (horizon + 1) * 500.0f);

    float nearZ = kNearPlane[L];
    if (L == 0 && angle < 0)
        nearZ = std::max(nearZ + angle * 0.03f, 1.0f);
    if (t != 0.0f)
        nearZ = kNearPlane[T] * t + nearZ * (1.0f - t);

    const float fov = blend(kFieldOfView[S]) / static_cast<float>(zoom);
    cameraDistanceFactor_ = fov;
    if (viewPane_)
        viewPane_->SetProjection(fov, nearZ, farZ);
    else if (gApplication)
        gRenderer->SetProjection(0, 0, gApplication->ScreenWidth(), gApplication->ScreenHeight(), fov, nearZ,
                                 farZ);

    float pitch = blend(kPitch[S]);
    pitch -= PitchCut(L, angle, zoom);
    pitch = std::max(pitch + dp, -6.0f);
    gRenderer->RotateX(pitch);

    const float c = std::cos(viewAngle_[side]), s = std::sin(viewAngle_[side]);
    const float setBack = blend(kEyeSetBack) + (closeVehicle ? 1.0f : 0.0f);
    const float targetX = cameraX_[side] + dx + c * setBack, targetY = cameraY_[side] + dy + s * setBack;
    eyeX_ = targetX - 0.1f * c;
    eyeY_ = targetY - 0.1f * s;

    gPrecipitationRadius = std::max(kBaseEyeHeight[L] * 2.5f, 30.0f);

    float base = blend(kBaseEyeHeight);
    if (closeVehicle && base <= 5.0f)
        base = 5.0f;
    const float ground = GroundAheadOfEye(*this, eyeX_, eyeY_, c, s);
    float eyeHeight = std::max(base, ground + blend(kGroundClearance));
    if (followTarget_ && L == 0) {
        if (followTarget_->kind == Unit::kVehicle)
            eyeHeight += 1.9f;
        else if (followTarget_->kind == Unit::kInfantry && followTarget_->heightAboveGround > 0.0f)
            eyeHeight += followTarget_->heightAboveGround * 6.0f;
    }
    eyeHeight += dz;
    cameraHeight_ = eyeHeight;

    gRenderer->LookAt(eyeX_, eyeY_, eyeHeight, targetX, targetY, eyeHeight, 0.0f, 0.0f, 1.0f);

    if (gSoundManager) {
        const bool battleScreen = gGameContext && gGameContext->ScreenMode() == kScreenModeBattle;
        gSoundManager->SetDistanceOffset(50.0f - 0.8f * eyeHeight + (battleScreen ? 0.0f : 125.0f));
    }

    if (picking)
        return;
    const int8_t fogOption = OptionValue(kOptionWeatherGraphics, 0);
    const int32_t weather = gBattle ? gBattle->weatherCode : 0;
    if (fogOption == 0 || weather < 3 || weather > 5) {
        gRenderer->SetFogEnabled(false);
        return;
    }
    gRenderer->SetFogEnabled(true);
    const int32_t timeOfDay = gBattle ? gBattle->lightCondition : 1;
    const float grey = timeOfDay == 3 ? 0.1f : (timeOfDay == 1 ? 0.8f : 0.5f);
    gRenderer->SetFogColor(grey, grey, grey);
    const float fogEnd = std::max(weather == 5 ? 350.0f : 850.0f, 5.0f * eyeHeight);
    gRenderer->SetFogRange(1.0f, fogEnd, 0.0f);
}
