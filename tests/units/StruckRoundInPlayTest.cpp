// Where a gun's round that strikes a vehicle lands, in the shipped battles played computer against
// computer: the round is aimed at the vehicle where it stands when the gun fires, and a hit leaves
// it there (only a miss moves it to a miss point). Its burst, its hit report and its mark on the
// map are all taken from that point: the report stands over the vehicle, and the burst presses
// the men and vehicles beside it as hard as a round landing among them does.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "shell/Game.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "units/Unit.h"
#include "units/fire/RoundBlast.h"

namespace {

// How far a vehicle may have moved between the gun's firing, within its step, and the watcher's
// look at the end of that step.
constexpr float kOneStepsTravel = 1.0f;
// The men and vehicles this close beside the struck vehicle stand well within the burst's full
// pressure (13 m); at twice that they still take half of it.
constexpr float kBeside = 10.0f;

// Watches every round that struck a vehicle from the step it was fired to the step it lands: the
// hit report posted then, and the pressure on the units around the vehicle.
class StruckRoundWatcher : public BattleStepObserver {
  public:
    explicit StruckRoundWatcher(std::string name) : name_(std::move(name)) {}

    void AfterStep(Battle& battle, int32_t step) override
    {
        ObjectList& events = battle.EventList();
        if (step == 0 || events.Count() < eventsSeen_) {
            // A new minute: what was still in flight at the end of the last never lands.
            flying_.clear();
            eventsSeen_ = 0;
        }
        std::set<const ShotRecord*> inFlight;
        for (int list = 0; list < 2; ++list) {
            ObjectList& items = battle.TimedItems(list);
            for (int i = 0; i < items.Count(); ++i)
                inFlight.insert(static_cast<const ShotRecord*>(items.GetAt(i)));
        }
        for (auto it = flying_.begin(); it != flying_.end();) {
            const bool same = inFlight.count(it->first) && it->first->struckUnit == it->second.vehicle &&
                              it->first->dueTime == it->second.dueTime;
            if (same) {
                ++it;
                continue;
            }
            Landed(battle, it->second, step);
            it = flying_.erase(it);
        }
        for (const ShotRecord* item : inFlight) {
            if (!item->struckUnit || flying_.count(item))
                continue;
            Unit* vehicle = item->struckUnit;
            flying_[item] = {vehicle,      item->dueTime,           vehicle->x,
                             vehicle->y,   vehicle->GetElevation(), item->shotKind,
                             item->weapon, item->roundKind};
        }
        eventsSeen_ = events.Count();
    }

    std::string name_;
    int64_t struck = 0;
    int64_t reported = 0;
    int64_t reportedThere = 0;
    int64_t besides = 0;
    int64_t pressedBeside = 0;
    int64_t others = 0;
    std::string first;

  private:
    struct Flight {
        const Unit* vehicle = nullptr;
        int32_t dueTime = 0;
        float x = 0.0f;
        float y = 0.0f;
        float height = 0.0f;
        int32_t shotKind = 0;
        int32_t weapon = 0;
        int32_t roundKind = 0;
    };

    void Tell(const std::string& what)
    {
        if (first.empty())
            first = name_ + ": " + what;
    }

    void Landed(Battle& battle, const Flight& flight, int32_t step)
    {
        ++struck;
        ObjectList& events = battle.EventList();
        const BattleEvent* report = nullptr;
        for (int e = eventsSeen_; e < events.Count() && !report; ++e) {
            const auto* event = static_cast<const BattleEvent*>(events.GetAt(e));
            if (event->kind == BattleEvent::EventUnitAction && event->actionUnit == flight.vehicle)
                report = event;
        }
        const std::string fired = "step " + std::to_string(step) + ", weapon " +
                                  std::to_string(flight.weapon) + " shot kind " +
                                  std::to_string(flight.shotKind) + " at the vehicle at " +
                                  std::to_string(flight.x) + ", " + std::to_string(flight.y);
        if (!report) {
            Tell(fired + ": no hit report");
        } else {
            ++reported;
            const float off = std::hypot(report->x - flight.x, report->y - flight.y);
            if (off <= kOneStepsTravel && std::fabs(report->height - flight.height) <= kOneStepsTravel)
                ++reportedThere;
            else
                Tell(fired + ": hit report at " + std::to_string(report->x) + ", " +
                     std::to_string(report->y) + ", " + std::to_string(report->height) + ", " +
                     std::to_string(off) + " m away");
        }
        // The burst's pressure: 165 times the round's strength, 1.2 times that on the units within
        // 13 m; a step's easing (15) may have come off it since.
        const auto strength =
            static_cast<int32_t>(165.0f * RoundBlastStrength(flight.weapon, flight.roundKind));
        const auto full = static_cast<int32_t>(static_cast<float>(strength) * 1.2f);
        const int32_t least = full / 2 - 15;
        if (least <= 0)
            return;
        ObjectList& units = battle.UnitList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (!unit->active || unit->kind == Unit::kFortification || unit->kind == Unit::kAircraft ||
                !unit->IsPresent() || unit->IsPassenger(true))
                continue;
            if (std::hypot(unit->x - flight.x, unit->y - flight.y) > kBeside)
                continue;
            ++besides;
            others += unit != flight.vehicle ? 1 : 0;
            if (unit->firePressure >= least)
                ++pressedBeside;
            else
                Tell(fired + ": the unit at " + std::to_string(unit->x) + ", " + std::to_string(unit->y) +
                     " pressed " + std::to_string(unit->firePressure) + ", the burst's full pressure " +
                     std::to_string(full));
        }
    }

    std::map<const ShotRecord*, Flight> flying_;
    int eventsSeen_ = 0;
};

} // namespace

class StruckRoundInPlayTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // Every shipped battle's first turns over the seeds, the computer giving both sides' orders. A
    // unit standing beside a vehicle as a round strikes it is a moment of play: with untilBeside,
    // every battle is played at the first seed and the further seeds are tried in turn, battle by
    // battle, only until one brings it.
    void PlayEveryShippedBattle(std::initializer_list<uint32_t> seeds, bool untilBeside)
    {
        constexpr int kTurns = 4;
        Game& game = StartToMainScreen();
        Minimise();
        int64_t struck = 0;
        int64_t reported = 0;
        int64_t reportedThere = 0;
        int64_t besides = 0;
        int64_t pressedBeside = 0;
        int64_t others = 0;
        int playedWithout = 0;
        std::string first;
        const std::vector<Shipped> shipped = CopyShipped(programDir_.Path());
        bool firstSeed = true;
        for (uint32_t seed : seeds) {
            for (const Shipped& file : shipped) {
                if (untilBeside && !firstSeed && others > 0)
                    break;
                SCOPED_TRACE(file.file + " seed " + std::to_string(seed));
                Battle* battle = OpenAgainstTheComputer(game, file.path);
                ASSERT_NE(battle, nullptr);
                game.SetScreenMode(kScreenModeNone);
                SeedRandom(seed);
                StruckRoundWatcher watcher(file.file + " seed " + std::to_string(seed));
                battle->stepObserver = &watcher;
                battle->RunComputerTurn(0);
                battle->RunComputerTurn(1);
                battle->LeaveSetup();
                for (int turn = 0; turn < kTurns && !battle->IsOver() && !battle->endReport; ++turn) {
                    battle->RunComputerTurn(0);
                    battle->RunComputerTurn(1);
                    battle->RunActionPhase(true, false);
                    EndTheComputedMinute(*battle);
                }
                battle->stepObserver = nullptr;
                struck += watcher.struck;
                reported += watcher.reported;
                reportedThere += watcher.reportedThere;
                besides += watcher.besides;
                pressedBeside += watcher.pressedBeside;
                others += watcher.others;
                playedWithout += others == 0 ? 1 : 0;
                if (first.empty())
                    first = watcher.first;
            }
            firstSeed = false;
        }
        std::printf(
            "%lld rounds struck a vehicle, %lld reported, %lld of them over the vehicle; %lld units beside "
            "it (%lld besides the vehicle), %lld of them pressed by the burst; %d battles played before one "
            "stood beside\n",
            static_cast<long long>(struck), static_cast<long long>(reported),
            static_cast<long long>(reportedThere), static_cast<long long>(besides),
            static_cast<long long>(others), static_cast<long long>(pressedBeside), playedWithout);
        EXPECT_GT(struck, 20) << "the battles' guns struck vehicles";
        EXPECT_EQ(reported, struck) << first;
        EXPECT_EQ(reportedThere, reported) << first;
        EXPECT_GT(others, 0) << "no unit stood beside a struck vehicle in " << playedWithout
                             << " battles played";
        EXPECT_EQ(pressedBeside, besides) << first;
    }
};

TEST_F(StruckRoundInPlayTest, ARoundThatStrikesAVehicleBurstsWhereTheVehicleStood)
{
    PlayEveryShippedBattle({1, 42, 2, 3, 4, 5, 6, 8}, true);
}

// The same over six seeds, each played whole: a longer run, for tools and by hand.
TEST_F(StruckRoundInPlayTest, DISABLED_OverSixSeedsARoundThatStrikesAVehicleBurstsWhereItStood)
{
    PlayEveryShippedBattle({1944, 7, 11, 1, 2, 3}, false);
}
