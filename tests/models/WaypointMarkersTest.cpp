// The markers on the selected unit's waypoints as the renderer receives them: a pyramid on a
// point inside an order, a box on an order's last point, the purple box of a stay, red or white
// by the point's plot state, the white dimmed to yellow on snow-covered ground.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "EffectFixture.h"
#include "models/UnitDrawing.h"

namespace {

using Rgb = std::array<float, 3>;

// Box and StayBox are both drawn as five quads and differ in size: the test expects a half width
// and height of 0.76 and 1.52 marker sizes for the first, 0.646 and 0.646 for the second.
enum class Shape { None, Pyramid, Box, StayBox };

// One row of the table. orderType and plotState go into the first waypoint, whose marker is
// examined; nextType describes a second waypoint, which can change the first one's shape.
struct MarkerCase {
    const char* name;
    int32_t orderType;
    // In the rows with order type 4, 0 is a red pyramid, 1 a red box, 2 a white pyramid and 3 a
    // white box, while -1 and 5 draw nothing. Order type 17 gives the purple box for both 0 and 3.
    int32_t plotState;
    // The order type of the waypoint after it, or -1 for none.
    int32_t nextType;
    // The ground condition: 6 to 8 are the snow grounds.
    int32_t ground;
    Shape shape;
    // Face colours in drawing order: the pyramid's three sides; the box's +x, -y, +y, top, -x.
    std::vector<Rgb> colours;
};

// GoogleTest finds this overload through the argument's namespace and calls it when it prints a
// parameter, so a failing case shows its name instead of raw bytes.
void PrintTo(const MarkerCase& c, std::ostream* os)
{
    *os << c.name;
}

// Each side has its own shade, so the colour check also catches sides drawn in the wrong order.
constexpr Rgb kRed[3] = {{0.8f, 0.0f, 0.0f}, {0.9f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};
// Entries 2 and 3, the +y side and the top, share one shade, so a swap of those two faces would go
// unnoticed.
constexpr Rgb kRedBox[5] = {
    {0.8f, 0.0f, 0.0f}, {0.88f, 0.0f, 0.0f}, {0.94f, 0.0f, 0.0f}, {0.94f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}};

// The order type alone picks this purple: the rows for it expect the same five colours on bare
// ground and on snow.
constexpr Rgb kPurpleBox[5] = {{0.53f, 0.0f, 0.66f},
                               {0.58f, 0.0f, 0.73f},
                               {0.62f, 0.0f, 0.78f},
                               {0.62f, 0.0f, 0.78f},
                               {0.66f, 0.0f, 0.83f}};

// The factor m scales blue alone: 1.0 leaves white, while 0.5 turns the brightest side into {1, 1,
// 0.5}, which is yellow. Red and green stay as they are on either ground.
std::vector<Rgb> WhitePyramid(float m)
{
    return {{0.8f, 0.8f, 0.8f * m}, {0.9f, 0.9f, 0.9f * m}, {1.0f, 1.0f, m}};
}
// The same blue factor as for the pyramid, applied to the five shades of the box.
std::vector<Rgb> WhiteBox(float m)
{
    return {{0.8f, 0.8f, 0.8f * m},
            {0.88f, 0.88f, 0.88f * m},
            {0.94f, 0.94f, 0.94f * m},
            {0.94f, 0.94f, 0.94f * m},
            {1.0f, 1.0f, m}};
}

// Parameterized and plain tests share this fixture. GetParam() may be called only in the TEST_P,
// since the TEST_F tests have no parameter.
class WaypointMarkers : public EffectFixture, public testing::WithParamInterface<MarkerCase> {
  protected:
    // The point lies 30 from the squad at (200, 200), and the second waypoint another 40 further
    // on, so neither falls within the 8 units that MarkerAt searches.
    static constexpr float kWx = 230.0f, kWy = 200.0f;
    static constexpr int kLevel = 3;

    // The untextured primitives drawn within a few metres of the first waypoint.
    std::vector<EffectPrimitive> MarkerAt(float wx, float wy) const
    {
        std::vector<EffectPrimitive> marker;
        // The textured test drops whatever else the path draws with a texture. The order of
        // drawing is kept, which the comparison by face index relies on.
        for (const EffectPrimitive& p : drawn)
            if (!p.textured && std::hypot(p.CentreX() - wx, p.CentreY() - wy) < 8.0f)
                marker.push_back(p);
        return marker;
    }
    // The colour is packed as 0xRRGGBB. The tolerance of 1 per channel allows for rounding: 0.94 x
    // 255 = 239.7 becomes 240 here, and a truncated 239 would pass too.
    static void ExpectColour(const EffectPrimitive& p, const Rgb& c, size_t face)
    {
        const auto byte = [](float v) { return static_cast<int>(std::lround(v * 255.0f)); };
        EXPECT_NEAR(static_cast<int>((p.colour >> 16) & 0xFF), byte(c[0]), 1) << "face " << face;
        EXPECT_NEAR(static_cast<int>((p.colour >> 8) & 0xFF), byte(c[1]), 1) << "face " << face;
        EXPECT_NEAR(static_cast<int>(p.colour & 0xFF), byte(c[2]), 1) << "face " << face;
    }
    // The search starts from the first corner instead of zero, so it holds for heights below zero;
    // the primitive must have at least one corner.
    static float Top(const EffectPrimitive& p)
    {
        float z = p.corners.front()[2];
        for (const auto& corner : p.corners)
            z = std::max(z, corner[2]);
        return z;
    }
    // The absolute distance makes opposite sides equal: the +x and -x faces of a box lie on
    // different sides of wx and still give the same half width.
    static float HalfWidth(const EffectPrimitive& p, float wx)
    {
        float w = 0.0f;
        for (const auto& corner : p.corners)
            w = std::max(w, std::fabs(corner[0] - wx));
        return w;
    }
};

TEST_P(WaypointMarkers, ShapeAndColoursByPlotStateOrderAndSeason)
{
    const MarkerCase& c = GetParam();
    InfantryUnit* unit = AddSquad(200.0f, 200.0f);
    battle().SetGroundCondition(c.ground);
    // Snow lies in the cold, as in the shipped snow battle; the cold alone is not snow.
    battle().settingB = c.ground >= 6 ? 4 : 1;
    // Markers need the unit to be the selected one and groupSelection to be 0; the selection test
    // further down shows each condition failing alone.
    battle().selectedUnit = unit;
    battle().selectedIndex = -1;
    battle().groupSelection = 0;
    // The second waypoint is filled in either way but counts only with a nextType of 0 or more.
    // With -1 the path ends at the first point, and the entry behind it must have no effect.
    unit->waypointCount = c.nextType >= 0 ? 2 : 1;
    unit->waypoints[0] = Waypoint{kWx, kWy, 10.0f, c.orderType, c.plotState, 0, 0};
    unit->waypoints[1] = Waypoint{kWx + 40.0f, kWy, 10.0f, c.nextType, 1, 0, 0};
    // The level has to be set before drawing, because the marker's size follows it.
    SetLevel(kLevel);
    BeginWorldFrame();
    unit->DrawOrderPath();

    const std::vector<EffectPrimitive> marker = MarkerAt(kWx, kWy);
    const float s = WaypointMarkerSize(kLevel);
    // At level 3 the size is 2.0, so over a ground height of 10 the pyramid's apex is expected at
    // 14, the box's top at 13.04 and the stay's top at 11.292.
    switch (c.shape) {
    case Shape::None:
        EXPECT_TRUE(marker.empty());
        return;
    case Shape::Pyramid:
        ASSERT_EQ(marker.size(), 3u);
        for (const EffectPrimitive& p : marker) {
            EXPECT_EQ(p.kind, Renderer::ModelPrimitive::Triangle);
            EXPECT_NEAR(Top(p), 10.0f + 2.0f * s, 1e-3f) << "apex two sizes up";
            EXPECT_NEAR(HalfWidth(p, kWx), 1.0f * s, 1e-3f);
        }
        break;
    case Shape::Box:
    case Shape::StayBox: {
        ASSERT_EQ(marker.size(), 5u);
        const float half = c.shape == Shape::Box ? 0.76f : 0.646f;
        const float height = c.shape == Shape::Box ? 1.52f : 0.646f;
        for (const EffectPrimitive& p : marker) {
            EXPECT_EQ(p.kind, Renderer::ModelPrimitive::Quad);
            EXPECT_NEAR(Top(p), 10.0f + height * s, 1e-3f);
            EXPECT_NEAR(HalfWidth(p, kWx), half * s, 1e-3f);
        }
        break;
    }
    }
    // ASSERT instead of EXPECT, because the loop below indexes the colours by the marker's face
    // number and would run past their end if the counts differed.
    ASSERT_EQ(marker.size(), c.colours.size());
    for (size_t i = 0; i < marker.size(); ++i)
        ExpectColour(marker[i], c.colours[i], i);
}

// The rows on grounds 5 and 6 pin the start of the snow range. Where the colours are given as two
// pointers, they cannot convert to Rgb, so the vector takes them as a range and copies the five
// box colours.
const MarkerCase kCases[] = {
    {"red pyramid inside an order", 4, 0, -1, 2, Shape::Pyramid, {kRed[0], kRed[1], kRed[2]}},
    {"white pyramid", 4, 2, -1, 2, Shape::Pyramid, WhitePyramid(1.0f)},
    {"white pyramid in snow", 4, 2, -1, 7, Shape::Pyramid, WhitePyramid(0.5f)},
    {"white pyramid in winter", 4, 2, -1, 6, Shape::Pyramid, WhitePyramid(0.5f)},
    {"white pyramid before snow", 4, 2, -1, 5, Shape::Pyramid, WhitePyramid(1.0f)},
    {"red pyramid in snow stays red", 4, 0, -1, 8, Shape::Pyramid, {kRed[0], kRed[1], kRed[2]}},
    {"red box at an order's end", 4, 1, -1, 2, Shape::Box, {kRedBox, kRedBox + 5}},
    {"white box", 4, 3, -1, 2, Shape::Box, WhiteBox(1.0f)},
    {"white box in snow", 4, 3, -1, 8, Shape::Box, WhiteBox(0.5f)},
    {"a stay after it makes the pyramid a box", 4, 0, 17, 2, Shape::Box, {kRedBox, kRedBox + 5}},
    {"and the white one a white box", 4, 2, 17, 2, Shape::Box, WhiteBox(1.0f)},
    {"a box stays a box before a stay", 4, 1, 17, 2, Shape::Box, {kRedBox, kRedBox + 5}},
    {"a stay is a purple box", 17, 0, -1, 2, Shape::StayBox, {kPurpleBox, kPurpleBox + 5}},
    {"a stay in snow keeps its purple", 17, 3, -1, 7, Shape::StayBox, {kPurpleBox, kPurpleBox + 5}},
    {"no marker", 4, -1, -1, 2, Shape::None, {}},
    {"an unknown plot state has no shape", 4, 5, -1, 2, Shape::None, {}},
};

INSTANTIATE_TEST_SUITE_P(Table, WaypointMarkers, testing::ValuesIn(kCases));

TEST_F(WaypointMarkers, OnlyTheSelectedUnitsWaypointsGetMarkers)
{
    InfantryUnit* unit = AddSquad(200.0f, 200.0f);
    InfantryUnit* other = AddSquad(180.0f, 180.0f);
    unit->waypointCount = 1;
    unit->waypoints[0] = Waypoint{kWx, kWy, 10.0f, 4, 0, 0, 0};
    // The last row is the control: with the same waypoint and frame, one selected unit gives three
    // faces, so the two zeros above it come from the selection.
    const struct {
        const char* name;
        Unit* selected;
        int32_t group;
        size_t faces;
    } cases[] = {{"another unit is selected", other, 0, 0u},
                 {"several units are selected", unit, 1, 0u},
                 {"the unit alone is selected", unit, 0, 3u}};
    SetLevel(kLevel);
    BeginWorldFrame();
    for (const auto& c : cases) {
        battle().selectedUnit = c.selected;
        battle().groupSelection = c.group;
        // The cases share one frame, so the list is emptied by hand; otherwise faces from an
        // earlier case would be counted again.
        drawn.clear();
        unit->DrawOrderPath();
        EXPECT_EQ(MarkerAt(kWx, kWy).size(), c.faces) << c.name;
    }
}

TEST_F(WaypointMarkers, TheMarkerGrowsWithTheViewLevel)
{
    InfantryUnit* unit = AddSquad(200.0f, 200.0f);
    unit->waypointCount = 1;
    unit->waypoints[0] = Waypoint{kWx, kWy, 10.0f, 4, 0, 0, 0};
    battle().selectedUnit = unit;
    // The sizes do not rise at each step: level 5 has 2.4 after 2.75 at level 4. An apex left over
    // from level 4, at 15.5, would hide the expected 14.8, so each level needs a fresh list.
    const float sizes[9] = {0.45f, 0.7f, 1.25f, 2.0f, 2.75f, 2.4f, 5.4f, 9.3f, 17.0f};
    for (int level = 0; level < 9; ++level) {
        SetLevel(level);
        BeginWorldFrame();
        unit->DrawOrderPath();
        // Starting at zero makes a missing marker fail, since the lowest expected apex is 10.9.
        // The radius is wider than in MarkerAt because the marker reaches size 17, with its apex
        // at 44.
        float top = 0.0f;
        for (const EffectPrimitive& p : drawn)
            if (!p.textured && std::hypot(p.CentreX() - kWx, p.CentreY() - kWy) < 30.0f)
                top = std::max(top, Top(p));
        EXPECT_NEAR(top, 10.0f + 2.0f * sizes[level], 1e-3f) << "level " << level;
    }
}

} // namespace
