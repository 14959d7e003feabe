#include "opponent/RouteCostMemo.h"

#include <random>
#include <thread>

#include "framework/Random.h"
#include "tests/opponent/RouteFixture.h"

namespace {

class RouteCostMemoTest : public RouteFixture {
  protected:
    // The class's grid as a build on this thread gives it, the memo answering where it can.
    std::vector<uint8_t> Built(int planningClass, int side)
    {
        Map().FreeRouteCostGrids();
        Map().BuildRouteCostGrid(SideNumber(side), planningClass);
        return Copy(planningClass);
    }
    // The same worked out on a thread of its own, whose memo holds nothing.
    std::vector<uint8_t> WorkedOut(int planningClass, int side)
    {
        std::vector<uint8_t> grid;
        std::thread plain([&] { grid = Built(planningClass, side); });
        plain.join();
        return grid;
    }
    TestUnit* AddMineField(float x, float y, int type, int side, int spotted)
    {
        auto* field = new TestUnit(Unit::kFortification);
        field->typeIndex = type;
        field->side = SideByte(static_cast<uint8_t>(side));
        field->spottedLevel = static_cast<uint8_t>(spotted);
        field->active = 1;
        field_.battle.AddUnit(field, x, y);
        return field;
    }
};

// Every input of the grid is changed at random between builds, one at a time, and a round in
// three changes nothing; each build through the memo must equal the grid worked out afresh,
// while most unchanged rounds are answered from the memo.
TEST_F(RouteCostMemoTest, KeptGridsAreTheWorkedOutOnes)
{
    // The craters are drawn from the game's generator: seeded here, the rounds and the memo's
    // answers are the same whatever ran before.
    SeedRandom(1);
    RouteCostMemo& memo = RouteCostMemo::OfThisThread();
    memo.Forget();
    FillBox(30, 30, 39, 39, kBuilding);
    FillBox(0, 60, 99, 66, 17);
    std::vector<TestUnit*> fields;
    std::mt19937 random(85);
    auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const size_t cells = static_cast<size_t>(Map().FineWidth()) * static_cast<size_t>(Map().FineHeight());
    const int64_t hitsBefore = memo.Hits();
    for (int round = 0; round < 400; ++round) {
        const int planningClass = pick(Battlefield::kPlanningClasses);
        const int side = pick(2);
        const int change = pick(12);
        switch (change) {
        case 0:
        case 1:
            SetFine(pick(100), pick(100), pick(64));
            break;
        case 2:
            field_.battle.weatherCode = pick(9);
            break;
        case 3:
            FillBox(40, 40, 45, 45, 41);
            field_.battle.date = pick(2) ? 4407 : 4406;
            break;
        case 4:
            Map().CellEffectLevel(pick(10), pick(10)) = static_cast<uint8_t>(pick(8));
            break;
        case 5:
            Map().AddImpactEvents(5.0f + static_cast<float>(pick(190)), 5.0f + static_cast<float>(pick(190)),
                                  static_cast<float>(50 + pick(400)), pick(2) == 0, false, false, 0.0f,
                                  kAxisSide, false);
            break;
        case 6:
            fields.push_back(AddMineField(20.0f + static_cast<float>(pick(160)),
                                          20.0f + static_cast<float>(pick(160)), 4 + pick(3), pick(2),
                                          pick(3)));
            break;
        case 7:
            if (!fields.empty()) {
                TestUnit* field = fields[static_cast<size_t>(pick(static_cast<int>(fields.size())))];
                switch (pick(4)) {
                case 0:
                    field->x = 20.0f + static_cast<float>(pick(160));
                    break;
                case 1:
                    field->spottedLevel = static_cast<uint8_t>(pick(3));
                    break;
                case 2:
                    field->side = SideByte(static_cast<uint8_t>(pick(2)));
                    break;
                default:
                    field->active = static_cast<uint8_t>(pick(2));
                    break;
                }
            }
            break;
        default:
            break;
        }
        const std::vector<uint8_t> built = Built(planningClass, side);
        ASSERT_EQ(built, WorkedOut(planningClass, side))
            << "round " << round << ", change " << change << ", class " << planningClass << ", side " << side;
        // A route search writes into the grid it was given; what the memo keeps stays as built.
        Map().RouteCostGrid(planningClass)[static_cast<size_t>(pick(static_cast<int>(cells)))] = 1;
    }
    EXPECT_GT(memo.Hits() - hitsBefore, 60);
}

// A grid that was never freed is not built again, memo or not: the first side to build decides.
TEST_F(RouteCostMemoTest, ABuiltGridStaysAsTheSideThatBuiltItMadeIt)
{
    FillBox(40, 40, 49, 49, 41);
    field_.battle.date = 4407;
    Built(2, 0);
    Built(2, 1);
    Map().BuildRouteCostGrid(kAxisSide, 2);
    EXPECT_EQ(Cost(Map().RouteCostGrid(2), 42, 42), 80);
    EXPECT_EQ(Built(2, 0), WorkedOut(2, 0));
    EXPECT_EQ(Cost(Map().RouteCostGrid(2), 42, 42), 255);
}

} // namespace
