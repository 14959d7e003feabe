#include <gtest/gtest.h>

#include <cmath>

#include "battle/Battle.h"
#include "map/Battlefield.h"
#include "map/GroundMark.h"
#include "map/MapItemLookup.h"
#include "shell/Game.h"

namespace {

GroundMark* Mark(PointerList& list, float x, float y, float radius)
{
    auto* mark = new GroundMark;
    mark->x = x, mark->y = y, mark->radius = radius, mark->kind = 2;
    list.Append(mark);
    return mark;
}

} // namespace

TEST(MapItemLookup, FirstInListOrderInsideTheSquareNotTheNearest)
{
    ObjectList list;
    list.Initialize();
    EXPECT_EQ(FindMapItemNear(&list, 0, 0), nullptr);
    EXPECT_EQ(FindMapItemNear(nullptr, 0, 0), nullptr);
    GroundMark* wide = Mark(list, 10, 10, 5);
    GroundMark* exact = Mark(list, 12, 12, 1);
    EXPECT_EQ(FindMapItemNear(&list, 12, 12), wide);
    // The test is a square: a corner of it is farther than the radius but still inside.
    EXPECT_EQ(FindMapItemNear(&list, 15, 15), wide);
    EXPECT_EQ(FindMapItemNear(&list, 15.01f, 10), nullptr);
    list.Remove(wide, true);
    EXPECT_EQ(FindMapItemNear(&list, 12, 12), exact);
}

TEST(MapItemLookup, OwnSideSwitchHidesOtherPlayersHiddenMarks)
{
    Game game;
    gGame = &game;
    gGameContext = &game;
    Battle battle;
    auto* map = new Battlefield;
    battle.SetBattlefield(map);
    gBattle = &battle;

    ObjectList list;
    list.Initialize();
    GroundMark* hidden = Mark(list, 10, 10, 3);
    hidden->discoverable = 1;
    hidden->ownerSide = kAlliedByte; // the player with side number 1
    GroundMark* open = Mark(list, 11, 11, 3);

    game.SetLocalSide(0);
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), hidden);
    EXPECT_EQ(map->LastItemFlag(), 1);
    gMapItemLookupOwnSide = 1;
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), open);
    EXPECT_EQ(map->LastItemFlag(), 0);
    game.SetLocalSide(1);
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), hidden);
    game.SetLocalSide(0);
    hidden->revealed = 1;
    EXPECT_EQ(FindMapItemNear(&list, 10, 10), hidden);

    gMapItemLookupOwnSide = 0;
    gBattle = nullptr;
    gGame = nullptr;
    gGameContext = nullptr;
}

// A long list is looked up through a filing of its marks by place: every answer is still the first
// mark in list order whose square holds the point, as a walk of the list finds it, on the squares'
// very edges, after marks come and go, and with hidden marks passed over.
TEST(MapItemLookup, ALongListAnswersAsAWalkOfItInListOrder)
{
    ObjectList list;
    list.Initialize();
    uint32_t state = 12345;
    auto next = [&state](float low, float high) {
        state = state * 1664525u + 1013904223u;
        return low + (high - low) * static_cast<float>(state >> 8) / 16777216.0f;
    };
    for (int i = 0; i < 400; ++i) {
        GroundMark* mark =
            Mark(list, next(0.0f, 900.0f), next(0.0f, 700.0f), next(0.3f, i % 50 == 0 ? 60.0f : 6.0f));
        mark->discoverable = i % 7 == 0 ? 1 : 0;
        mark->ownerSide = i % 2 ? kAlliedByte : kAxisByte;
    }
    auto walk = [&list](float x, float y, bool ownSideOnly) -> GroundMark* {
        for (int i = 0; i < list.Count(); ++i) {
            auto* mark = static_cast<GroundMark*>(list.GetAt(i));
            if (std::fabs(mark->x - x) > mark->radius || std::fabs(mark->y - y) > mark->radius)
                continue;
            // No game is running: the local side is side number 0, whose side byte is the Axis's.
            if (ownSideOnly && mark->discoverable && !mark->revealed && mark->ownerSide != kAxisByte)
                continue;
            return mark;
        }
        return nullptr;
    };
    int hits = 0, probes = 0;
    auto compare = [&](float x, float y) {
        for (const uint8_t ownSideOnly : {0, 1}) {
            gMapItemLookupOwnSide = ownSideOnly;
            GroundMark* expected = walk(x, y, ownSideOnly != 0);
            ASSERT_EQ(FindMapItemNear(&list, x, y), expected)
                << x << ", " << y << " own side " << int(ownSideOnly);
            hits += expected ? 1 : 0;
            ++probes;
        }
        gMapItemLookupOwnSide = 0;
    };
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 3000; ++i)
            compare(next(-100.0f, 1000.0f), next(-100.0f, 800.0f));
        // The edges and corners of every square, and a hair beyond them.
        for (int i = 0; i < list.Count(); ++i) {
            const auto* mark = static_cast<const GroundMark*>(list.GetAt(i));
            for (const float dx : {-1.0f, 1.0f}) {
                const float edge = mark->x + dx * mark->radius;
                compare(edge, mark->y);
                compare(edge, mark->y + mark->radius);
                compare(std::nextafter(edge, dx * 1.0e9f), mark->y);
                compare(mark->x, std::nextafter(mark->y + dx * mark->radius, dx * 1.0e9f));
            }
        }
        // Marks go (the last fills the hole of an unordered removal) and come, and hidden ones show.
        for (int i = 0; i < 40; ++i)
            list.PointerList::Remove(list.GetAt(static_cast<int>(next(0.0f, 0.999f) * list.Count())), true);
        for (int i = 0; i < 25; ++i)
            Mark(list, next(0.0f, 900.0f), next(0.0f, 700.0f), next(0.3f, 6.0f));
        for (int i = 0; i < list.Count(); i += 5)
            static_cast<GroundMark*>(list.GetAt(i))->revealed = 1;
    }
    // A point that is no number passes every square's test, as the walk finds.
    compare(std::nanf(""), 10.0f);
    EXPECT_GT(hits, probes / 10);
    EXPECT_LT(hits, probes);
}
