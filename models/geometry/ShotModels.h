#pragma once
// The projectiles of shots in flight, in their own frame: x forward along the flight, z up. Fans
// of 4 triangles take 6 vertices, strips of 8 take 10.

namespace geometry {

// A square tube between x = back and x = front, section plus or minus h, as a strip of 8.
struct ShotTube {
    float v[30];
};
constexpr ShotTube MakeShotTube(float back, float front, float h)
{
    return {{back,  -h, h,  front, -h, h, back,  -h, -h, front, -h, -h, back,  h,  -h,
             front, h,  -h, back,  h,  h, front, h,  h,  back,  -h, h,  front, -h, h}};
}

inline constexpr float kShellNose[18] = {3, 0, 0, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0, -1, -1, 0, -1, 1};
inline constexpr ShotTube kShellBody = MakeShotTube(-3.0f, 0.0f, 1.0f);
inline constexpr float kShellBase[12] = {-3, 1, -1, -3, 1, 1, -3, -1, 1, -3, -1, -1};
inline constexpr float kShellNoseUV[12] = {1, 0.5f, 0.5f, 0, 0.5f, 0.25f, 0.5f, 0.5f, 0.5f, 0.75f, 0.5f, 1};
inline constexpr float kShellBodyUV[20] = {0.03f, 0,    0.5f,  0,     0.03f, 0.25f, 0.5f,  0.25f, 0.03f, 0.5f,
                                           0.5f,  0.5f, 0.03f, 0.75f, 0.5f,  0.75f, 0.03f, 1,     0.5f,  1};
inline constexpr float kStreakBaseUV[8] = {0.03f, 0, 0.03f, 1, 0.03f, 0, 0.03f, 1};

inline constexpr float kBodyBFront[18] = {2, 0, 0, 1, -1, 1, 1, 1, 1, 1, 1, -1, 1, -1, -1, 1, -1, 1};
inline constexpr ShotTube kBodyBMiddle = MakeShotTube(-1.0f, 1.0f, 1.0f);
inline constexpr float kBodyBRear[18] = {-2, 0, 0, -1, -1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1, -1, -1};
inline constexpr float kBodyBFlatRear[18] = {-1, 0, 0, -1, -1, -1, -1, 1,  -1,
                                             -1, 1, 1, -1, -1, 1,  -1, -1, -1};
inline constexpr ShotTube kBodyBTailRod = MakeShotTube(-5.0f, -1.0f, 0.4f);
// The ends that close body B's middle into a box.
inline constexpr float kBodyBFrontEnd[12] = {1, -1, 1, 1, 1, 1, 1, 1, -1, 1, -1, -1};
inline constexpr float kBodyBRearEnd[12] = {-1, -1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1};

inline constexpr float kTrailPuffTop[18] = {0, 0, 1, 1, -1, 0, -1, -1, 0, -1, 1, 0, 1, 1, 0, 1, -1, 0};
inline constexpr float kTrailPuffBottom[18] = {0, 0, -1, 1, 1, 0, -1, 1, 0, -1, -1, 0, 1, -1, 0, 1, 1, 0};

// A bent paper band behind a tumbling round, three quads.
inline constexpr float kBand[3][12] = {
    {-1, -0.3f, 0, -2, -0.3f, 1, -2, 0.3f, 1, -1, 0.3f, 0},
    {-2, -0.3f, 1, -2, 0.3f, 1, -3, 0.3f, 1.5f, -3, -0.3f, 1.5f},
    {-3, 0.3f, 1.5f, -3, -0.3f, 1.5f, -10, -0.3f, 1.9f, -10, 0.3f, 1.9f},
};
inline constexpr float kFin[9] = {-2, 0, 0, -5, -2, 0, -5, 2, 0};

// The burning roof a flame jet leaves at its target: four sloping quads, x, y, z, u, v a corner.
inline constexpr float kFlameRoof[4][20] = {
    {-4, 8, 0,    0.012f, 0.988f, 4,  8, 0,    0.988f, 0.988f,
     4,  0, 0.5f, 0.988f, 0.012f, -4, 0, 0.5f, 0.012f, 0.012f},
    {0, 4,  0.5f, 0.012f, 0.012f, 8, 4,  0,    0.012f, 0.988f,
     8, -4, 0,    0.988f, 0.988f, 0, -4, 0.5f, 0.988f, 0.012f},
    {-4, 0,  0.5f, 0.988f, 0.012f, 4,  0,  0.5f, 0.012f, 0.012f,
     4,  -8, 0,    0.012f, 0.988f, -4, -8, 0,    0.988f, 0.988f},
    {-8, 4,  0,    0.988f, 0.988f, 0,  4,  0.5f, 0.988f, 0.012f,
     0,  -4, 0.5f, 0.012f, 0.012f, -8, -4, 0,    0.012f, 0.988f},
};

} // namespace geometry
