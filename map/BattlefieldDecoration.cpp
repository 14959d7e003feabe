// Small ground decorations: twenty slots a 20-m cell, scattered by the ground under them when the
// map's graphics are built and drawn near the camera as one or two crossed upright pictures.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "battle/Battle.h"
#include "battle/GameContext.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "map/MapSeed.h"
#include "render/Renderer.h"

namespace {

// A slot is seven bytes; slot 0's kind byte is the cell's state byte, its other six bytes and the
// nineteen later slots lie in the record's drawing scratch.
constexpr int kSlotBytes = 7;
static_assert(6 + (kDecorationSlotCount - 1) * kSlotBytes <= static_cast<int>(sizeof(CellRecord::drawing)),
              "the decoration slots fit in the cell record");

constexpr float kOffsetMetres = 0.0784313725490196f;
constexpr int32_t kRadiusCells[4] = {19, 32, 45, 64};
constexpr int32_t kSlotLimits[4] = {5, 10, 15, 20};

uint8_t* SlotBytes(CellRecord& cell, int32_t k)
{
    return k == 0 ? cell.drawing : cell.drawing + 6 + (k - 1) * kSlotBytes;
}

bool SnowGround(int32_t condition)
{
    return condition >= 6 && condition <= 8;
}

bool ComesFirst(const DecorationSlot& a, const DecorationSlot& b)
{
    const float ra = gDecorationKinds[a.Kind()].rangeFraction, rb = gDecorationKinds[b.Kind()].rangeFraction;
    if (ra != rb)
        return ra > rb;
    if (a.Kind() != b.Kind())
        return a.Kind() < b.Kind();
    return a.Variant() < b.Variant();
}

} // namespace

DecorationSlot Battlefield::DecorationSlotAt(int32_t cellX, int32_t cellY, int32_t k) const
{
    DecorationSlot slot;
    if (!IsCellInside(cellX, cellY) || cells_.IsEmpty() || k < 0 || k >= kDecorationSlotCount)
        return slot;
    CellRecord& cell = const_cast<Array2D&>(cells_).At<CellRecord>(cellX, cellY);
    const uint8_t* b = SlotBytes(cell, k);
    slot.xOffset = b[0];
    slot.yOffset = b[1];
    slot.heading = b[2];
    slot.size = b[3];
    std::memcpy(&slot.baseHeight, b + 4, sizeof slot.baseHeight);
    slot.kindAndVariant = k == 0 ? cell.state : b[6];
    return slot;
}

void Battlefield::SetDecorationSlot(int32_t cellX, int32_t cellY, int32_t k, const DecorationSlot& slot)
{
    if (!IsCellInside(cellX, cellY) || cells_.IsEmpty() || k < 0 || k >= kDecorationSlotCount)
        return;
    CellRecord& cell = Cell(cellX, cellY);
    uint8_t* b = SlotBytes(cell, k);
    b[0] = slot.xOffset;
    b[1] = slot.yOffset;
    b[2] = slot.heading;
    b[3] = slot.size;
    std::memcpy(b + 4, &slot.baseHeight, sizeof slot.baseHeight);
    if (k == 0)
        cell.state = slot.kindAndVariant;
    else
        b[6] = slot.kindAndVariant;
}

void ChooseMapDecorations(Battlefield& map)
{
    // Apart from the trees' draws, so that the ground's scatter does not echo their places.
    RandomStream random(MapSeed(map) ^ 0x5EEDDECAu);
    for (int32_t x = 0; x < map.Width(); ++x)
        for (int32_t y = 0; y < map.Height(); ++y)
            map.ChooseBlockDecoration(x, y, random);
}

void Battlefield::ChooseBlockDecoration(int32_t cellX, int32_t cellY, RandomStream& random)
{
    if (!IsCellInside(cellX, cellY) || cells_.IsEmpty())
        return;
    const int32_t condition = gBattle ? gBattle->GroundCondition() : 0;
    const int32_t season = gBattle ? gBattle->season : 1;
    const int32_t detail = gGameContext ? gGameContext->ModelDetail() : 0;
    const float x0 = static_cast<float>(cellX) * kCellMetres, y0 = static_cast<float>(cellY) * kCellMetres;
    DecorationSlot slots[kDecorationSlotCount];
    for (int32_t k = 0; k < kDecorationSlotCount; ++k) {
        DecorationSlot slot = DecorationSlotAt(cellX, cellY, k);
        slot.kindAndVariant = static_cast<uint8_t>((slot.kindAndVariant & 0xE0) | kEmptyDecoration);
        const float r = random.Unit();
        for (int attempt = 0; attempt < 8; ++attempt) {
            const float fx = random.Float(20.0f), fy = random.Float(20.0f);
            const float px = x0 + fx, py = y0 + fy;
            // Craters made in play leave the scatter alone, so that a save read back scatters it
            // as before.
            const int32_t t = BuiltTerrainAt(px, py);
            const int32_t kind = t >= 0 && t < 64 ? gDecorationKindOfTerrain[t] : -1;
            if (kind < 0)
                break;
            const DecorationKind& look = gDecorationKinds[kind];
            if (r >= look.probability || (!look.onSnow && SnowGround(condition)) ||
                (!look.autumnAndWinter && (season == 2 || season == 3)))
                break;
            const float s = look.spacing;
            if (s != 0.0f && (BuiltTerrainAt(px + s, py) != t || BuiltTerrainAt(px - s, py) != t ||
                              BuiltTerrainAt(px, py + s) != t || BuiltTerrainAt(px, py - s) != t))
                continue;
            const int32_t n = detail == 2 ? 1 : (detail == 1 ? (look.variants + 1) / 2 : look.variants);
            const int32_t variant = random.Int(n);
            slot.kindAndVariant = static_cast<uint8_t>((variant << 5) | kind);
            slot.xOffset = static_cast<uint8_t>(static_cast<int32_t>(fx * 255.0f * 0.05f));
            slot.yOffset = static_cast<uint8_t>(static_cast<int32_t>(fy * 255.0f * 0.05f));
            slot.heading = static_cast<uint8_t>(random.Int(180));
            slot.size = static_cast<uint8_t>(random.Int(256));
            const float q = 0.75f * s;
            double m = GroundHeight(px, py);
            m = std::min({m, GroundHeight(px + q, py), GroundHeight(px - q, py), GroundHeight(px, py + q),
                          GroundHeight(px, py - q)});
            slot.baseHeight = static_cast<int16_t>(std::clamp((m - 0.05) * 150.0, -32768.0, 32767.0));
            break;
        }
        slots[k] = slot;
    }
    // Filled slots first, the widest-reaching kinds first: the drawing stops a cell at the first
    // slot out of its kind's range.
    for (int32_t i = 0; i < kDecorationSlotCount - 1; ++i) {
        for (int32_t j = 0; j < kDecorationSlotCount - 1 - i; ++j) {
            const bool firstEmpty = slots[j].IsEmpty(), secondEmpty = slots[j + 1].IsEmpty();
            if ((firstEmpty && !secondEmpty) ||
                (!firstEmpty && !secondEmpty && ComesFirst(slots[j + 1], slots[j])))
                std::swap(slots[j], slots[j + 1]);
        }
    }
    for (int32_t k = 0; k < kDecorationSlotCount; ++k)
        SetDecorationSlot(cellX, cellY, k, slots[k]);
}

int32_t Battlefield::DecorationRadius(int32_t option, int32_t zoom)
{
    if (option < 1 || option > 4)
        return 0;
    return static_cast<int32_t>(std::sqrt(static_cast<float>(std::max(zoom, 1))) *
                                static_cast<float>(kRadiusCells[option - 1]));
}

int32_t Battlefield::DecorationSlotLimit(int32_t option)
{
    return option < 1 || option > 4 ? 0 : kSlotLimits[option - 1];
}

void Battlefield::DrawGroundDecorations()
{
    if (!gRenderer || gRenderer->pickMode != 0 || cells_.IsEmpty())
        return;
    const int32_t option = gGameContext ? gGameContext->Option(kOptionTerrainElements) : 0;
    const SideNumber side = ViewedSide();
    const int32_t level = viewLevel_[side];
    if (option <= 0 || option > 4 || level >= 7)
        return;
    Renderer& r = *gRenderer;
    r.backFaceCulling = false;
    const int32_t zoom = gGameContext ? std::max<int32_t>(gGameContext->Option(ZoomOption), 1) : 1;
    const int32_t R = DecorationRadius(option, zoom), limit = DecorationSlotLimit(option);
    const float R2 = static_cast<float>(R) * static_cast<float>(R);
    const int32_t cx = static_cast<int32_t>(cameraX_[side] * 0.05f),
                  cy = static_cast<int32_t>(cameraY_[side] * 0.05f);
    const bool high = level >= 5;
    for (int32_t x = std::max(cx - R, 0); x <= cx + R && x < width_; ++x) {
        for (int32_t y = std::max(cy - R, 0); y <= cy + R && y < height_; ++y) {
            const float d2 = static_cast<float>((cx - x) * (cx - x) + (cy - y) * (cy - y));
            if (d2 > R2)
                continue;
            const int32_t bx = x >> 2, by = y >> 2;
            if (!blockVisibility_.InBounds(bx, by))
                continue;
            const uint8_t visibility = blockVisibility_.At<uint8_t>(bx, by);
            if (visibility == 0)
                continue;
            for (int32_t k = 0; k < limit; ++k) {
                const DecorationSlot slot = DecorationSlotAt(x, y, k);
                if (slot.IsEmpty())
                    break;
                const DecorationKind& look = gDecorationKinds[slot.Kind()];
                if (d2 > R2 * look.rangeFraction)
                    break;
                if (level > look.highestViewLevel)
                    continue;
                r.nearTest = visibility == 1;
                const float px = static_cast<float>(x) * kCellMetres + slot.xOffset * kOffsetMetres;
                const float py = static_cast<float>(y) * kCellMetres + slot.yOffset * kOffsetMetres;
                const float h = look.height * (1.0f - (0.5f - slot.size * 0.003922f) * look.sizeVariation);
                r.SetTexture(decorations_[slot.Kind()][slot.Variant() & 3]);
                float base = h;
                // Far decorations are drawn twice as large and every second one left out.
                if (d2 >= 0.2f * R2 * look.rangeFraction) {
                    base = 2.0f * h;
                    ++k;
                }
                const float hw = base * look.widthFactor;
                const float z = slot.baseHeight * 0.0066666668f + (high ? 1.0f : 0.0f);
                const float heading = static_cast<float>(slot.heading);
                r.PushMatrix();
                r.Translate(px, py, z);
                r.RotateZ(heading);
                if (high) {
                    if (look.crossed)
                        r.PushMatrix();
                    r.RotateX(90.0f);
                }
                r.DrawTexturedQuad(-hw, 0.0f, 0.0f, 0.012f, 0.012f, -hw, 0.0f, h, 0.012f, 0.988f, hw, 0.0f, h,
                                   0.988f, 0.988f, hw, 0.0f, 0.0f, 0.988f, 0.012f);
                if (look.crossed) {
                    if (high)
                        r.PopMatrix();
                    if (look.scattered) {
                        r.TranslateXY((static_cast<float>(slot.heading % 19) / 9.0f - 1.0f) * 0.4f * hw,
                                      (static_cast<float>(slot.heading % 13) / 6.0f - 1.0f) * 0.4f * hw);
                        r.RotateZ(static_cast<float>(slot.heading % 60) + 60.0f);
                    } else {
                        r.RotateZ(90.0f);
                    }
                    if (high)
                        r.RotateX(90.0f);
                    r.DrawTexturedQuad(-hw, 0.0f, 0.0f, 0.012f, 0.012f, -hw, 0.0f, h, 0.012f, 0.988f, hw,
                                       0.0f, h, 0.988f, 0.988f, hw, 0.0f, 0.0f, 0.988f, 0.012f);
                }
                r.PopMatrix();
            }
        }
    }
    r.nearTest = true;
    r.backFaceCulling = true;
}
