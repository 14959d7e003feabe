/*
 * Draws a small village of structures, walls, hedges and fences, saves one picture per camera
 * view, and checks by pixel how much of a wall stands on the screen. BuildVillage fills the map's
 * structure and object lists, SetStates then sets occupancy and damage, and DrawVillage renders
 * the lists, in that order for each view. SetStates picks structures by their position in the
 * list, so it depends on the order in which BuildVillage adds them. The wall test skips these
 * helpers and draws a single structure with its own camera and visibility setup.
 */
#include <gtest/gtest.h>

#include "map/StructureFixture.h"

namespace {

class StructureVillageTest : public StructureFixture {
  protected:
    // The scene, then every structure and terrain object as the structure passes will walk them.
    void DrawVillage()
    {
        // ASSERT_TRUE returns from the function it stands in, which is why this helper has to
        // return void.
        ASSERT_TRUE(renderer().BeginFrame());
        map().DrawScene();
        map().SetUpSceneCamera();
        PointerList& structures = *map().Structures();
        for (int32_t i = 0; i < structures.Count(); ++i)
            static_cast<MapStructure*>(structures.GetAt(i))->Draw();
        PointerList& objects = *map().TerrainObjects();
        // Hedges, then walls, then fences: each round walks the whole list and passes the wanted
        // kind to Draw. Kind 44 has two textures, a top and a side, so no single texture is
        // selected for it here.
        for (int kind : {44, 42, 43}) {
            if (kind != 44)
                renderer().SetTexture(map().TerrainObjectTexture(kind));
            for (int32_t i = 0; i < objects.Count(); ++i)
                static_cast<TerrainFeature*>(objects.GetAt(i))->Draw(kind);
        }
        // The pool is drawn before the flush, so that its output has also reached the device when
        // the caller reads the frame.
        renderer().DrawDeferredPool();
        device().Flush();
    }
    // Turns a centre line and a width into the four corners of a strip by stepping half the width
    // to each side. From (40, 75) to (260, 75) with width 0.7 the offset is (0, 0.35), giving
    // corners at y 74.65 and 75.35. The two ends must differ, since their distance is a divisor.
    void AddObject(int kind, float x0, float y0, float x1, float y1, float width)
    {
        const float dx = x1 - x0, dy = y1 - y0, length = std::sqrt(dx * dx + dy * dy);
        const float nx = -dy / length * width * 0.5f, ny = dx / length * width * 0.5f;
        const float xy[8] = {x0 - nx, y0 - ny, x1 - nx, y1 - ny, x1 + nx, y1 + ny, x0 + nx, y0 + ny};
        auto* object = new TerrainFeature(&map());
        object->SetUp(kind, 0, 1, xy);
        object->UpdateHeights();
        map().TerrainObjects()->AddToEnd(object);
    }
    // A village: a row of every kind standing, one occupied, one damaged, ruins, the tower hall,
    // buildings, walls, hedges and fences between them.
    void BuildVillage()
    {
        // These ten take list positions 0 to 9, which SetStates relies on; a new kind belongs
        // after them or the positions there must change too.
        const int kinds[] = {45, 47, 65, 48, 49, 46, 50, 45, 49, 48};
        for (int k = 0; k < 10; ++k)
            Add(kinds[k], 2 + k, 4);
        // Ruins in cells x 3, 5, 7, 9 and 11 with differing walls left. For k = 0 sides 0 and 3
        // become 0 and sides 1 and 2 become 1; for k = 1 only side 2 becomes 0.
        for (int k = 0; k < 5; ++k) {
            MapStructure& ruin = Add(k % 2 ? 49 : 45, 3 + 2 * k, 6);
            ruin.destroyed = 1;
            for (int side = 0; side < 4; ++side)
                ruin.ruinWalls[side] = static_cast<uint8_t>((side + k) % 3 != 0);
        }
        Add(64, 8, 8, 9.0f);
        Add(52, 3, 8, 9.0f);
        Add(53, 5, 8, 9.0f);
        Add(56, 12, 8, 9.0f);
        AddObject(42, 40.0f, 75.0f, 260.0f, 75.0f, 0.7f);
        AddObject(44, 40.0f, 105.0f, 260.0f, 105.0f, 1.5f);
        AddObject(43, 40.0f, 145.0f, 260.0f, 145.0f, 0.3f);
        map().StampMapStructures();
        map().LoadGraphics();
    }
    void SetStates()
    {
        PointerList& structures = *map().Structures();
        for (int32_t i = 0; i < structures.Count(); ++i) {
            auto* s = static_cast<MapStructure*>(structures.GetAt(i));
            s->occupancy = s->destroyed ? 0 : 1;
        }
        // The fourth and ninth occupied below, the eighth upstairs, the fifth damaged.
        static_cast<MapStructure*>(structures.GetAt(3))->occupancy = 0;
        static_cast<MapStructure*>(structures.GetAt(8))->occupancy = 0;
        auto* upstairs = static_cast<MapStructure*>(structures.GetAt(7));
        upstairs->occupancy = 2;
        upstairs->upperOccupant = 1;
        static_cast<MapStructure*>(structures.GetAt(4))->damage = 0.8f * 750.0f;
    }
};

// Pictures of a village for a person to look at, kept beside the tests.
TEST_F(StructureVillageTest, PicturesOfAVillage)
{
    UseMap(16, 12, [](int, int) { return 10.0f; });
    game().SetOption(kOptionBuildingShadows, 1);
    game().SetOption(WarningLabelsOption, 1);
    const struct {
        const char* name;
        int level, condition;
        bool seeThrough;
        float x, y, yaw;
    } shots[] = {
        {"village-level1.png", 1, 0, false, 60, 20, 40},
        {"village-level3.png", 3, 0, false, 60, -10, 50},
        {"village-level6.png", 6, 0, false, 150, 60, 90},
        {"village-winter.png", 3, 7, false, 60, -10, 50},
        {"village-see-through.png", 3, 0, true, 60, -10, 50},
        {"village-ruins.png", 1, 0, false, 70, 100, 20},
    };
    for (const auto& shot : shots) {
        // The ground condition is set before BuildVillage, whose LoadGraphics call then runs under
        // it.
        battle().SetGroundCondition(shot.condition);
        game().SetOption(kOptionBuildingTransparency, shot.seeThrough ? 1 : 0);
        // BuildVillage adds a complete village each time, so both lists are emptied first;
        // otherwise the views would pile up copies and the positions used by SetStates would point
        // at old structures.
        map().Structures()->RemoveAll(true);
        map().TerrainObjects()->RemoveAll(true);
        BuildVillage();
        SetStates();
        Look(shot.x, shot.y, shot.yaw, shot.level);
        ClearFrame(app().MakePixel(255, 0, 255));
        DrawVillage();
        const platform::Surface565& f = app().Frame();
        EXPECT_TRUE(WritePng565(shot.name, f.pixels, f.width, f.height, f.pitch)) << shot.name;
        renderer().EndFrame();
    }
}

// Looking level at a heavy wall from outside: its full height shows above the eye, a wall
// lowered for a unit inside does not.
TEST_F(StructureVillageTest, AWallShowsItsHeightOnScreen)
{
    MapStructure& s = Add(49, 5, 5);
    s.LoadGraphics(true);
    const uint16_t background = app().MakePixel(255, 0, 255);
    // Occupancy 1 leaves the wall at full height, 0 lowers it; the same two screen points are
    // tested for both.
    for (int occupancy : {1, 0}) {
        s.occupancy = static_cast<uint8_t>(occupancy);
        Look(110.0f, 70.0f, 90.0f, 0);
        ClearFrame(background);
        ASSERT_TRUE(renderer().BeginFrame());
        map().SetUpSceneCamera();
        map().BlockVisibility().Clear();
        // The structure in cell (5, 5) lies in block (1, 1), as a block spans four cells each way;
        // only that block is marked after the clear.
        map().BlockVisibility().At<uint8_t>(1, 1) = 2;
        // The middle of the wall facing the camera (c0-c1... the low-y side is c3-c0), 5 m up.
        float x = 110.0f, y = s.corners[0][1];
        const float z = s.baseHeight + 5.0f;
        // ProjectPoint replaces x and y with screen coordinates, so the lower point below starts
        // again from the world position.
        ASSERT_TRUE(renderer().ProjectPoint(&x, &y, z, false));
        float lowX = 110.0f, lowY = s.corners[0][1];
        ASSERT_TRUE(renderer().ProjectPoint(&lowX, &lowY, s.baseHeight + 0.6f, false));
        s.Draw();
        device().Flush();
        EXPECT_EQ(PixelAt(static_cast<int>(x), static_cast<int>(y)) == background, occupancy == 0)
            << occupancy;
        // The point 0.6 m up must be covered in both states, which shows that the lowered wall is
        // still drawn and that the missing upper part is not just a structure out of view.
        EXPECT_NE(PixelAt(static_cast<int>(lowX), static_cast<int>(lowY)), background) << occupancy;
        renderer().EndFrame();
    }
}

} // namespace
