// How an enemy observer makes a unit out: the level from distance, signature and the observer's
// quality; how far a unit's firing shows and is heard by its weapon; the observer's own
// modifiers; the light and optics factors. The numbers are worked by hand from the rules.
#include <cmath>

#include "tests/support/TestRow.h"
#include "tests/units/FireFixture.h"

namespace {

// A unit that can be given an optics class.
class OpticsFireUnit : public FireUnit {
  public:
    using FireUnit::FireUnit;
    int32_t GetOpticsClass() override { return optics; }
    int32_t optics = 0;
};

// June 1943, a cool day (no temperature factor), daylight, clear weather, 10 km of visibility
// and graded fog of war: an observer of optics class 0 sees with the light factor 0.95.
class SpottingEvaluationTest : public FireTest {
  protected:
    void SetUp() override
    {
        FireTest::SetUp();
        game_.SetFogOfWar(3);
        gBattle->visibilityRange = 10000.0f;
        gBattle->weatherCode = 0;
        gBattle->settingB = 2;
        gBattle->SetGroundCondition(1);
    }
    // A unit on level ground at (x, 0), side byte 0 for the observer and 1 for the observed.
    OpticsFireUnit* Place(int32_t kind, float px, int32_t sideByte)
    {
        auto* unit = new OpticsFireUnit(kind);
        unit->x = px;
        unit->y = 0.0f;
        unit->side = SideByte(static_cast<uint8_t>(sideByte));
        unit->active = 1;
        unit->quality = 2;
        unit->weapon = 10;
        unit->ownElevation = true;
        unit->elevation = 0.0f;
        gBattle->UnitList().Append(unit);
        return unit;
    }
};

TEST_F(SpottingEvaluationTest, TheLevelFollowsDistanceSignatureAndTheObserversQuality)
{
    // Signature 200 m, no firing: sight A = 200 x 0.95 = 190 m, s = 190, hearing 0.
    // T = (190 + 5 x 190) x 0.1666667 x 0.6 = 114 m.
    // Infantry seen, quality 8: f = 0.04182 x 8 + 0.1077 = 0.44226: level 5 to 20.2 m
    // (T x 0.4 x f), 4 to 50.4 m (T x f), 3 to 168.1 m (A x 2 x f), 2 to 190 m.
    // Infantry seen, quality 0: f = 0.1077: 3 to 40.9 m, then 2.
    // A vehicle seen by infantry, quality 8: f = 0.125 x 8 + 0.2 = 1.2: 5 to 20.5 m, 4 to
    // 136.8 m, 3 to 570 m (so everywhere within A). Quality 0: f = 0.2: 4 to 22.8 m, 3 to 95 m,
    // then 2.
    // A vehicle seen by a vehicle with a weapon that fires, quality 8:
    // f = 0.217 x 8 - 0.0156 x 64 + 0.2 = 0.9376: 5 to 16.0 m, 4 to 106.9 m, else 3; quality 0:
    // f = 0.2: 4 to 22.8 m, else 3.
    const struct {
        int32_t seenKind;
        int32_t observerKind;
        bool observerFires;
        int32_t quality;
        float distance;
        int32_t level;
    } cases[] = {
        {Unit::kInfantry, Unit::kInfantry, false, 8, 15.0f, 5},
        {Unit::kInfantry, Unit::kInfantry, false, 8, 30.0f, 4},
        {Unit::kInfantry, Unit::kInfantry, false, 8, 100.0f, 3},
        {Unit::kInfantry, Unit::kInfantry, false, 8, 180.0f, 2},
        {Unit::kInfantry, Unit::kInfantry, false, 8, 200.0f, 0},
        {Unit::kInfantry, Unit::kInfantry, false, 0, 30.0f, 3},
        {Unit::kInfantry, Unit::kInfantry, false, 0, 100.0f, 2},
        {Unit::kVehicle, Unit::kInfantry, false, 8, 15.0f, 5},
        {Unit::kVehicle, Unit::kInfantry, false, 8, 100.0f, 4},
        {Unit::kVehicle, Unit::kInfantry, false, 8, 180.0f, 3},
        {Unit::kVehicle, Unit::kInfantry, false, 0, 150.0f, 2},
        {Unit::kVehicle, Unit::kVehicle, false, 0, 150.0f, 2},
        {Unit::kVehicle, Unit::kVehicle, true, 8, 15.0f, 5},
        {Unit::kVehicle, Unit::kVehicle, true, 8, 100.0f, 4},
        {Unit::kVehicle, Unit::kVehicle, true, 8, 180.0f, 3},
        {Unit::kVehicle, Unit::kVehicle, true, 0, 150.0f, 3},
        {Unit::kVehicle, Unit::kVehicle, true, 0, 200.0f, 0},
    };
    for (const auto& c : cases) {
        OpticsFireUnit* observer = Place(c.observerKind, 0.0f, 0);
        observer->quality = c.quality;
        observer->firingWeapon = c.observerFires;
        OpticsFireUnit* seen = Place(c.seenKind, c.distance, 1);
        seen->signature = 200.0f;
        EXPECT_EQ(seen->ProposeSpottedLevel(0.0f, 1.0f, observer), c.level)
            << c.seenKind << " seen by " << c.observerKind << (c.observerFires ? " firing" : "")
            << ", quality " << c.quality << " at " << c.distance;
    }
}

TEST_F(SpottingEvaluationTest, ContactIsKeptJustBeyondSightAndHearing)
{
    // Sight A = 190 m: a unit the enemy already makes out (level 3) keeps its level to 1.1 A
    // = 209 m; beyond that it drops to 0.
    for (const auto& c : {std::pair{200.0f, 3}, std::pair{215.0f, 0}}) {
        OpticsFireUnit* observer = Place(Unit::kInfantry, 0.0f, 0);
        OpticsFireUnit* seen = Place(Unit::kInfantry, c.first, 1);
        seen->signature = 200.0f;
        seen->spottedLevel = 3;
        EXPECT_EQ(seen->ProposeSpottedLevel(0.0f, 1.0f, observer), c.second) << c.first;
    }
    // Unseen (no signature) and heard to 100 m: a unit only heard so far (level 1) stays heard
    // to 110 m; one not heard before is not.
    for (int32_t before : {1, 0}) {
        OpticsFireUnit* observer = Place(Unit::kInfantry, 0.0f, 0);
        OpticsFireUnit* seen = Place(Unit::kInfantry, 105.0f, 1);
        seen->spottedLevel = before;
        EXPECT_EQ(seen->ProposeSpottedLevel(100.0f, 1.0f, observer), before) << before;
    }
}

TEST_F(SpottingEvaluationTest, WeatherShortensHowFarAUnitIsHeard)
{
    // Hearing distance 100 m: x 0.7 in snow (6), x 0.6 in rain, fog and rain and blizzard
    // (2, 3, 7), x 0.8 in thick fog (5); overcast and fog (1, 4) change nothing.
    const struct {
        int32_t weather;
        float distance;
        int32_t level;
    } cases[] = {
        {0, 95.0f, 1}, {1, 95.0f, 1}, {4, 95.0f, 1}, {6, 65.0f, 1}, {6, 75.0f, 0}, {2, 55.0f, 1},
        {2, 65.0f, 0}, {3, 65.0f, 0}, {7, 65.0f, 0}, {5, 75.0f, 1}, {5, 85.0f, 0},
    };
    for (const auto& c : cases) {
        gBattle->weatherCode = c.weather;
        OpticsFireUnit* observer = Place(Unit::kInfantry, 0.0f, 0);
        OpticsFireUnit* seen = Place(Unit::kInfantry, c.distance, 1);
        EXPECT_EQ(seen->ProposeSpottedLevel(100.0f, 1.0f, observer), c.level)
            << c.weather << " at " << c.distance;
    }
    // Snow on the ground and falling snow together: 100 x 0.7 x 0.7 = 49 m.
    gBattle->weatherCode = 6;
    gBattle->SetGroundCondition(7);
    OpticsFireUnit* observer = Place(Unit::kInfantry, 0.0f, 0);
    EXPECT_EQ(Place(Unit::kInfantry, 45.0f, 1)->ProposeSpottedLevel(100.0f, 1.0f, observer), 1);
    EXPECT_EQ(Place(Unit::kInfantry, 55.0f, 1)->ProposeSpottedLevel(100.0f, 1.0f, observer), 0);
}

TEST_F(SpottingEvaluationTest, AUnitThatHasJustFiredShowsAndIsHeardByItsWeapon)
{
    // The observed unit has just fired (counter 1) with a signature of 10 m and no hearing
    // distance of its own: sight A = (flash + 10) x 0.95, hearing the weapon's least distance m.
    // A quality-0 observer makes an infantry unit out at level 2 beyond 0.2154 A.
    constexpr int32_t kGun = 10;
    // Round kind 0 of the gun weighs 2 lb, weight class log2(2) = 1: flash 2^0.38 x 550 = 716.6 m,
    // m 2^0.28455 x 1600 = 1,948 m.
    Round(1).mass = 2.0f;
    // Type 4 is a plain infantry type, type 5 an antitank type (flag 0x10).
    TestRow(gInfantryTypeTable, 4).flags = 0;
    TestRow(gInfantryTypeTable, 5).flags = 0x10;
    const struct {
        uint32_t weaponKind;
        uint16_t weaponFlags;
        int32_t light;
        int32_t sideByte;
        int32_t typeIndex;
        uint32_t roundKind;
        float distance;
        int32_t level;
    } cases[] = {
        {6, 0, 1, 1, 0, 0, 500.0f, 2},                                 // flash 600: A = 579.5
        {4, 0, 1, 1, 0, 0, 150.0f, 2},                                 // flash 200: A = 199.5, m 200
        {4, 0, 1, 1, 0, 0, 250.0f, 0},  {4, 0, 0, 1, 0, 0, 250.0f, 2}, // dawn: flash x 1.5, A = 294.5
        {4, 0, 3, 1, 0, 0, 400.0f, 2},                                 // night: flash x 2.5, A = 484.5
        {5, 0, 1, 1, 0, 0, 25.0f, 1},                                  // flash 0, m 30
        {5, 0, 1, 1, 0, 0, 35.0f, 0},                                  //
        {7, 0, 1, 1, 0, 0, 300.0f, 1},                                 // flash 50: A = 57, m 400
        {7, 0, 1, 1, 0, 0, 450.0f, 0},                                 //
        {8, 0, 1, 1, 0, 0, 45.0f, 1},                                  // flash 30: A = 38, m 50
        {8, 0, 1, 1, 0, 0, 60.0f, 0},                                  //
        {9, 0, 1, 1, 0, 0, 80.0f, 2},                                  // flash 100: A = 104.5, m 50
        {9, 0, 1, 1, 0, 0, 120.0f, 0},                                 //
        {1, 4, 1, 1, 0, 0, 45.0f, 1},                                  // flash 30: A = 38, m 50
        {1, 4, 1, 1, 0, 0, 60.0f, 0},                                  //
        {1, 0, 1, 1, 0, 0, 280.0f, 2},                                 // flash 300: A = 294.5, m 600
        {1, 0, 1, 1, 0, 0, 500.0f, 1},                                 //
        {1, 0, 1, 1, 0, 0, 650.0f, 0},                                 //
        {0, 0, 1, 1, 0, 0, 200.0f, 1},  // side byte 1 by day: flash 125, A = 128.25, m 600
        {0, 0, 1, 0, 0, 0, 200.0f, 2},  // side byte 0: flash 250, A = 247
        {0, 0, 0, 1, 0, 0, 200.0f, 2},  // side byte 1 at dawn: flash 250 x 1.5
        {2, 0, 1, 1, 0, 0, 650.0f, 2},  // a gun's 2-lb round: A = 690.3
        {2, 0, 1, 1, 0, 0, 1000.0f, 1}, //
        {2, 0, 1, 1, 0, 0, 2500.0f, 0}, //
        {3, 0, 1, 1, 0, 11, 650.0f, 2}, // no round chosen reads as round kind 0
        {3, 0, 1, 1, 0, 1, 1200.0f, 2}, // round kind 1 (15 lb, class 3.907): flash 1,538.7, A = 1,471 m
        {3, 0, 1, 1, 0, 1, 300.0f, 3},  // level 3 to A x 2 x 0.1077 = 316.9 m
        {2, 0, 1, 1, 5, 0, 300.0f, 1},  // an antitank infantry type: flash 75, A = 80.75, m 500
        {2, 0, 1, 1, 5, 0, 600.0f, 0},  //
    };
    for (const auto& c : cases) {
        Weapon(kGun).kind = c.weaponKind;
        Weapon(kGun).flags = c.weaponFlags;
        gBattle->lightCondition = c.light;
        OpticsFireUnit* observer = Place(Unit::kInfantry, 0.0f, c.sideByte == 0 ? 1 : 0);
        observer->quality = 0;
        OpticsFireUnit* seen = Place(Unit::kInfantry, c.distance, c.sideByte);
        seen->typeIndex = c.typeIndex == 0 ? 4 : c.typeIndex;
        seen->roundKind = c.roundKind;
        seen->signature = 10.0f;
        seen->fireFlash = 1;
        EXPECT_EQ(seen->ProposeSpottedLevel(0.0f, 1.0f, observer), c.level)
            << "weapon kind " << c.weaponKind << " flags " << c.weaponFlags << " light " << c.light
            << " side " << c.sideByte << " type " << c.typeIndex << " round " << c.roundKind << " at "
            << c.distance;
    }
}

TEST_F(SpottingEvaluationTest, TheObserversOwnStateScalesSightAndHearing)
{
    // Sight and hearing of 100 m each, before the light factor 0.95 on sight.
    enum Setting {
        kPlain,
        kOwnTarget,
        kFiringFar,
        kFiringNear,
        kPressure,
        kHeavyPressure,
        kStress,
        kWild,
        kHidden,
        kHiddenStressed
    };
    const struct {
        Setting setting;
        float sight;
        float hearing;
    } cases[] = {
        {kPlain, 95.0f, 100.0f},
        {kOwnTarget, 190.0f, 100.0f},        // the observed unit is the observer's target: x 2
        {kFiringFar, 47.5f, 100.0f},         // firing at a point 60 m off: x 0.5
        {kFiringNear, 95.0f, 100.0f},        // firing at a point 40 m off
        {kPressure, 95.0f, 80.0f},           // fire pressure 2,000: x 0.8
        {kHeavyPressure, 95.0f, 0.0f},       // fire pressure 12,000: never below 0
        {kStress, 39.0365f, 41.091f},        // stress 100: 0.18182 - 0.77091 + 1 = 0.41091
        {kWild, 17.6187f, 18.546f},          // stress 300 counts as 200: 0.72728 - 1.54182 + 1
        {kHidden, 47.4655f, 49.9637f},       // hiding counts as stress 80: 0.49964
        {kHiddenStressed, 31.989f, 33.673f}, // hiding with stress 120: 0.33673
    };
    for (const auto& c : cases) {
        OpticsFireUnit* observer = Place(Unit::kInfantry, 0.0f, 0);
        OpticsFireUnit* seen = Place(Unit::kInfantry, 100.0f, 1);
        switch (c.setting) {
        case kOwnTarget:
            observer->target = seen;
            break;
        case kFiringFar:
        case kFiringNear:
            observer->fireFlash = 1;
            observer->areaTarget = 1;
            observer->areaX = c.setting == kFiringFar ? 60.0f : 40.0f;
            observer->areaY = 0.0f;
            break;
        case kPressure:
            observer->firePressure = 2000;
            break;
        case kHeavyPressure:
            observer->firePressure = 12000;
            break;
        case kStress:
            observer->stress = 100.0f;
            break;
        case kWild:
            observer->stress = 300.0f;
            break;
        case kHidden:
            observer->hide = 1;
            break;
        case kHiddenStressed:
            observer->hide = 1;
            observer->stress = 120.0f;
            break;
        default:
            break;
        }
        float sight = 100.0f;
        float hearing = 100.0f;
        observer->ApplyFireModifiers(seen, &sight, &hearing);
        EXPECT_NEAR(sight, c.sight, 1e-3f) << c.setting;
        EXPECT_NEAR(hearing, c.hearing, 1e-3f) << c.setting;
    }
}

TEST_F(SpottingEvaluationTest, LightFactorByOpticsVisibilityQualityAndYear)
{
    const struct {
        int32_t optics;
        int32_t quality;
        int32_t date;
        float visibility;
        float factor;
    } cases[] = {
        {0, 3, 4306, 10000.0f, 0.95f},
        {1, 3, 4306, 10000.0f, 1.025f},
        {1, 3, 4306, 500.0f, 1.0f},
        {2, 3, 4306, 10000.0f, 1.0f},
        {3, 3, 4306, 10000.0f, 1.0f},
        // -7.9127e-10 x 10,000^2 + 2.7728e-5 x 10,000 + 0.86212
        {4, 3, 4306, 10000.0f, 1.060273f},
        {4, 3, 4306, 6000.0f, 1.0f},
        {4, 3, 4306, 500.0f, 1.0f},
        {4, 3, 4306, 20000.0f, 1.1f},
        // -1.4815e-7 x 500^2 + 0.00037778 x 500 + 0.8
        {5, 3, 4306, 500.0f, 0.9518525f},
        {5, 3, 4306, 3000.0f, 1.0f},
        {5, 3, 4306, 10000.0f, 1.060273f},
        {5, 3, 4306, 20000.0f, 1.1f},
        // -2.2222e-7 x 500^2 + 0.00056667 x 500 + 0.7
        {6, 3, 4306, 500.0f, 0.92778f},
        {6, 3, 4306, 3000.0f, 1.0f},
        // -1.1905e-9 x 10,000^2 + 4.1667e-5 x 10,000 + 0.79286
        {6, 3, 4306, 10000.0f, 1.09048f},
        {6, 3, 4306, 20000.0f, 1.15f},
        // Crews below the optics' least quality: 0.05 off for each level short.
        {4, 1, 4306, 3000.0f, 0.9f},
        {6, 0, 4306, 3000.0f, 0.85f},
        {1, 1, 4306, 3000.0f, 0.95f * 1.025f},
        {2, 0, 4306, 3000.0f, 0.95f},
        {0, 0, 4306, 3000.0f, 0.95f},
        // The year: (45 - 41) x 0.02 + 0.96 = 1.04; (41 - 41) x 0.02 + 0.96 = 0.96.
        {2, 3, 4506, 3000.0f, 1.04f},
        {2, 3, 4106, 3000.0f, 0.96f},
    };
    for (const auto& c : cases) {
        SetDate(c.date);
        gBattle->visibilityRange = c.visibility;
        OpticsFireUnit unit;
        unit.optics = c.optics;
        unit.quality = c.quality;
        EXPECT_NEAR(unit.LightFactor(), c.factor, 1e-4f) << "optics " << c.optics << " quality " << c.quality
                                                         << " date " << c.date << " at " << c.visibility;
    }
}

TEST_F(SpottingEvaluationTest, SightFactorByDistanceAndHeight)
{
    const struct {
        int32_t optics;
        float distance;
        float height;
        float factor;
    } cases[] = {
        {0, 0.0f, 0.0f, 0.95f},
        {3, 0.0f, 0.0f, 0.91f},
        // Half the visibility away with the light factor 0.95: 0.95 x (1 + (1.5 / 0.95 - 1) x 0.5).
        {0, 5000.0f, 0.0f, 1.225f},
        // 100 m higher, close by: t = tan(25 x 0.01309) x 200 / 100 = 0.67891; x (1.4 - 0.04 t).
        {0, 0.0f, 100.0f, 1.3042014f},
        // 5 m higher: t = 13.58, no change.
        {0, 0.0f, 5.0f, 0.95f},
        // Optics class 1 (8 degrees, light factor 1.025) 1,000 m off and 100 m higher:
        // 0.95 x (1 - (1 - 1.5 / 1.025) x 0.1) = 0.99402; t = 1.05104; x (1.4 - 0.04 t).
        {1, 1000.0f, 100.0f, 1.3498436f},
    };
    for (const auto& c : cases) {
        OpticsFireUnit unit;
        unit.optics = c.optics;
        unit.quality = 3;
        EXPECT_NEAR(unit.SightFactor(c.distance, c.height), c.factor, 1e-4f)
            << "optics " << c.optics << " at " << c.distance << ", " << c.height;
    }
}

} // namespace
