// A shipped battle shelled for a minute, saved and read back stands every tree and bush where it
// stood and scatters its ground as before: the woods are the map's own, not the battle's.
#include <cstdio>
#include <string>
#include <vector>

#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/DecorationSlot.h"
#include "map/MapSeed.h"
#include "map/TreeItem.h"

namespace {

// Every tree and bush, in the map's order, with all it is drawn from.
std::vector<std::string> TreesOf(const Battlefield& map)
{
    std::vector<std::string> trees;
    for (int k = 0; k < map.FeatureItems()->Count(); ++k) {
        const auto* f = static_cast<const TreeItem*>(map.FeatureItems()->GetAt(k));
        trees.push_back(std::to_string(f->x) + "," + std::to_string(f->y) + " kind " +
                        std::to_string(f->kind) + " size " + std::to_string(f->size) + " yaw " +
                        std::to_string(f->yaw) + " variant " + std::to_string(f->variant) + " mirrored " +
                        std::to_string(f->mirrored) + " layer " + std::to_string(f->layer));
    }
    return trees;
}

// The decoration tables the drawing scatters small objects with.
std::string TablesOf(const Battlefield& map)
{
    std::string s;
    for (const auto& offset : map.decorationOffsets)
        s += std::to_string(offset[0]) + "," + std::to_string(offset[1]) + ";";
    for (float angle : map.decorationAngles)
        s += std::to_string(angle) + ";";
    for (float tilt : map.decorationTilts)
        s += std::to_string(tilt) + ";";
    for (const auto& record : map.decorationRecords)
        for (float value : record)
            s += std::to_string(value) + ";";
    for (uint8_t kind : map.decorationKinds)
        s += std::to_string(kind) + ";";
    return s;
}

// Each cell's ground decorations as the pictures' loading scatters them: what each filled slot
// draws.
std::vector<std::string> GroundOf(Battlefield& map)
{
    ChooseMapDecorations(map);
    std::vector<std::string> cells;
    for (int x = 0; x < map.Width(); ++x)
        for (int y = 0; y < map.Height(); ++y) {
            std::string cell = std::to_string(x) + "," + std::to_string(y) + ":";
            for (int k = 0; k < kDecorationSlotCount; ++k) {
                const DecorationSlot d = map.DecorationSlotAt(x, y, k);
                // An empty slot draws nothing, whatever its other bytes still hold.
                if (d.IsEmpty()) {
                    cell += " -";
                    continue;
                }
                cell += " " + std::to_string(d.kindAndVariant) + "/" + std::to_string(d.xOffset) + "/" +
                        std::to_string(d.yOffset) + "/" + std::to_string(d.heading) + "/" +
                        std::to_string(d.size);
            }
            cells.push_back(cell);
        }
    return cells;
}

template <typename T> size_t Differing(const std::vector<T>& a, const std::vector<T>& b)
{
    size_t n = a.size() > b.size() ? a.size() - b.size() : b.size() - a.size();
    for (size_t i = 0; i < a.size() && i < b.size(); ++i)
        n += a[i] != b[i] ? 1 : 0;
    return n;
}

class ShippedWoodsAfterLoadTest : public ShippedGameFixture {};

} // namespace

TEST_F(ShippedWoodsAfterLoadTest, AShelledMinuteSavedAndReadBackStandsEveryTreeAndDecorationWhereItStood)
{
    Game& game = StartToMainScreen();
    Minimise();
    int battles = 0;
    for (const Shipped& s : shipped_) {
        if (s.path.size() < 4 || s.path.substr(s.path.size() - 4) != ".qve")
            continue;
        SCOPED_TRACE(s.file);
        ASSERT_NO_FATAL_FAILURE(PlayAgainstTheComputer(game, s.path, 0));
        Battlefield* map = gBattle->GetBattlefield();
        ASSERT_NE(map, nullptr);
        const uint32_t seed = MapSeed(*map);
        const std::vector<std::string> trees = TreesOf(*map);
        const std::string tables = TablesOf(*map);
        const std::vector<std::string> ground = GroundOf(*map);
        ASSERT_GT(trees.size(), 100u);

        // Heavy shells into the woods, one beside every seventh tree, and a minute of the battle.
        int craters = 0;
        for (int k = 0; k < map->FeatureItems()->Count(); k += 7) {
            const auto* f = static_cast<const TreeItem*>(map->FeatureItems()->GetAt(k));
            if (map->AddImpactEvents(f->x + 1.0f, f->y + 1.0f, 500.0f, true, false, false, 0.0f, kAxisSide,
                                     false))
                ++craters;
        }
        ASSERT_GT(craters, 20);
        gBattle->RunComputerTurn(0);
        gBattle->RunComputerTurn(1);
        gBattle->RunActionPhase(true, false);
        EndTheComputedMinute(*gBattle);
        // The ground under the trees is cratered now.
        int cratered = 0;
        for (int k = 0; k < map->FeatureItems()->Count(); k += 7) {
            const auto* f = static_cast<const TreeItem*>(map->FeatureItems()->GetAt(k));
            const int32_t type = map->TerrainAt(f->x + 1.0f, f->y + 1.0f);
            cratered += type >= 5 && type <= 8 ? 1 : 0;
        }
        EXPECT_GT(cratered, 20);

        const std::string path = userDir_.File("shelled.qve");
        ASSERT_NO_FATAL_FAILURE(Save(game, path));
        ASSERT_NO_FATAL_FAILURE(ReadBack(game, path));
        ASSERT_NE(gBattle, nullptr);
        map = gBattle->GetBattlefield();
        ASSERT_NE(map, nullptr);
        // The cells the woods are drawn from are the cells first built: the seed never moved.
        EXPECT_EQ(MapSeed(*map), seed);
        const std::vector<std::string> treesRead = TreesOf(*map);
        EXPECT_EQ(Differing(treesRead, trees), 0u) << "of " << trees.size() << " trees and bushes";
        EXPECT_TRUE(TablesOf(*map) == tables) << "the decoration tables were drawn again otherwise";
        const std::vector<std::string> groundRead = GroundOf(*map);
        EXPECT_EQ(Differing(groundRead, ground), 0u) << "of " << ground.size() << " cells";
        ++battles;
    }
    EXPECT_GE(battles, 8);
}
