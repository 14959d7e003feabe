// The tapes that show order legs and target lines over the ground: the planned segments (see
// TargetLine) drawn as two quads each, either side of a low ridge.
#include "battle/GameContext.h"
#include "map/Battlefield.h"
#include "map/TargetLine.h"
#include "render/Renderer.h"

namespace {

constexpr int32_t kReplayScreenMode = 8;
constexpr int32_t kStyles = 32;
// Without the line atlas (its picture did not load) each style shows in a plain colour of its own:
// eight hues, a little darker for each further row of eight styles.
constexpr float kStyleHues[8][3] = {{0.1f, 0.9f, 0.2f}, {1.0f, 0.9f, 0.2f},   {1.0f, 0.5f, 0.1f},
                                    {0.9f, 0.1f, 0.1f}, {0.2f, 0.6f, 1.0f},   {0.7f, 0.3f, 1.0f},
                                    {0.2f, 0.9f, 0.9f}, {0.95f, 0.95f, 0.95f}};

int32_t ViewerLevel(const Battlefield& map)
{
    return map.ViewLevel(Battlefield::ViewedSide());
}

} // namespace

void Battlefield::SelectLineStyle(int32_t style)
{
    // The atlas has 32 bands; a style outside them takes the first rather than reading past it.
    if (style < 0 || style >= kStyles)
        style = 0;
    lineStyle_ = style;
    LineStyleBand(style, &lineBandStart_, &lineBandEnd_);
    if (!gRenderer)
        return;
    if (lineAtlas_) {
        gRenderer->SetTexture(lineAtlas_);
    } else {
        const float* hue = kStyleHues[style % 8];
        const float shade = 1.0f - 0.15f * static_cast<float>(style / 8);
        gRenderer->SetColor(hue[0] * shade, hue[1] * shade, hue[2] * shade);
    }
}

void Battlefield::DrawTargetLine(bool textured, bool wide, float x1, float y1, float z1, float x2, float y2,
                                 float z2)
{
    if (gGameContext && gGameContext->Option(HidePlayAidsOption) &&
        gGameContext->ScreenMode() == kReplayScreenMode)
        return;
    if (noteTargetLines)
        notedTargetLines.push_back({lineStyle_, textured, wide, {x1, y1, z1}, {x2, y2, z2}});
    if (!gRenderer)
        return;
    Renderer& r = *gRenderer;
    const TargetLine line = PlanTargetLine(*this, {x1, y1, z1}, {x2, y2, z2}, wide, ViewerLevel(*this));
    r.backFaceCulling = false;
    const float ox = line.acrossX, oy = line.acrossY, hz = line.ridgeHeight;
    const float v0 = lineBandStart_, v1 = lineBandEnd_;
    for (const TargetLine::Segment& s : line.segments) {
        const LinePoint& p = s.from;
        const LinePoint& q = s.to;
        if (textured) {
            r.DrawTexturedQuad(p.x, p.y, p.z + hz, 0.96f, v0, p.x - ox, p.y - oy, p.z, 0.04f, v0, q.x - ox,
                               q.y - oy, q.z, 0.04f, v1, q.x, q.y, q.z + hz, 0.96f, v1);
            r.DrawTexturedQuad(p.x + ox, p.y + oy, p.z, 0.04f, v0, p.x, p.y, p.z + hz, 0.96f, v0, q.x, q.y,
                               q.z + hz, 0.96f, v1, q.x + ox, q.y + oy, q.z, 0.04f, v1);
        } else {
            r.DrawQuad(p.x, p.y, p.z + hz, p.x - ox, p.y - oy, p.z, q.x - ox, q.y - oy, q.z, q.x, q.y,
                       q.z + hz);
            r.DrawQuad(p.x + ox, p.y + oy, p.z, p.x, p.y, p.z + hz, q.x, q.y, q.z + hz, q.x + ox, q.y + oy,
                       q.z);
        }
    }
    r.backFaceCulling = true;
}
