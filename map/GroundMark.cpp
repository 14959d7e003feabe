#include "map/GroundMark.h"

#include <cmath>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/GameContext.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "render/Renderer.h"
#include "units/Unit.h"

SideByte gSpecialMarkSide;

namespace {

// Ground a mark lies well on; anything else leaves it looking out of place.
bool IsSuitableGround(int32_t type)
{
    return (type >= 0 && type <= 3) || type == 5 || (type >= 27 && type <= 29) || (type >= 45 && type <= 50);
}

} // namespace

void GroundMark::SetUp(const Battlefield& map, int32_t newKind, float newX, float newY, float size,
                       float newAngle, float newDepth, int32_t value)
{
    kind = newKind;
    x = newX;
    y = newY;
    radius = size * 0.5f;
    depth = newDepth;
    // Marks dug before the battle starts are hidden from the enemy until seen.
    discoverable = gBattle && gBattle->inSetup ? 1 : 0;
    if (discoverable) {
        revealed = 0;
        // Other marks name their owner by side number.
        ownerSide = kind == 3 ? gSpecialMarkSide : SideByteOf(SideNumber(value));
    }
    angle = newAngle;
    UpdateGeometry(map);
}

void GroundMark::UpdateGeometry(const Battlefield& map)
{
    const double radians = angle * 0.017453292519444445;
    const float c = static_cast<float>(std::cos(radians));
    const float s = static_cast<float>(std::sin(radians));
    static const float kCorners[4][2] = {{-1.0f, -1.0f}, {-1.0f, 1.0f}, {1.0f, 1.0f}, {1.0f, -1.0f}};
    float px[5], py[5];
    px[0] = x;
    py[0] = y;
    for (int k = 0; k < 4; ++k) {
        const float dx = kCorners[k][0] * radius, dy = kCorners[k][1] * radius;
        px[k + 1] = x + c * dx - s * dy;
        py[k + 1] = y + s * dx + c * dy;
    }
    centreHeight = static_cast<float>(map.GroundHeight(px[0], py[0])) + depth;
    flat = 1;
    for (int k = 0; k < 4; ++k) {
        cornerHeights[k] = static_cast<float>(map.GroundHeight(px[k + 1], py[k + 1])) + depth;
        if (!(std::fabs(cornerHeights[k] - centreHeight) <= 0.02f))
            flat = 0;
    }
    unsuitable = 0;
    for (int k = 0; k < 5 && !unsuitable; ++k)
        if (!IsSuitableGround(map.TerrainAt(px[k], py[k])))
            unsuitable = 1;
}

void GroundMark::TryReveal(const Battlefield& map)
{
    if (!gGameContext || !gGameContext->RevealBySight()) {
        Reveal();
        return;
    }
    // How far an enemy notices a mark: craters in woods hide better, fortifications worse.
    float reach;
    switch (map.TerrainAt(x, y)) {
    case 6:
        reach = 40.0f;
        break;
    case 7:
        reach = 17.0f;
        break;
    case 8:
        reach = 200.0f;
        break;
    default:
        reach = 100.0f;
        break;
    }
    if (!gBattle)
        return;
    if (gBattle->lightCondition == 3)
        reach *= 0.333333f;
    else if (gBattle->lightCondition == 0 || gBattle->lightCondition == 2)
        reach *= 0.666667f;
    ObjectList& units = gBattle->UnitList();
    for (int k = 0; k < units.Count(); ++k) {
        auto* unit = static_cast<Unit*>(units.GetAt(k));
        if (unit->side == ownerSide || !unit->IsEffective() || (unit->kind != 0 && unit->kind != 1))
            continue;
        const float dx = unit->x - x, dy = unit->y - y;
        if (std::fabs(dx) > reach || std::fabs(dy) > reach || !(std::sqrt(dx * dx + dy * dy) < reach))
            continue;
        if (unit->CanSeePoint(x, y)) {
            Reveal();
            return;
        }
    }
}

void GroundMark::Reveal()
{
    revealed = 1;
    if (!gBattle)
        return;
    BattleEvent* event = gBattle->AddEvent(4);
    event->kind = BattleEvent::EventStructureMarked;
    event->x = x;
    event->y = y;
}

RootObject* GroundMark::Clone() const
{
    return new GroundMark(*this);
}

void GroundMark::Read(FileStream& stream)
{
    const uint8_t flags = stream.ReadUInt8();
    kind = (flags >> 3) & 3;
    discoverable = (flags >> 2) & 1;
    revealed = (flags >> 1) & 1;
    ownerSide = SideByte(flags & 1);
    x = stream.ReadFloat32();
    y = stream.ReadFloat32();
    radius = stream.ReadFixed16(100.0f);
    angle = stream.ReadFixed16(50.0f);
    depth = stream.ReadFixed16(200.0f);
}

void GroundMark::Write(FileStream& stream)
{
    stream.WriteUInt8(static_cast<uint8_t>(((kind & 3) << 3) | (discoverable ? 4 : 0) | (revealed ? 2 : 0) |
                                           (ownerSide.IsAxis() ? 1 : 0)));
    stream.WriteFloat32(x);
    stream.WriteFloat32(y);
    stream.WriteFixed16(radius, 100.0f);
    stream.WriteFixed16(angle, 50.0f);
    stream.WriteFixed16(depth, 200.0f);
}

void GroundMark::Draw(Battlefield& map) const
{
    if (!gRenderer)
        return;
    const SideNumber viewer = Battlefield::ViewedSide();
    // A hidden mark shows only to the side that dug it.
    if (discoverable && !revealed && SideNumberOf(ownerSide) != viewer)
        return;
    // In a block in view, or reaching into one from beside it. The block test alone answers no
    // for a mark deep inside a wholly visible stretch (every block around it alike), which would
    // hide the marks in the middle of the view; a block in view draws its own marks.
    const int64_t bx = static_cast<int64_t>(x * 0.0125f), by = static_cast<int64_t>(y * 0.0125f);
    const Array2D& blocks = map.BlockVisibility();
    const bool inView = blocks.InBounds(bx, by) &&
                        blocks.At<uint8_t>(static_cast<uint32_t>(bx), static_cast<uint32_t>(by)) != 0;
    if (!inView && !map.BlockFlaggedNear(x, y, radius))
        return;
    const int32_t level = map.ViewLevel(viewer);
    if (level < 5 && map.ViewDistanceTo(x, y, centreHeight) < 0.02f)
        return;
    Renderer& r = *gRenderer;
    r.PushMatrix();
    r.TranslateXY(x, y);
    r.RotateZ(angle);
    r.SetTexture(map.GroundMarkTexture(kind));
    const float s = radius;
    if (!flat) {
        // A mark out of place on its ground floats a little so that the ground does not cut it.
        const float raise = unsuitable ? map.CameraScaleAt(x, y) * 0.5f : 0.0f;
        const float positions[6 * 3] = {
            0.0f, 0.0f, centreHeight + raise,     -s, -s, cornerHeights[0] + raise,
            -s,   s,    cornerHeights[1] + raise, s,  s,  cornerHeights[2] + raise,
            s,    -s,   cornerHeights[3] + raise, -s, -s, cornerHeights[0] + raise};
        const float texCoords[6 * 2] = {0.5f, 0.5f, 0.0f, 0.0f, 0.0f, 1.0f,
                                        1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 0.0f};
        r.DrawTexturedFan(true, 4, positions, texCoords);
    } else {
        const float factor = unsuitable ? (level <= 1 ? 1.4f : 1.8f) : 0.5f;
        const float z = centreHeight + map.CameraScaleAt(x, y) * factor;
        r.DrawTexturedQuad(-s, -s, z, 0.0f, 0.0f, -s, s, z, 0.0f, 1.0f, s, s, z, 1.0f, 1.0f, s, -s, z, 1.0f,
                           0.0f);
    }
    r.PopMatrix();
}
