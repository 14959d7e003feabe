// One structure of the structure pass: skipped when hidden or too far, handed to its kind's model
// with its ground shadow, or drawn as a rubble heap with the wall pieces that still stand; the
// damage label over a damaged one. Buildings are a roof and two walls.
#include <cmath>

#include "battle/GameContext.h"
#include "framework/PString.h"
#include "map/Battlefield.h"
#include "map/MapStructure.h"
#include "render/Renderer.h"

namespace {

// The eye counts as inside a structure within this many metres of its centre.
constexpr float kNearDistance = 14.2f;
constexpr int32_t kDamagedText = 1660;
constexpr int32_t kHeavilyDamagedText = 1661;
// The highest points of the models above their base: the tower hall's vane, the heavy roof's
// ridge, the light roof's ridge. A ruin stands lower than the structure it was.
constexpr float kTowerHallTop = 22.7f;
constexpr float kHeavyRidge = 12.0f;
constexpr float kLightRidge = 6.0f;

int32_t ViewLevelOf(const Battlefield& map)
{
    return map.ViewLevel(Battlefield::ViewedSide());
}

} // namespace

void MapStructure::Draw()
{
    if (!map_ || !gRenderer)
        return;
    Renderer& r = *gRenderer;
    const bool picking = r.pickMode != 0;
    const int32_t bx = cellX / 4, by = cellY / 4;
    if (!map_->BlockVisibility().InBounds(bx, by))
        return;
    const uint8_t block = map_->BlockVisibility().At<uint8_t>(bx, by);
    if (block != 1 && block != 2)
        return;
    const int32_t level = ViewLevelOf(*map_);
    if (level < 5 && map_->ViewDistanceTo(corners[0][0], corners[0][1], baseHeight) < 0.015f)
        return;
    const bool whollyVisible = block == 2;
    if (!IsBuilding() && whollyVisible && !picking)
        r.nearTest = false;
    r.PushMatrix();
    r.TranslateZ(baseHeight);
    // In a pick pass the structure names itself as the selected item when one of its faces holds
    // the chosen primitive; its shadow lies on the ground and does not count.
    const bool hitBefore = r.pickHit;
    r.pickHit = false;
    bool hit = false;
    if (IsBuilding()) {
        DrawBuilding();
        hit = r.pickHit;
    } else if (!destroyed) {
        bool near = false;
        if (level <= 1) {
            const float dx = map_->EyeX() - CentreX(), dy = map_->EyeY() - CentreY();
            const float d = std::sqrt(dx * dx + dy * dy);
            if (d < kNearDistance) {
                near = gGameContext && gGameContext->Option(kOptionBuildingTransparency) != 0;
                const int32_t under = map_->TerrainAt(map_->EyeX(), map_->EyeY());
                if (under >= 45 && under <= 50)
                    map_->SetStructureNear(true);
            }
        }
        if (kind == 64)
            DrawTowerHallModel(near);
        else if (!solid)
            DrawLightModel(near);
        else
            DrawHeavyModel(near);
        hit = r.pickHit;
        DrawShadow();
    } else if (!picking) {
        DrawRuinMound();
        const float h = kind == 48 ? 8.64f : (solid ? 9.6f : (kind == 65 ? 2.52f : 3.6f));
        const float e = solid && kind != 48 ? 0.006f : 0.0f;
        const bool perQuad = !whollyVisible;
        const float(&c)[4][2] = corners;
        // Ruin walls 3, 0, 1 and 2, each set in towards the middle.
        if (ruinWalls[3])
            DrawRuinWall(perQuad, h, 0, 0, c[1][0] + e, c[1][1], c[0][0] + e, c[0][1]);
        if (ruinWalls[0])
            DrawRuinWall(perQuad, h, 1, 1, c[2][0], c[2][1] - e, c[1][0], c[1][1] - e);
        if (ruinWalls[1])
            DrawRuinWall(perQuad, h, 2, 2, c[3][0] - e, c[3][1], c[2][0] - e, c[2][1]);
        if (ruinWalls[2])
            DrawRuinWall(perQuad, h, 1, 3, c[3][0], c[3][1] + e, c[0][0], c[0][1] + e);
    }
    r.PopMatrix();
    r.nearTest = true;
    r.pickHit = hitBefore || r.pickHit;
    if (picking && hit)
        map_->SetSelectedItem(this);

    if (destroyed || picking || !gGameContext || !gGameContext->Option(WarningLabelsOption) ||
        gGameContext->ScreenMode() == kScreenModeBattle)
        return;
    const float ratio = Ratio();
    if (ratio > 0.4f) {
        const bool heavy = ratio > 0.7f;
        PStringN<255> text;
        text.LoadResource(heavy ? kHeavilyDamagedText : kDamagedText);
        const PStringN<1> none;
        map_->DrawLabelAtPoint(text, heavy ? 1 : 0, none, 0, CentreX(), CentreY(),
                               static_cast<float>(map_->SurfaceHeight(CentreX(), CentreY())));
    }
}

float MapStructure::TopHeight() const
{
    float top;
    if (IsBuilding())
        top = (solid ? 12.0f : 6.0f) * (map_ ? map_->HeightUnit() : Battlefield::kDefaultHeightUnit);
    else if (kind == 64)
        top = kTowerHallTop;
    else
        top = solid ? kHeavyRidge : kLightRidge;
    return baseHeight + top;
}

void MapStructure::DrawBuilding()
{
    if (!gRenderer || !map_)
        return;
    Renderer& r = *gRenderer;
    const float h = (solid ? 12.0f : 6.0f) * map_->HeightUnit();
    const float(&c)[4][2] = corners;
    if (!destroyed) {
        r.SetTexture(Picture(kMainSlot));
        r.backFaceCulling = false;
        r.DrawTexturedQuad(c[0][0], c[0][1], h, 0.23f, 0.23f, c[1][0], c[1][1], h, 0.23f, 0.77f, c[2][0],
                           c[2][1], h, 0.77f, 0.77f, c[3][0], c[3][1], h, 0.77f, 0.23f);
        r.backFaceCulling = true;
    }
    if (r.pickMode != 0)
        return;
    // A fallen building shows its second row, the rubble-streaked wall.
    r.SetTexture(Picture(destroyed ? kRowSlot + 2 : kRowSlot));
    r.backFaceCulling = false;
    const float along = kind >= 56 && kind <= 58 ? 0.5f : 1.0f;
    const auto wall = [&](int a, int b) {
        r.DrawTexturedQuad(c[a][0], c[a][1], 0.0f, 0.0f, 0.0f, c[b][0], c[b][1], 0.0f, along, 0.0f, c[b][0],
                           c[b][1], h, along, 0.988f, c[a][0], c[a][1], h, 0.0f, 0.988f);
    };
    wall(0, 3);
    wall(2, 1);
    r.backFaceCulling = true;
}

// The rubble heap: a flat-topped ring over the footprint grown 1.2 times about its middle. Its
// foot is the grown outline E0..E3 on the ground; its top is the quad I0..I3 at the points 0.2
// and 0.8 of the way across the grown outline (the middle three fifths), lifted to 0.24 of the
// height the kind's ruin walls reach. The strip runs I0, E0, I1, E1, I2, E2, I3, E3, I0, E0 (8
// triangles, wound like the footprint so that they face up); the top quad is I0, I1, I2, I3. The
// texture lies flat over the grown outline: E0 (0, 0), E1 (0, 1), E2 (1, 1), E3 (1, 0), and the
// top corners at the same fractions 0.2 and 0.8.
void MapStructure::DrawRuinMound()
{
    if (!gRenderer || !map_)
        return;
    float mx = 0.0f, my = 0.0f;
    for (const auto& corner : corners) {
        mx += corner[0] * 0.25f;
        my += corner[1] * 0.25f;
    }
    float outer[4][2];
    for (int i = 0; i < 4; ++i) {
        outer[i][0] = mx + 1.2f * (corners[i][0] - mx);
        outer[i][1] = my + 1.2f * (corners[i][1] - my);
    }
    // Fractions of the grown outline: corner i of the texture square and of the top.
    static constexpr float kSquare[4][2] = {{0.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}};
    static constexpr float kTop[4][2] = {{0.2f, 0.2f}, {0.2f, 0.8f}, {0.8f, 0.8f}, {0.8f, 0.2f}};
    const auto across = [&](float s, float t, float* out) {
        // Bilinear over the grown outline: s runs from side c0-c1 to side c3-c2, t from c0 to c1.
        for (int a = 0; a < 2; ++a) {
            const float near = outer[0][a] + t * (outer[1][a] - outer[0][a]);
            const float far = outer[3][a] + t * (outer[2][a] - outer[3][a]);
            out[a] = near + s * (far - near);
        }
    };
    const float wallHeight = kind == 48 ? 8.64f : (solid ? 9.6f : (kind == 65 ? 2.52f : 3.6f));
    const float top = 0.24f * wallHeight;
    float inner[4][2];
    for (int i = 0; i < 4; ++i)
        across(kTop[i][0], kTop[i][1], inner[i]);
    float positions[10 * 3], texCoords[10 * 2];
    for (int k = 0; k < 5; ++k) {
        const int i = k & 3;
        float* p = positions + 6 * k;
        float* t = texCoords + 4 * k;
        p[0] = inner[i][0];
        p[1] = inner[i][1];
        p[2] = top;
        t[0] = kTop[i][0];
        t[1] = kTop[i][1];
        p[3] = outer[i][0];
        p[4] = outer[i][1];
        p[5] = 0.0f;
        t[2] = kSquare[i][0];
        t[3] = kSquare[i][1];
    }
    map_->BindStructureTexture();
    gRenderer->DrawTexturedStrip(true, 8, positions, texCoords);
    gRenderer->DrawTexturedQuad(inner[0][0], inner[0][1], top, kTop[0][0], kTop[0][1], inner[1][0],
                                inner[1][1], top, kTop[1][0], kTop[1][1], inner[2][0], inner[2][1], top,
                                kTop[2][0], kTop[2][1], inner[3][0], inner[3][1], top, kTop[3][0],
                                kTop[3][1]);
}
