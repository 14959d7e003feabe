// The random set-up of a new blast, debris burst or fragment spray: every piece's throw, spin,
// size and texture, and a blast's smoke puffs. Drawn once from the cosmetic generator in a fixed
// order, so the replay shows the effect the same each time.
#include <algorithm>
#include <cmath>

#include "framework/Random.h"
#include "map/Battlefield.h"
#include "models/BattleEffect.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kRadians = 0.0174532925f;

RandomStream& Rnd()
{
    return gPresentationRandom;
}

void Throw(EffectPieces& p, int32_t i, float speed, float heading, float elevation)
{
    p.velocity[i][0] = speed * std::cos(elevation) * std::cos(heading);
    p.velocity[i][1] = speed * std::cos(elevation) * std::sin(heading);
    p.velocity[i][2] = speed * std::sin(elevation);
}

bool SoftOrBuiltGround(int32_t terrain)
{
    return terrain == 18 || (terrain >= 37 && terrain <= 40);
}

} // namespace

void EffectPieces::DrawSpin(int32_t i)
{
    angles[i][0] = Rnd().Float(360.0f);
    angles[i][1] = Rnd().Float(360.0f);
    spin[i][0] = 70.0f - Rnd().Float(140.0f);
    spin[i][1] = 70.0f - Rnd().Float(140.0f);
}

void BlastEffect::InitPieces()
{
    const auto steps = static_cast<float>(lifetime);
    // Worked in double precision on the whole square, so that a count that comes out whole (three
    // pieces for a lifetime of 27 steps) is not lost to rounding.
    // Far below 100 the count, even a structure's, reaches its limit of 250.
    const auto root =
        std::clamp(static_cast<int32_t>(static_cast<double>(lifetime) * 0.18867924528301888), 0, 100);
    int32_t n = static_cast<int32_t>(0.12 * static_cast<double>(int64_t{root} * root));
    if (structureBlast)
        n = static_cast<int32_t>(0.6 * static_cast<double>(n));
    n = std::clamp(n, 0, EffectPieces::kMaxPieces);
    pieces.count = n;
    const float k = 0.1225f * steps;
    const float z0 = 0.012f * steps;
    for (int32_t i = n - 1; i >= 0; --i) {
        pieces.textureSlot[i] = static_cast<int8_t>(Rnd().Int(4) + (variant != 0 ? 4 : 0));
        const float r = structureBlast ? Rnd().Float(0.35f) + 0.65f
                                       : Rnd().Unit() * (0.0024f * static_cast<float>(n) + 0.4f);
        pieces.halfSize[i] = (z0 * r + 0.1f) * 0.25f;
        const float a = Rnd().Float(2.0f * kPi);
        const float e = (Rnd().Float(70.0f) + 20.0f) * kRadians;
        // Larger pieces fly slower.
        const float v = (Rnd().Float(0.65f) + 0.35f) * k * (1.0f - 0.6f * r);
        Throw(pieces, i, v, a, e);
        if (variant != 0 && Rnd().Int(2) == 0)
            pieces.velocity[i][2] = -pieces.velocity[i][2];
        if (variant == 2)
            pieces.velocity[i][2] -= 10.0f;
        pieces.DrawSpin(i);
    }

    puffCount = std::clamp(n / 25, 1, kMaxPuffs);
    for (int32_t j = puffCount - 1; j >= 0; --j) {
        puffRate[j] = Rnd().Float(1.0f) + 1.0f;
        float distance = 0.0f;
        float base = 1.5f;
        if (j == 0) {
            puffStart[j] = 0.05f;
            puffTextureSet[j] = structureBlast ? 0 : 1;
        } else {
            distance = Rnd().Float(0.08f * size);
            base = Rnd().Float(1.0f) + 0.5f;
            puffStart[j] = Rnd().Float(0.11f) + 0.05f;
            bool firstSet = false;
            if (!structureBlast)
                firstSet = variant != 0 || Rnd().Unit() < 0.25f;
            puffTextureSet[j] = firstSet ? 1 : 0;
        }
        puffSize[j] = base * size * 0.075f;
        const float yaw = Rnd().Float(360.0f) * kRadians;
        const float pitch = Rnd().Float(360.0f) * kRadians;
        puffOffset[j][0] = distance * std::cos(pitch) * std::cos(yaw);
        puffOffset[j][1] = distance * std::cos(pitch) * std::sin(yaw);
        puffOffset[j][2] = 0.6f * distance * std::sin(pitch);
    }

    // Pieces may fall 4 m below the lowest ground 25 m around.
    const Battlefield* map = Battlefield::Current();
    if (!map) {
        lowestPieceHeight = -4.0f;
        return;
    }
    const auto ground = [&](float px, float py) { return static_cast<float>(map->GroundHeight(px, py)); };
    const float g0 = ground(x, y);
    static constexpr float kAround[8][2] = {{-25, -25}, {-25, 0}, {-25, 25}, {0, 25},
                                            {25, 25},   {25, 0},  {25, -25}, {0, -25}};
    float lowest = ground(x + kAround[0][0], y + kAround[0][1]);
    for (const auto& d : kAround)
        lowest = std::min(lowest, ground(x + d[0], y + d[1]));
    lowestPieceHeight = std::min(lowest - g0, 0.0f) - 4.0f;
}

void DebrisBurstEffect::InitPieces(float strength, float heading)
{
    z += 1.5f;
    textureFamily = 1;
    const float aim = heading * 0.0174532924f;
    // A strength read from a damaged event file may be no number at all: it counts as none.
    const float sure = std::isfinite(strength) ? std::max(strength, 0.0f) : 0.0f;
    const float w = std::min(sure * 0.00000001f, 1.0f) * 0.75f + 0.25f;
    const int32_t n = std::clamp(static_cast<int32_t>(250.0f * w), 0, EffectPieces::kMaxPieces);
    pieces.count = n;
    const auto steps = static_cast<float>(lifetime);
    const float speedScale = steps * 0.6f * (1.0f + w) * (1.0f + w) * 4.9f * 0.025f;
    const float sizeScale = (0.75f * w + 0.25f) * 0.05f;
    for (int32_t i = n - 1; i >= 0; --i) {
        pieces.textureSlot[i] = static_cast<int8_t>(Rnd().Int(3));
        pieces.halfSize[i] = (Rnd().Float(0.5f) + 0.5f) * sizeScale;
        // The pieces bunch about the given heading, and about 30 degrees up.
        float spread = Rnd().Float(kPi);
        for (int k = 0; k < 4; ++k)
            spread = std::min(spread, Rnd().Float(kPi));
        if (Rnd().Int(2) == 0)
            spread = -spread;
        float elevation = std::min(Rnd().Float(kPi / 3.0f), Rnd().Float(kPi / 3.0f));
        if (Rnd().Int(2) == 0)
            elevation = -elevation;
        elevation += kPi / 6.0f;
        const float speed = (Rnd().Float(0.8f) + 0.2f) * speedScale;
        Throw(pieces, i, speed, aim + spread, elevation);
        pieces.DrawSpin(i);
    }
}

void ImpactDebrisEffect::InitPieces(float shooterX, float shooterY)
{
    const Battlefield* map = Battlefield::Current();
    const int32_t terrain = map ? map->TerrainAt(x, y) : 0;
    textureFamily = SoftOrBuiltGround(terrain) ? 1 : 0;
    const float g = map ? static_cast<float>(map->GroundHeight(x, y)) : 0.0f;
    bool elevated = false;
    if ((terrain == 48 || terrain == 49) && z >= 5.9f) {
        // Thrown from a building's upper floor.
        z = g + static_cast<float>(Rnd().Int(2)) + 6.0f;
        elevated = true;
    } else if (terrain >= 45 && terrain <= 50) {
        z = g + static_cast<float>(Rnd().Int(2));
        elevated = true;
    } else {
        z = g;
    }
    // Away from the shooter at 4 m/s; a shooter on the point (or none) gives no push.
    float pushX = 0.0f, pushY = 0.0f;
    const float dx = x - shooterX, dy = y - shooterY;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length > 0.0f) {
        pushX = dx / length * 4.0f;
        pushY = dy / length * 4.0f;
    }
    const float speedScale = 0.1225f * static_cast<float>(lifetime);
    int32_t n = Rnd().Int(20) + 10;
    if (textureFamily == 1)
        n *= 4;
    n = std::min(n, EffectPieces::kMaxPieces);
    pieces.count = n;
    for (int32_t i = n - 1; i >= 0; --i) {
        int32_t slot;
        if (textureFamily == 1) {
            slot = Rnd().Int(3);
        } else {
            slot = Rnd().Int(4);
            if (elevated)
                slot += 4;
            else if (Rnd().Int(8) == 0)
                slot += 4;
        }
        pieces.textureSlot[i] = static_cast<int8_t>(slot);
        pieces.halfSize[i] = (Rnd().Float(0.7f) + 0.3f) * 0.06f * (textureFamily == 1 ? 0.5f : 1.0f);
        const float heading = Rnd().Float(2.0f * kPi);
        float elevation = Rnd().Float(90.0f);
        if (elevated) {
            elevation = std::min(elevation, Rnd().Float(90.0f));
            if (Rnd().Int(2) == 0)
                elevation = -elevation;
        }
        const float speed = (std::min(Rnd().Float(0.7f), Rnd().Float(0.7f)) + 0.3f) * speedScale;
        Throw(pieces, i, speed, heading, elevation * kRadians);
        pieces.velocity[i][0] += pushX;
        pieces.velocity[i][1] += pushY;
        pieces.DrawSpin(i);
    }
}
