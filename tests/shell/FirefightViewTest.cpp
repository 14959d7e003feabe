// A firefight close up, the same every run: a shipped battle fought by the computer on both sides,
// its replay stopped at the first moment when a shell's burst goes up near a vehicle and shots are
// in flight around the burst; that vehicle is set burning there, and the camera aimed past the
// burst at it from a close view level. A hit sets a vehicle alight only now and then, and which one
// moves with every rule of play, so the test sets the fire itself rather than waiting for one. The
// seeds of a short list are played in turn until one gives a moment whose frame shows both the
// burst and the vehicle's smoke (KESTRIN_FIREFIGHT_BATTLE and KESTRIN_FIREFIGHT_SEED play others).
// The frame is written as firefight.png beside the test binary (the look-book takes it from there),
// and each effect is checked to show in it: the frame with it differs from the same frame without
// it, where it stands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "battle/Battle.h"
#include "battle/ReplayClock.h"
#include "framework/FileStream.h"
#include "framework/Folders.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "models/BattleEffect.h"
#include "render/Renderer.h"
#include "shell/GameFixture.h"
#include "shell/ShippedScenarioFiles.h"
#include "support/PngWriter.h"
#include "support/SceneFrame.h"
#include "unitkinds/VehicleUnit.h"
#include "units/Unit.h"

namespace {

constexpr const char* kBattle = "Ostrand Ridge";
// The seeds played in turn until one gives the moment: which seed does moves with every rule of
// play mended, so the test looks for the moment rather than pinning one seed.
constexpr uint32_t kSeeds[] = {27, 7, 42, 1944, 2718, 4407, 1, 2, 3, 5, 8, 13};
constexpr int kTurns = 12;
// Replay steps between two looks for the moment; metres from the burning vehicle within which the
// burst has to be, and from the burst within which the shots land.
constexpr int32_t kLookEvery = 8;
constexpr float kBurstReach = 150.0f;
constexpr float kShotReach = 160.0f;
constexpr float kBurstSize = 2.0f;
constexpr int32_t kCloseLevel = 1;
// Metres beyond the burst, towards the vehicle, that the camera looks at.
constexpr float kLookPast = 10.0f;

float Distance(float ax, float ay, float bx, float by)
{
    return std::hypot(ax - bx, ay - by);
}

bool Running(const BattleEffect& effect, int32_t step)
{
    return step >= effect.startStep && step < effect.startStep + effect.lifetime;
}

// What the replay shows at one step near one wrecked vehicle.
struct Moment {
    VehicleUnit* vehicle = nullptr;
    BlastEffect* burst = nullptr;
    std::vector<ShotEffect*> shots;
};

} // namespace

class FirefightViewTest : public GameFixture {
  protected:
    void SetUp() override { Open(1024, 768); }
    void TearDown() override
    {
        Shutdown();
        GameFixture::TearDown();
    }

    // The battle from the build's own program folder, with its pictures, against the computer and
    // every unit in plain sight, its play drawn from the seed.
    Battle* Load(Game& game, const std::string& name, uint32_t seed)
    {
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
        const std::filesystem::path file =
            std::filesystem::path(KESTRIN_PROGRAM_DIR) / "Scenarios" / (name + ".qve");
        Battle* battle = OpenAgainstTheComputerInPlainSight(game, file.string());
        SeedRandom(seed);
        return battle;
    }

    // The first vehicle on the map with a burst running within reach of it and shots in flight
    // landing near the burst.
    static Moment Look(Battle& battle, int32_t step)
    {
        Moment best;
        ObjectList& units = battle.UnitList();
        ObjectList& effects = battle.EffectList();
        for (int i = 0; i < units.Count(); ++i) {
            auto* unit = static_cast<Unit*>(units.GetAt(i));
            if (unit->kind != Unit::kVehicle || unit->removed != 0)
                continue;
            auto* vehicle = static_cast<VehicleUnit*>(unit);
            Moment m;
            m.vehicle = vehicle;
            for (int e = 0; e < effects.Count(); ++e) {
                auto* effect = static_cast<BattleEffect*>(effects.GetAt(e));
                if (!Running(*effect, step))
                    continue;
                if (auto* blast = dynamic_cast<BlastEffect*>(effect)) {
                    // A shell's or grenade's burst early in its life, not a bullet's puff of dust.
                    if (!m.burst && blast->size >= kBurstSize &&
                        step - blast->startStep >= blast->lifetime / 5 &&
                        step - blast->startStep <= blast->lifetime / 2 &&
                        Distance(blast->x, blast->y, vehicle->x, vehicle->y) < kBurstReach)
                        m.burst = blast;
                }
            }
            for (int e = 0; m.burst && e < effects.Count(); ++e) {
                auto* shot = dynamic_cast<ShotEffect*>(static_cast<BattleEffect*>(effects.GetAt(e)));
                if (shot && Running(*shot, step) && shot->seen &&
                    Distance(shot->targetX, shot->targetY, m.burst->x, m.burst->y) < kShotReach)
                    m.shots.push_back(shot);
            }
            if (m.burst && !m.shots.empty())
                return m;
        }
        return best;
    }

    // Where a map point shows on the screen after the last frame; false when off it.
    static bool ScreenOf(float x, float y, float z, int& sx, int& sy)
    {
        return ScreenOfMapPoint(x, y, z, 1024, 768, sx, sy);
    }

    // The camera at the level and heading, standing back from the point as far as puts it in the
    // middle of the picture (the eye stands behind and above what it looks at).
    static void Aim(Battlefield& map, float x, float y, float heading, int32_t level)
    {
        float best = 0.0f;
        int nearest = 1 << 30;
        for (float back = 0.0f; back <= 600.0f; back += 2.0f) {
            for (SideNumber side : kSideNumbers)
                map.SetCamera(side, x - back * std::cos(heading), y - back * std::sin(heading), heading,
                              level);
            int sx = 0, sy = 0;
            const bool on = ScreenOf(x, y, static_cast<float>(map.GroundHeight(x, y)), sx, sy);
            if (!on)
                continue;
            const int off = std::abs(sy - 384) + std::abs(sx - 512);
            if (off < nearest) {
                nearest = off;
                best = back;
            }
        }
        for (SideNumber side : kSideNumbers)
            map.SetCamera(side, x - best * std::cos(heading), y - best * std::sin(heading), heading, level);
        map.InvalidateView();
    }

    // The battlefield's scene as the battle view draws it: ground, units, effects and sky.
    static std::vector<uint16_t> Draw(Battlefield& map) { return DrawSceneFrame(map); }

    // How many pixels within the square round (sx, sy) differ between the two frames.
    static int Changed(const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int sx, int sy,
                       int half)
    {
        int n = 0;
        for (int y = sy - half; y <= sy + half; ++y)
            for (int x = sx - half; x <= sx + half; ++x) {
                if (x < 0 || y < 0 || x >= 1024 || y >= 768)
                    continue;
                const size_t i = static_cast<size_t>(y) * 1024 + static_cast<size_t>(x);
                n += a[i] != b[i];
            }
        return n;
    }
};

TEST_F(FirefightViewTest, ABurningVehicleABurstAndShotsInFlightCloseUp)
{
    const char* named = std::getenv("KESTRIN_FIREFIGHT_BATTLE");
    const char* seeded = std::getenv("KESTRIN_FIREFIGHT_SEED");
    const std::string name = named ? named : kBattle;
    std::vector<uint32_t> seeds(std::begin(kSeeds), std::end(kSeeds));
    if (seeded)
        seeds = {static_cast<uint32_t>(std::strtoul(seeded, nullptr, 10))};
    Game& game = StartToMainScreen();
    Minimise();

    // What the search settles on: the moment, its frame with every effect, and where the burst and
    // the vehicle show in it.
    Moment moment;
    std::vector<uint16_t> frame;
    int sx = 0, sy = 0, vx = 0, vy = 0;
    int32_t burstShows = 0, smokeShows = 0;
    uint32_t foundSeed = 0;
    int foundTurn = 0;
    int32_t foundStep = 0;
    Battle* battle = nullptr;
    bool found = false;
    for (uint32_t seed : seeds) {
        battle = Load(game, name, seed);
        ASSERT_NE(battle, nullptr) << name << " from seed " << seed;
        battle->RunComputerTurn(0);
        battle->RunComputerTurn(1);
        battle->LeaveSetup();
        Battlefield& map = *battle->GetBattlefield();
        // Between computed minutes the battle covers its scene; the replay shows it.
        map.SetViewState(Battlefield::kViewDrawn);
        // The scene over the whole screen, as in a full-screen view, rather than in the battle
        // view's place over what the main screen left below it.
        struct WholeScreen {
            Battlefield& map;
            Pane* pane;
            ~WholeScreen() { map.SetViewPane(pane); }
        } whole{map, map.ViewPane()};
        map.SetViewPane(nullptr);
        ObjectList& effects = battle->EffectList();

        // The camera behind the burst, looking past it at the burning vehicle: the burst close in
        // front, the vehicle and its smoke behind it. A burst on the far side of a vehicle standing
        // between it and the camera, or a vehicle so far off or so hidden that its smoke hardly
        // shows, does not make the picture, so the search goes on past it.
        const auto frameMoment = [&](const Moment& m) {
            const float towards = std::atan2(m.vehicle->y - m.burst->y, m.vehicle->x - m.burst->x);
            Aim(map, m.burst->x + kLookPast * std::cos(towards), m.burst->y + kLookPast * std::sin(towards),
                towards, kCloseLevel);
            frame = Draw(map);
            if (!ScreenOf(m.burst->x, m.burst->y, m.burst->z + 1.0f, sx, sy))
                return false;
            const float vz = static_cast<float>(map.GroundHeight(m.vehicle->x, m.vehicle->y));
            if (!ScreenOf(m.vehicle->x, m.vehicle->y, vz, vx, vy))
                return false;
            // Each effect shows where it stands: the frame without it differs there.
            std::vector<BattleEffect*> held;
            for (int e = effects.Count() - 1; e >= 0; --e) {
                held.push_back(static_cast<BattleEffect*>(effects.GetAt(e)));
                effects.RemoveAt(e, false);
            }
            const std::vector<uint16_t> bare = Draw(map);
            for (auto e = held.rbegin(); e != held.rend(); ++e)
                effects.Append(*e);
            burstShows = Changed(frame, bare, sx, sy, 40);
            // The smoke column rises from the vehicle: look just above it.
            m.vehicle->smoking = 0;
            const std::vector<uint16_t> unburnt = Draw(map);
            m.vehicle->smoking = 1;
            smokeShows = Changed(frame, unburnt, vx, vy - 30, 30);
            return burstShows > 40 && smokeShows > 20;
        };
        for (int turn = 1; turn <= kTurns && !found; ++turn) {
            battle->RunComputerTurn(0);
            battle->RunComputerTurn(1);
            battle->RunActionPhase(true, false);
            const int32_t end = battle->ReplayEndStep(false);
            for (int32_t step = 0; step <= end && !found; step += kLookEvery) {
                battle->StepReplayTo(step);
                moment = Look(*battle, step);
                if (!moment.vehicle)
                    continue;
                // The vehicle burns from here on, as a hit that set it alight would leave it.
                const uint8_t wasSmoking = moment.vehicle->smoking;
                moment.vehicle->smoking = 1;
                found = frameMoment(moment);
                if (!found) {
                    moment.vehicle->smoking = wasSmoking;
                    continue;
                }
                foundSeed = seed;
                foundTurn = turn;
                foundStep = step;
            }
            if (!found)
                EndTheComputedMinute(*battle);
        }
        if (found)
            break;
    }
    // The moment comes from the battle's own play: a burst near a vehicle with shots in flight is
    // common, one framed so that the burst and the vehicle's smoke both show less so, and which
    // seed gives it moves whenever a rule is mended. KESTRIN_FIREFIGHT_SEED plays one seed only.
    ASSERT_TRUE(found)
        << "no vehicle with a burst in sight, shots in flight near it and its smoke in view in " << kTurns
        << " turns of " << name << " from any of " << seeds.size() << " seeds";
    std::printf("%s from seed %u, turn %d, replay step %d: a burning vehicle, a burst %.0f m off, %zu shots "
                "near; the burst changes %d pixels, the smoke %d\n",
                name.c_str(), foundSeed, foundTurn, foundStep,
                Distance(moment.burst->x, moment.burst->y, moment.vehicle->x, moment.vehicle->y),
                moment.shots.size(), burstShows, smokeShows);
    // The picture with every effect, as the search drew it last.
    const platform::Surface565& f = app().Frame();
    EXPECT_TRUE(WritePng565("firefight.png", frame.data(), f.width, f.height, f.width));
    EXPECT_GT(burstShows, 40) << "the burst shows at (" << sx << ", " << sy << ")";
    EXPECT_GT(smokeShows, 20) << "the smoke over the burning vehicle at (" << vx << ", " << vy << ")";
}
