// The sortie an aircraft of a shipped battle is given each time its battle is read in set-up,
// taken from the list or from a game saved in set-up and read back: the payload is rolled afresh,
// and the load it will drop first is the one its payload holds. Wessel Crossing's two Typhoons choose eight
// rockets (the first load) three times in five, else two 500 lb bombs (the second).
#include <cstdio>

#include "ShippedGameFixture.h"
#include "unitkinds/AirUnit.h"
#include "units/GameDataTables.h"

namespace {

class ShippedAircraftSortieTest : public ShippedGameFixture {};

TEST_F(ShippedAircraftSortieTest, EachAircraftStartsFromTheLoadOfThePayloadItRolled)
{
    Game& game = StartToMainScreen();
    Minimise();
    const Shipped* wessel = ShippedNamed("Wessel Crossing");
    ASSERT_NE(wessel, nullptr);
    const std::string saved = (programDir_.Path() / "set-up.sav").string();
    struct Tally {
        int aircraft = 0, firstLoad = 0, fromTheSecondSlot = 0, otherLoads = 0;
    };
    // Every aircraft of the battle on hand, its payload and the load it will drop first.
    const auto check = [](Tally& t) {
        ObjectList& units = gBattle->UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* air = dynamic_cast<AirUnit*>(static_cast<Unit*>(units.GetAt(i)));
            if (!air)
                continue;
            ++t.aircraft;
            ASSERT_GT(air->Type().firstLoadChance, 0);
            // The first load alone (choice 0), or the second and third from the second on
            // (choice 1).
            if (air->payloadChoice == 0) {
                ++t.firstLoad;
                t.fromTheSecondSlot += air->loadIndex == 0 ? 0 : 1;
                EXPECT_EQ(air->loadIndex, 0) << "the first load chosen, the second one next to drop";
            } else {
                ++t.otherLoads;
                EXPECT_EQ(air->payloadChoice, 1);
                EXPECT_EQ(air->loadIndex, 1);
            }
        }
    };
    Tally listed, readBack;
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        ASSERT_TRUE(LoadFromTheListSeeded(game, wessel->path, seed));
        ASSERT_NE(gBattle, nullptr);
        ASSERT_TRUE(gBattle->inSetup);
        ASSERT_NO_FATAL_FAILURE(check(listed));
        ASSERT_NO_FATAL_FAILURE(Save(game, saved));
        SeedRandom(seed * 7919u);
        ASSERT_NO_FATAL_FAILURE(ReadBack(game, saved));
        ASSERT_NO_FATAL_FAILURE(check(readBack));
    }
    for (const Tally* t : {&listed, &readBack})
        std::printf("%d aircraft %s: %d chose the first load (%d of them set to drop from the second "
                    "slot), %d the others\n",
                    t->aircraft, t == &listed ? "from the list" : "read back in set-up", t->firstLoad,
                    t->fromTheSecondSlot, t->otherLoads);
    EXPECT_EQ(readBack.aircraft, 40);
    EXPECT_GT(readBack.firstLoad, 0);
    EXPECT_GT(readBack.otherLoads, 0);
}

} // namespace
