#include "PlayersView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "battle/Battle.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "map/Battlefield.h"
#include "map/CellRecord.h"
#include "render/Renderer.h"
#include "shell/BattleViewPane.h"
#include "shell/Game.h"
#include "units/Unit.h"

namespace {

// The zone outlines' bands as a frame hands them over: upright quads 0.8 m high, standing 1 m
// inside a cell's border. Each is kept as a point inside its cell.
struct Bands {
    std::vector<std::pair<float, float>> points;

    static bool InsetFromBorder(float v)
    {
        const float inCell = std::fmod(v, Battlefield::kCellMetres);
        return std::fabs(inCell - 1.0f) < 1e-3f ||
               std::fabs(inCell - (Battlefield::kCellMetres - 1.0f)) < 1e-3f;
    }
    static void Keep(const Renderer::ModelCall& call, void* context)
    {
        if (call.kind != Renderer::ModelPrimitive::Quad || call.vertices != 4 || call.texCoords)
            return;
        const float* p = call.positions;
        const bool upright = p[0] == p[3] && p[1] == p[4] && std::fabs(p[5] - p[2] - 0.8f) < 1e-3f;
        if (!upright || !InsetFromBorder(p[0]) || !InsetFromBorder(p[1]))
            return;
        // Half way along the band: inside the cell whose border it follows.
        static_cast<Bands*>(context)->points.emplace_back((p[0] + p[9]) * 0.5f, (p[1] + p[10]) * 0.5f);
    }
};

void ExpectOwnZonesOutlined(int32_t side, const std::string& road)
{
    Application& app = *gApplication;
    ASSERT_TRUE(app.IsDrawing3D()) << road << ": the battlefield is not on the screen";
    Battlefield& map = *gBattle->GetBattlefield();
    Bands bands;
    const uint32_t before = app.FramesDrawn();
    gRenderer->SetModelCallListener(Bands::Keep, &bands);
    app.RootPane()->Invalidate();
    app.DrawFrame();
    gRenderer->SetModelCallListener(nullptr, nullptr);
    ASSERT_GT(app.FramesDrawn(), before) << road;
    EXPECT_FALSE(bands.points.empty()) << road << ": no zone outlined for side " << side;
    int foreign = 0;
    for (const auto& [x, y] : bands.points)
        foreign += IsOwnZone(side, ZoneAt(map, x, y)) ? 0 : 1;
    EXPECT_EQ(foreign, 0) << road << ": of " << bands.points.size() << " bands drawn for side " << side
                          << ", these stand on another side's zone";
}

void ExpectFogOfWarOfSide(int32_t side, const std::string& road)
{
    Unit* own = gBattle->FindFirstUnitOfSide(SideNumber(side));
    Unit* enemy = gBattle->FindFirstUnitOfSide(SideNumber(side).Other());
    ASSERT_NE(own, nullptr);
    ASSERT_NE(enemy, nullptr);
    for (Unit* unit : {own, enemy}) {
        unit->contactLost = 1;
        unit->refound = 0;
        unit->lastKnownX = unit->x + 60.0f;
        unit->lastKnownY = unit->y;
    }
    float x = 0.0f, y = 0.0f;
    EXPECT_TRUE(enemy->GetApparentPosition(&x, &y, nullptr)) << road << ": side " << side;
    EXPECT_EQ(x, enemy->lastKnownX) << road << ": the enemy seen where it is";
    EXPECT_FALSE(own->GetApparentPosition(&x, &y, nullptr)) << road << ": side " << side;
    EXPECT_NE(x, own->lastKnownX) << road << ": the player's own unit shown where it was last seen";
    for (Unit* unit : {own, enemy})
        unit->contactLost = 0;
}

} // namespace

int32_t ZoneAt(Battlefield& map, float x, float y)
{
    const auto cx = static_cast<int32_t>(x / Battlefield::kCellMetres);
    const auto cy = static_cast<int32_t>(y / Battlefield::kCellMetres);
    if (x < 0.0f || y < 0.0f || !map.IsCellInside(cx, cy))
        return 0;
    return map.Cell(cx, cy).flags >> kCellZoneShift;
}

bool IsOwnZone(int32_t side, int32_t zone)
{
    return side == kAxisPlayer ? zone >= 4 && zone <= 6 : zone >= 1 && zone <= 3;
}

void ExpectTheViewOfSide(int32_t side, const std::string& road)
{
    ASSERT_NE(gGame, nullptr) << road;
    ASSERT_NE(gBattle, nullptr) << road;
    EXPECT_EQ(gGame->LocalSide(), side) << road;
    EXPECT_EQ(gGame->ViewingSide(), side) << road;
    Battlefield& map = *gBattle->GetBattlefield();
    const SideNumber viewing = gGame->ViewedSide();
    const float x = map.CameraX(viewing), y = map.CameraY(viewing);
    EXPECT_TRUE(IsOwnZone(side, ZoneAt(map, x, y))) << road << ": side " << side << " looks from (" << x
                                                    << ", " << y << ") over zone " << ZoneAt(map, x, y);
    if (gBattle->inSetup)
        ExpectOwnZonesOutlined(side, road);
    ExpectFogOfWarOfSide(side, road);
}

std::vector<std::string> TimerAndNoticeLines()
{
    std::vector<std::string> lines;
    Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    auto* view = map ? dynamic_cast<BattleViewPane*>(map->ViewPane()) : nullptr;
    if (!view)
        return lines;
    PString127 text, second;
    uint8_t rgb[3] = {};
    int32_t x = 0, align = 0, y1 = 0, y2 = 0;
    if (view->TimerLine(text, rgb, x, align))
        lines.emplace_back(text.CString());
    const int32_t notices = view->NoticeLines(text, second, y1, y2);
    if (notices >= 1)
        lines.emplace_back(text.CString());
    if (notices >= 2)
        lines.emplace_back(second.CString());
    return lines;
}
