// The world around the finite map: four sky panels a quarter of a million metres away, the distant
// ground below the lowest terrain, the north marker, earth walls along the edges the eye has passed
// and the exit-zone strips.
#include <cmath>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Application.h"
#include "framework/PictureResource.h"
#include "framework/TextureCache.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"

namespace {

constexpr float kPanel = 250000.0f;
constexpr float kSkyTop = 160000.0f;
constexpr int kColumns = 128;
// Metres of edge that one repeat of an exit strip's picture covers, as a texture factor.
constexpr float kStripRepeat = 0.025f;
constexpr float kStripWidth = 13.0f;

constexpr int32_t kSkyNormal = 1400;
constexpr int32_t kSkyAutumn = 1406;
constexpr int32_t kSkySnow = 1412;
constexpr int32_t kSkyPanelStep = 20;
constexpr int32_t kDistantGround = 1560;
constexpr int32_t kDistantGroundWinter = 1580;
constexpr int32_t kNorthMarker = 10049;
constexpr int32_t kOwnExitStrip = 1222;
constexpr int32_t kOtherExitStrip = 1223;

// Column positions, texture columns and top texture rows of a sky panel, made once.
struct SkyTables {
    float position[kColumns + 1];
    float u[kColumns + 1];
    float top[kColumns + 1];
    SkyTables()
    {
        for (int i = 0; i <= kColumns; ++i) {
            position[i] = static_cast<float>(i) * 500250.0f / kColumns - 250125.0f;
            u[i] = static_cast<float>(i) / kColumns;
        }
        u[0] = 0.0005f;
        u[kColumns] = 0.9995f;
        // The panel's top is nearer the eye in its middle, so higher there: the picture reaches
        // further up to keep its top line at one elevation.
        const float k = std::atan(0.64f);
        top[0] = top[kColumns] = 1.0f;
        for (int i = 1; i <= kColumns / 2; ++i) {
            const float q = k / std::atan(0.64f / std::sqrt(1.0f + static_cast<float>(i) / 64.0f));
            top[i] = q;
            top[kColumns - i] = q;
        }
    }
};

const SkyTables& Sky()
{
    static const SkyTables tables;
    return tables;
}

bool IsSnowGround(int32_t condition)
{
    return condition >= 6 && condition <= 8;
}

int32_t GroundCondition()
{
    return gBattle ? gBattle->GroundCondition() : 0;
}

bool Shown(int offset)
{
    return gGameContext && gGameContext->Option(offset) != 0;
}

// A missing picture draws in plain white rather than in whatever texture was current.
void UseTexture(Renderer& r, PictureResource* picture)
{
    if (picture)
        r.SetTexture(picture);
    else
        r.SetColor(1.0f, 1.0f, 1.0f);
}

} // namespace

void Battlefield::LoadSceneTextures()
{
    FreeSceneTextures();
    if (!gApplication)
        return;
    int32_t sky = IsSnowGround(GroundCondition())
                      ? kSkySnow
                      : (gBattle && gBattle->season == 2 ? kSkyAutumn : kSkyNormal);
    const int32_t weather = gBattle ? gBattle->weatherCode : 0;
    const int32_t timeOfDay = gBattle ? gBattle->lightCondition : 1;
    if (weather == 0) {
        static constexpr int32_t kClear[4] = {2, 0, 5, 3};
        sky += kClear[timeOfDay & 3];
    } else {
        sky += timeOfDay == 3 ? 4 : 1;
    }
    for (int i = 0; i < 3; ++i)
        skyTextures_[i] = gApplication->NewPicture(kPictureKindTexture, sky + i * kSkyPanelStep);
    // A map mostly of code-1 ground takes its alternative looks, the far ground's winter one among
    // them, in every season.
    const bool winter = (gBattle && gBattle->season == 3) || MostlyCodeOne();
    distantGround_ =
        gApplication->NewPicture(kPictureKindTexture, winter ? kDistantGroundWinter : kDistantGround);
    northMarker_ = gApplication->NewPicture(kPictureKindTexture, kNorthMarker);
    if (gBattle && (gBattle->exitFlag[kAxisSide] || gBattle->exitFlag[kAlliedSide])) {
        exitTextures_[0] = gApplication->NewPicture(kPictureKindTexture, kOwnExitStrip);
        exitTextures_[1] = gApplication->NewPicture(kPictureKindTexture, kOtherExitStrip);
    }
}

void Battlefield::FreeSceneTextures()
{
    for (PictureResource*& picture : skyTextures_)
        DeleteAndNull(picture);
    DeleteAndNull(distantGround_);
    DeleteAndNull(northMarker_);
    for (PictureResource*& picture : exitTextures_)
        DeleteAndNull(picture);
}

uint8_t Battlefield::SkyPanelsFacing(int32_t yaw)
{
    // Panels behind the eye are skipped; each test leaves a margin for the widest view.
    uint8_t panels = 0;
    if (yaw < 110 || yaw > 250)
        panels |= kSkyEast;
    if (yaw < 200 || yaw > 340)
        panels |= kSkyNorth;
    if (yaw < 20 || yaw > 160)
        panels |= kSkySouth;
    if (yaw > 70 && yaw < 290)
        panels |= kSkyWest;
    return panels;
}

void Battlefield::SetEdgeWallColor(float shade)
{
    if (!gRenderer)
        return;
    if (IsSnowGround(GroundCondition()))
        gRenderer->SetColor(0.45f * shade, 0.45f * shade, 0.5f * shade);
    else
        gRenderer->SetColor(0.14f * shade, 0.2f * shade, 0.0f);
}

void Battlefield::DrawSkyAndMapEdges()
{
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    const SideNumber side = ViewedSide();
    const int32_t level = viewLevel_[side];
    const float w = widthMetres_, h = heightMetres_;
    // One metre below the lowest height any terrain cell can have.
    const float bottom = heightUnit_ * -3.0f - 1.0f;

    r.backFaceCulling = false;
    r.SetDepthWriteDisabled(true);
    if (level <= 4 || (level == 5 && levelTransition_ != 0.0f && previousViewLevel_ >= 4)) {
        const SkyTables& sky = Sky();
        int32_t yaw = static_cast<int32_t>(std::fmod(viewAngle_[side] * 57.29577951471995, 360.0));
        if (yaw < 0)
            yaw += 360;
        const float* p = sky.position;
        const uint8_t panels = SkyPanelsFacing(yaw);
        const bool east = panels & kSkyEast, north = panels & kSkyNorth;
        const bool south = panels & kSkySouth, west = panels & kSkyWest;
        if (east) {
            UseTexture(r, skyTextures_[0]);
            for (int j = 0; j < kColumns; ++j) {
                const float u0 = sky.u[kColumns - j], u1 = sky.u[kColumns - j - 1];
                const float q0 = sky.top[kColumns - j], q1 = sky.top[kColumns - j - 1];
                r.DrawTexturedQuad(kPanel, p[j], bottom, u0, 0.01f, kPanel, p[j + 1], bottom, u1, 0.01f,
                                   kPanel, p[j + 1], kSkyTop, u1, q1, kPanel, p[j], kSkyTop, u0, q0);
            }
        }
        if (north || south) {
            UseTexture(r, skyTextures_[1]);
            for (int pass = 0; pass < 2; ++pass) {
                if (!(pass == 0 ? north : south))
                    continue;
                const float y = pass == 0 ? kPanel : -kPanel;
                for (int j = 0; j < kColumns; ++j) {
                    const float u0 = sky.u[j], u1 = sky.u[j + 1], q0 = sky.top[j], q1 = sky.top[j + 1];
                    r.DrawTexturedQuad(p[j], y, bottom, u0, 0.01f, p[j + 1], y, bottom, u1, 0.01f, p[j + 1],
                                       y, kSkyTop, u1, q1, p[j], y, kSkyTop, u0, q0);
                }
            }
        }
        if (west) {
            UseTexture(r, skyTextures_[2]);
            for (int j = 0; j < kColumns; ++j) {
                const float u0 = sky.u[j], u1 = sky.u[j + 1], q0 = sky.top[j], q1 = sky.top[j + 1];
                r.DrawTexturedQuad(-kPanel, p[j], bottom, u0, 0.01f, -kPanel, p[j + 1], bottom, u1, 0.01f,
                                   -kPanel, p[j + 1], kSkyTop, u1, q1, -kPanel, p[j], kSkyTop, u0, q0);
            }
        }
    }

    UseTexture(r, distantGround_);
    // The distant ground lies under the frame's own fog, which only the foggy weathers have, and
    // shows its picture once over each quad: the picture is drawn as the country looks from afar.
    auto ground = [&r, bottom](float x0, float y0, float x1, float y1) {
        r.DrawTexturedQuad(x0, y0, bottom, 0.0f, 0.0f, x1, y0, bottom, 1.0f, 0.0f, x1, y1, bottom, 1.0f, 1.0f,
                           x0, y1, bottom, 0.0f, 1.0f);
    };
    if (gGameContext && gGameContext->Option(kOptionHorizon) != 0) {
        ground(-kPanel, -kPanel, kPanel, kPanel);
    } else {
        ground(0.0f, h, kPanel, kPanel);
        ground(w, -kPanel, kPanel, h);
        ground(-kPanel, -kPanel, w, 0.0f);
        ground(-kPanel, 0.0f, 0.0f, kPanel);
        // A fifth quad under the map itself, as the single quad of a set horizon has. The frame
        // clears only depth, not colour, and this lies below every terrain height and writes no
        // depth, so the map's ground covers it wherever the ground is drawn; it shows only through
        // gaps the ground leaves (pixels along seams where blocks of different detail meet), which
        // would otherwise keep the last frame's pixels.
        ground(0.0f, 0.0f, w, h);
    }
    r.SetDepthWriteDisabled(false);
    r.backFaceCulling = true;
    if (r.pickMode != 0)
        return;

    if (!Shown(HidePlayAidsOption)) {
        const bool fog = r.SetFogEnabled(false);
        r.backFaceCulling = false;
        UseTexture(r, northMarker_);
        const float x0 = w * 0.5f - 12.0f, x1 = w * 0.5f + 12.0f;
        if (level < 5) {
            const float y = h + 500.0f;
            r.DrawTexturedQuad(x0, y, 10.0f, 0.0f, 0.0f, x1, y, 10.0f, 1.0f, 0.0f, x1, y, 58.0f, 1.0f, 1.0f,
                               x0, y, 58.0f, 0.0f, 1.0f);
        } else {
            const float y0 = h + 50.0f, y1 = h + 74.0f;
            r.DrawTexturedQuad(x0, y0, 1.0f, 0.0f, 0.0f, x1, y0, 1.0f, 1.0f, 0.0f, x1, y1, 1.0f, 1.0f, 1.0f,
                               x0, y1, 1.0f, 0.0f, 1.0f);
        }
        r.backFaceCulling = true;
        if (fog)
            r.SetFogEnabled(true);
    }

    if (!cornerHeight_.IsEmpty()) {
        const int32_t cw = width_, ch = height_;
        auto corner = [this](int32_t x, int32_t y) { return CornerHeight(x, y); };
        // Each wall is wound to face outward, toward the eye that sees it.
        if (eyeX_ < 2.0f) {
            SetEdgeWallColor(1.0f);
            for (int32_t y = ch - 1; y >= 0; --y) {
                const float y0 = y * kCellMetres, y1 = (y + 1) * kCellMetres;
                r.DrawQuad(0.0f, y1, bottom, 0.0f, y1, corner(0, y + 1), 0.0f, y0, corner(0, y), 0.0f, y0,
                           bottom);
            }
        }
        if (eyeX_ > w - 2.0f) {
            SetEdgeWallColor(1.0f);
            for (int32_t y = ch - 1; y >= 0; --y) {
                const float y0 = y * kCellMetres, y1 = (y + 1) * kCellMetres;
                r.DrawQuad(w, y0, bottom, w, y0, corner(cw, y), w, y1, corner(cw, y + 1), w, y1, bottom);
            }
        }
        if (eyeY_ < 2.0f) {
            SetEdgeWallColor(1.1f);
            for (int32_t x = cw - 1; x >= 0; --x) {
                const float x0 = x * kCellMetres, x1 = (x + 1) * kCellMetres;
                r.DrawQuad(x0, 0.0f, bottom, x0, 0.0f, corner(x, 0), x1, 0.0f, corner(x + 1, 0), x1, 0.0f,
                           bottom);
            }
        }
        if (eyeY_ > h - 2.0f) {
            SetEdgeWallColor(0.91f);
            for (int32_t x = cw - 1; x >= 0; --x) {
                const float x0 = x * kCellMetres, x1 = (x + 1) * kCellMetres;
                r.DrawQuad(x1, h, bottom, x1, h, corner(x + 1, ch), x0, h, corner(x, ch), x0, h, bottom);
            }
        }
    }

    if (Shown(kViewExitZone) && gBattle) {
        const SideNumber own = side;
        if (gBattle->exitFlag[own])
            DrawExitZoneStrip(gBattle->exitEdge[own], true);
        if (gBattle->exitFlag[own.Other()])
            DrawExitZoneStrip(gBattle->exitEdge[own.Other()], false);
    }
}

void Battlefield::DrawExitZoneStrip(int32_t edge, bool ownSide)
{
    if (!gRenderer || edge < 0 || edge > 3)
        return;
    Renderer& r = *gRenderer;
    const SideNumber side = ViewedSide();
    const float e = edgeMinimum_[edge];
    const bool flat = viewLevel_[side] >= 5;
    const float z0 = flat ? e + 0.5f : e, z1 = flat ? e + 0.5f : e + kStripWidth;
    UseTexture(r, exitTextures_[ownSide ? 0 : 1]);
    const float w = widthMetres_, h = heightMetres_, d = kStripWidth;
    const float uw = w * kStripRepeat, uh = h * kStripRepeat;
    switch (edge) {
    case 0:
        r.DrawTexturedQuad(0, 0, z0, 0, 0, -d, 0, z1, 0, 1, -d, h, z1, uh, 1, 0, h, z0, uh, 0);
        break;
    case 1:
        r.DrawTexturedQuad(0, h, z0, 0, 0, 0, h + d, z1, 0, 1, w, h + d, z1, uw, 1, w, h, z0, uw, 0);
        break;
    case 2:
        r.DrawTexturedQuad(w, h, z0, 0, 0, w + d, h, z1, 0, 1, w + d, 0, z1, uh, 1, w, 0, z0, uh, 0);
        break;
    default:
        r.DrawTexturedQuad(w, 0, z0, 0, 0, w, -d, z1, 0, 1, 0, -d, z1, uw, 1, 0, 0, z0, uw, 0);
        break;
    }
}
