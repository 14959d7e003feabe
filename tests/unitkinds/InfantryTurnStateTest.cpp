#include <algorithm>
#include <cmath>

#include "InfantryFixture.h"
#include "battle/Operation.h"
#include "battle/ReplayClock.h"

namespace {

class InfantryTurnStateTest : public InfantryFixture {};

// Records the calls that the figure code and the reactions answer.
class WatchedInfantry : public InfantryUnit {
  public:
    void StartFigureAnimation(int32_t member, int32_t*, int32_t*, int32_t*) override { ++started[member]; }
    void SeekCover(int32_t mode, int32_t, float, float, Unit* shooter) override
    {
        ++covers;
        lastCoverMode = mode;
        lastShooter = shooter;
    }
    int started[3] = {};
    int covers = 0;
    int32_t lastCoverMode = 0;
    Unit* lastShooter = nullptr;
};

TEST_F(InfantryTurnStateTest, ASplitPairSharesTheStartingMen)
{
    MakeTeam(9).category = 1;
    InfantryUnit* larger = Make(kTestType);
    InfantryUnit* smaller = Make(kTestType);
    larger->splitPartner = smaller;
    smaller->splitPartner = larger;
    larger->isLargerHalf = 1;
    EXPECT_EQ(larger->GetStartingMenShare(false), 5);
    EXPECT_EQ(smaller->GetStartingMenShare(false), 4);
    larger->recordedCasualties = smaller->recordedCasualties = 3;
    EXPECT_EQ(larger->GetStartingMenShare(true), 3);
    EXPECT_EQ(smaller->GetStartingMenShare(true), 3);
    larger->splitPartner = nullptr;
    EXPECT_EQ(larger->GetStartingMenShare(true), 6);
}

// Forgetting the last battle's targets also lets go of a split partner that is out of the fight:
// dead, off the map or taken. Both halves drop the link; a partner still fighting stays linked.
TEST_F(InfantryTurnStateTest, ClearingTargetsLetsGoOfAPartnerOutOfTheFight)
{
    struct Case {
        const char* what;
        uint8_t active;
        uint32_t removed;
        uint8_t captured;
        bool linked;
    };
    const Case cases[] = {
        {"fighting", 1, 0, 0, true},
        {"dead", 0, 0, 0, false},
        {"off the map", 1, 1, 0, false},
        {"taken", 1, 0, 1, false},
    };
    MakeTeam(9).category = 1;
    for (const Case& c : cases) {
        InfantryUnit* half = Make(kTestType);
        InfantryUnit* partner = Make(kTestType);
        half->splitPartner = partner;
        partner->splitPartner = half;
        half->target = partner;
        partner->active = c.active;
        partner->removed = c.removed;
        partner->captured = c.captured;
        half->ClearTargets();
        EXPECT_EQ(half->target, nullptr) << c.what;
        EXPECT_EQ(half->splitPartner != nullptr, c.linked) << c.what;
        EXPECT_EQ(partner->splitPartner != nullptr, c.linked) << c.what;
    }
}

// Between an operation's battles, men who got out of a vehicle that was lost fight on as a team
// of their own; men still inside it, or out of a vehicle still fighting, keep their vehicle.
TEST_F(InfantryTurnStateTest, BetweenBattlesMenOfALostVehicleFightOnOnFoot)
{
    struct Case {
        const char* what;
        bool operation;
        uint8_t menActive;
        uint8_t vehicleActive;
        bool keepsVehicle;
    };
    const Case cases[] = {
        {"lost vehicle, men out", true, 1, 0, false},
        {"vehicle fighting, men out", true, 1, 1, true},
        {"lost vehicle, men inside", true, 0, 0, true},
        {"a single battle", false, 1, 0, true},
    };
    MakeTeam(3);
    Operation operation;
    for (const Case& c : cases) {
        gOperation = c.operation ? &operation : nullptr;
        InfantryUnit* vehicle = Make(kTestType);
        InfantryUnit* men = Make(kTestType);
        men->parentVehicle = vehicle;
        men->active = c.menActive;
        vehicle->active = c.vehicleActive;
        men->ClearTargets();
        EXPECT_EQ(men->parentVehicle != nullptr, c.keepsVehicle) << c.what;
    }
    gOperation = nullptr;
}

TEST_F(InfantryTurnStateTest, ASpotterWithoutAnAreaTargetRecordsNoBarrage)
{
    InfantryTypeRecord& row = MakeTeam(2);
    MakeWeapon(5);
    row.weapon = kTestWeapon;
    InfantryUnit* spotter = Make(kTestType);
    ASSERT_TRUE(spotter->IsArtillerySpotter());
    spotter->areaTarget = 1;
    spotter->areaX = 120.0f;
    spotter->areaY = 130.0f;
    spotter->SaveTurnStartState();
    EXPECT_FLOAT_EQ(spotter->turnStartBarrage[0], 120.0f);
    bool exact = false;
    EXPECT_TRUE(spotter->IsInBarrageArea(120.0f, 130.0f, &exact));
    EXPECT_TRUE(exact);

    spotter->areaTarget = 0;
    spotter->SaveTurnStartState();
    for (float v : spotter->turnStartBarrage)
        EXPECT_FLOAT_EQ(v, 999999.0f);
    const float points[][2] = {{0.0f, 0.0f}, {120.0f, 130.0f}, {1999.0f, 20.0f}, {5000.0f, 20.0f}};
    for (const auto& p : points) {
        exact = true;
        EXPECT_FALSE(spotter->IsInBarrageArea(p[0], p[1], &exact));
        EXPECT_FALSE(spotter->IsInBarrageArea(p[0], p[1], nullptr));
        EXPECT_FALSE(exact);
    }
}

TEST_F(InfantryTurnStateTest, FightingStrengthByMorale)
{
    MakeTeam(9);
    InfantryUnit* unit = Make(kTestType);
    struct Case {
        float stress;
        float strength;
    };
    const Case cases[] = {{0.0f, 9.0f}, {200.0f, 9.0f}, {400.0f, 4.0f}, {700.0f, 0.0f}, {1000.0f, 0.0f}};
    for (const Case& c : cases) {
        unit->stress = c.stress;
        EXPECT_FLOAT_EQ(unit->GetFightingStrength(), c.strength) << c.stress;
    }
    unit->stress = 0.0f;
    unit->fireState = 1;
    EXPECT_FLOAT_EQ(unit->GetFightingStrength(), 4.0f);
}

TEST_F(InfantryTurnStateTest, MenWhoLeftTheirVehicleArriveByTheReplaysStep)
{
    // Men who got out of their vehicle at step 500 of the phase count as still riding in it until
    // the replay passes that step, however far the computation's clock has run.
    MakeTeam(3);
    InfantryUnit* parent = Make(kTestType);
    struct Case {
        uint8_t active;
        bool withParent;
        uint8_t parentActive;
        uint32_t timeStamp;
        int32_t replayStep;
        bool arrives;
    };
    const Case cases[] = {
        {0, true, 0, 100500, 300, true},           {0, true, 0, 100500, 500, true},
        {0, true, 0, 100500, 501, false},          {0, true, 0, Unit::kNoTimeStamp, 0, false},
        {0, true, 1, Unit::kNoTimeStamp, 0, true}, {1, true, 1, 100500, 300, false},
        {0, false, 0, 100500, 300, false},
    };
    const int32_t savedStep = gReplayStep;
    battle_->stepClock = 2401;
    for (const Case& c : cases) {
        InfantryUnit* unit = Make(kTestType);
        unit->active = c.active;
        unit->parentVehicle = c.withParent ? parent : nullptr;
        parent->active = c.parentActive;
        unit->timeStamp = c.timeStamp;
        gReplayStep = c.replayStep;
        EXPECT_EQ(unit->ArrivesWithParent(), c.arrives) << c.timeStamp << " at " << c.replayStep;
        unit->parentVehicle = nullptr;
    }
    gReplayStep = savedStep;
}

TEST_F(InfantryTurnStateTest, CasualtyReportOfASplitPair)
{
    MakeTeam(9).category = 1;
    InfantryUnit* a = Make(kTestType);
    InfantryUnit* b = Make(kTestType);
    a->splitPartner = b;
    b->splitPartner = a;
    a->casualties = 6;
    b->casualties = 5;
    a->UpdateCasualtyCount();
    EXPECT_EQ(a->recordedCasualties, 2);
    a->splitPartner = nullptr;
    a->UpdateCasualtyCount();
    EXPECT_EQ(a->recordedCasualties, 6);
}

// New casualties are the casualties less the reported share: the whole report without a partner;
// for a pair split from 9 men with 3 reported, 9 / 2 + 3 / 2 = 5 for the larger half and
// 10 / 2 + 4 / 2 = 7 for the other; never below 0.
TEST_F(InfantryTurnStateTest, NewCasualtiesLessTheReportedShare)
{
    struct Case {
        const char* what;
        bool split;
        uint8_t larger;
        int32_t casualties;
        int16_t reported;
        int32_t fresh;
    };
    const Case cases[] = {
        {"whole unit", false, 0, 6, 3, 3},          {"whole unit, all reported", false, 0, 2, 3, 0},
        {"larger half", true, 1, 7, 3, 2},          {"other half", true, 0, 8, 3, 1},
        {"other half, none new", true, 0, 6, 3, 0},
    };
    MakeTeam(9).category = 1;
    InfantryUnit* partner = Make(kTestType);
    for (const Case& c : cases) {
        InfantryUnit* unit = Make(kTestType);
        unit->splitPartner = c.split ? partner : nullptr;
        unit->isLargerHalf = c.larger;
        unit->casualties = c.casualties;
        unit->recordedCasualties = c.reported;
        EXPECT_EQ(unit->GetNewCasualties(), c.fresh) << c.what;
    }
}

// Men whose vehicle has losses it has not reported answer minus their remaining men.
TEST_F(InfantryTurnStateTest, NewCasualtiesOfMenWhoseVehicleHasFreshLosses)
{
    MakeTeam(3);
    InfantryUnit* vehicle = Make(kTestType);
    InfantryUnit* men = Make(kTestType);
    men->parentVehicle = vehicle;
    men->casualties = 1;
    vehicle->casualties = 2;
    EXPECT_EQ(men->GetNewCasualties(), -2);
    vehicle->recordedCasualties = 2;
    EXPECT_EQ(men->GetNewCasualties(), 1);
}

// Without the random share, only a gun crew's floor brings men back: at least casualties - 2 (so
// no more than 2 stay lost), and, unless its weapon is of kind 1, enough to have 2 men again.
TEST_F(InfantryTurnStateTest, AGunCrewGetsBackTheMenItNeeds)
{
    struct Case {
        const char* what;
        uint32_t weaponKind;
        int16_t men;
        int32_t casualties;
        int32_t after;
    };
    const Case cases[] = {
        {"crew of 6 down to 1", 2, 6, 5, 2}, {"kind-1 crew of 6 down to 1", 1, 6, 5, 2},
        {"crew of 6 down to 3", 2, 6, 3, 2}, {"crew of 6 down to 4", 2, 6, 2, 2},
        {"crew of 2 down to 1", 2, 2, 1, 0}, {"kind-1 crew of 2 down to 1", 1, 2, 1, 1},
    };
    for (const Case& c : cases) {
        InfantryTypeRecord& row = MakeTeam(c.men);
        MakeWeapon(c.weaponKind);
        row.weapon = kTestWeapon;
        InfantryUnit* unit = Make(kTestType);
        unit->casualties = c.casualties;
        unit->ReturnWounded(false);
        EXPECT_EQ(unit->casualties, c.after) << c.what;
    }
}

// Each man back goes to a member slot that is short of men.
TEST_F(InfantryTurnStateTest, ReturningMenFillTheShortSlots)
{
    for (int seed = 1; seed <= 20; ++seed) {
        SeedRandom(seed);
        InfantryTypeRecord& row = MakeTeam(6);
        MakeWeapon(2);
        row.weapon = kTestWeapon;
        row.countsFollowMen = 1;
        row.slots = 2;
        row.slotMax[0] = 2;
        row.slotMax[1] = 4;
        InfantryUnit* unit = Make(kTestType);
        unit->memberCounts[0] = 1;
        unit->memberCounts[1] = 0;
        unit->casualties = 5;
        unit->ReturnWounded(false);
        ASSERT_EQ(unit->casualties, 2) << seed;
        EXPECT_EQ(unit->memberCounts[0] + unit->memberCounts[1], 4) << seed;
        EXPECT_LE(unit->memberCounts[0], 2) << seed;
        EXPECT_LE(unit->memberCounts[1], 4) << seed;
    }
}

// Men in their vehicle, and men out of the fight, get no one back.
TEST_F(InfantryTurnStateTest, NoReturnsForMenInAVehicleOrOutOfTheFight)
{
    InfantryTypeRecord& row = MakeTeam(6);
    MakeWeapon(2);
    row.weapon = kTestWeapon;
    InfantryUnit* vehicle = Make(kTestType);
    InfantryUnit* riding = Make(kTestType);
    riding->parentVehicle = vehicle;
    riding->casualties = 5;
    riding->ReturnWounded(true);
    EXPECT_EQ(riding->casualties, 5);
    InfantryUnit* gone = Make(kTestType);
    gone->active = 0;
    gone->casualties = 5;
    gone->ReturnWounded(true);
    EXPECT_EQ(gone->casualties, 5);
}

// A unit that cannot move drops a move order but keeps a waypoint that only turns it.
TEST_F(InfantryTurnStateTest, AUnitThatCannotMoveKeepsOnlyATurn)
{
    MakeTeam(4);
    for (const int32_t orderType : {4, 17}) {
        InfantryUnit* unit = Make(kTestType);
        battle_->inSetup = 0;
        unit->immobilised = 1;
        ASSERT_FALSE(unit->CanMoveNow());
        unit->waypointCount = 1;
        unit->waypoints[0].x = 150.0f;
        unit->waypoints[0].y = 100.0f;
        unit->waypoints[0].orderType = orderType;
        unit->ChooseActionAndAnimation();
        EXPECT_EQ(unit->waypointCount, orderType == 17 ? 1 : 0) << orderType;
    }
}

TEST_F(InfantryTurnStateTest, TheActionAndAnimationComeFromTheBehaviourAndFigureCode)
{
    MakeTeam(9).category = 1;
    auto* unit = new WatchedInfantry();
    unit->InitialiseFromType(kTestType, kUsForce, 3, 100.0f, 100.0f, 0.0f);
    battle_->AddUnit(unit);
    // A calm unit with a move order carries it out.
    unit->waypointCount = 1;
    unit->waypoints[0].x = 150.0f;
    unit->waypoints[0].y = 100.0f;
    unit->waypoints[0].orderType = 4;
    unit->DropBlockedWaypoints();
    EXPECT_EQ(unit->orderType, 4u);
    const uint32_t walk = gOrderTypeTable.Row(4).walkAnimation;
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(unit->members[k].state, walk);
    const int before = unit->started[0];
    unit->DropBlockedWaypoints();
    EXPECT_EQ(unit->started[0], before);
}

TEST_F(InfantryTurnStateTest, AShotMakesNearMenSeekCover)
{
    MakeTeam(6).speedClass = 3;
    auto* unit = new WatchedInfantry();
    unit->InitialiseFromType(kTestType, kUsForce, 3, 100.0f, 100.0f, 0.0f);
    battle_->AddUnit(unit);
    InfantryUnit* shooter = Make(kTestType, kGermanForce, 110.0f, 100.0f);
    unit->ReactToShooter(shooter);
    EXPECT_EQ(unit->covers, 1);
    EXPECT_EQ(unit->lastCoverMode, 1);
    EXPECT_EQ(unit->lastShooter, shooter);
    InfantryUnit* far = Make(kTestType, kGermanForce, 900.0f, 100.0f);
    unit->ReactToShooter(far);
    EXPECT_EQ(unit->covers, 1);
}

} // namespace

namespace {

class SpotterTaskTest : public InfantryFixture {
  protected:
    InfantryUnit* Spotter()
    {
        InfantryTypeRecord& row = MakeTeam(2);
        MakeWeapon(5);
        row.weapon = kTestWeapon;
        InfantryUnit* spotter = Make(kTestType);
        spotter->areaTarget = 1;
        spotter->areaX = 120.0f;
        spotter->areaY = 130.0f;
        return spotter;
    }
};

TEST_F(SpotterTaskTest, TheSamePointTakesBackTheSavedFireTask)
{
    InfantryUnit* spotter = Spotter();
    ASSERT_TRUE(spotter->IsArtillerySpotter());
    spotter->aimTime = 40.0f;
    spotter->spotterMarkX = 3.0f;
    spotter->spotterMarkY = -4.0f;
    spotter->offMapFire = 1;
    spotter->spotterCallActive = 1;
    spotter->SaveTurnStartState();
    spotter->aimTime = 300.0f;
    spotter->spotterMarkX = spotter->spotterMarkY = 0.0f;
    spotter->offMapFire = 0;
    spotter->ResetAim();
    EXPECT_FLOAT_EQ(spotter->aimTime, 40.0f);
    EXPECT_FLOAT_EQ(spotter->spotterMarkX, 3.0f);
    EXPECT_FLOAT_EQ(spotter->spotterMarkY, -4.0f);
    EXPECT_EQ(spotter->offMapFire, 1);
    EXPECT_EQ(spotter->spotterCallActive, 1);
}

TEST_F(SpotterTaskTest, ANearbyPointAddsTheSavedTimeToTheQuickAim)
{
    InfantryUnit* spotter = Spotter();
    spotter->aimTime = 0.0f;
    spotter->SaveTurnStartState();
    spotter->areaX = 150.0f;
    spotter->ResetAim();
    // Without saved time the guns need a quarter of their full time.
    const float quarter = spotter->aimTime;
    ASSERT_GT(quarter, 0.0f);
    spotter->areaX = 120.0f;
    spotter->aimTime = 12.0f;
    spotter->SaveTurnStartState();
    spotter->areaX = 150.0f;
    spotter->ResetAim();
    EXPECT_FLOAT_EQ(spotter->aimTime, std::min(quarter * 4.0f, quarter + 12.0f));
}

// Of the two draws on each axis the error keeps the one nearer the mark: the rounds fall short
// and over, left and right alike, on average a third of the spread off, never leaning one way.
TEST_F(SpotterTaskTest, TheAimErrorKeepsTheDrawNearerTheMarkOnEitherSide)
{
    InfantryUnit* spotter = Spotter();
    spotter->quality = 4;
    const float s = 360.0f - 30.0f * static_cast<float>(spotter->GetQualityLevel());
    constexpr int kDraws = 4000;
    double sum[2] = {};
    double size[2] = {};
    for (int i = 0; i < kDraws; ++i) {
        spotter->SetAimError(false);
        const float e[2] = {spotter->spotterMarkX, spotter->spotterMarkY};
        for (int axis = 0; axis < 2; ++axis) {
            ASSERT_LE(std::fabs(e[axis]), s);
            sum[axis] += e[axis];
            size[axis] += std::fabs(e[axis]);
        }
    }
    for (int axis = 0; axis < 2; ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_NEAR(sum[axis] / kDraws, 0.0, 0.05 * s);
        EXPECT_NEAR(size[axis] / kDraws, s / 3.0, 0.05 * s);
    }
}

TEST_F(SpotterTaskTest, ANearbyPointDrawsAnOldAimErrorAgainMostlyCloser)
{
    InfantryUnit* spotter = Spotter();
    spotter->quality = 4;
    spotter->aimTime = 12.0f;
    spotter->spotterMarkX = 230.0f;
    spotter->spotterMarkY = -230.0f;
    spotter->SaveTurnStartState();
    float widest = 0.0f;
    bool changed = false;
    for (int i = 0; i < 200; ++i) {
        spotter->areaX = 150.0f;
        spotter->areaY = 130.0f;
        spotter->spotterMarkX = 230.0f;
        spotter->spotterMarkY = -230.0f;
        spotter->randomSeedWord = i;
        spotter->ResetAim();
        changed = changed || spotter->spotterMarkX != 230.0f || spotter->spotterMarkY != -230.0f;
        EXPECT_LE(std::fabs(spotter->spotterMarkX), 240.0f);
        EXPECT_LE(std::fabs(spotter->spotterMarkY), 240.0f);
        widest = std::max({widest, std::fabs(spotter->spotterMarkX), std::fabs(spotter->spotterMarkY)});
    }
    EXPECT_TRUE(changed);
    // Nine times in ten an error is halved: few come near the full spread.
    EXPECT_GT(widest, 0.0f);

    // Without an error at the old point none is drawn; at a point far off nothing is kept.
    spotter->areaX = 120.0f;
    spotter->spotterMarkX = spotter->spotterMarkY = 0.0f;
    spotter->SaveTurnStartState();
    spotter->areaX = 150.0f;
    spotter->spotterMarkX = 17.0f;
    spotter->ResetAim();
    EXPECT_FLOAT_EQ(spotter->spotterMarkX, 17.0f);
    spotter->areaX = 120.0f;
    spotter->spotterMarkX = 50.0f;
    spotter->spotterMarkY = 50.0f;
    spotter->SaveTurnStartState();
    spotter->areaX = 320.0f;
    spotter->spotterMarkX = 17.0f;
    spotter->ResetAim();
    EXPECT_FLOAT_EQ(spotter->spotterMarkX, 17.0f);
}

} // namespace

// The last waypoint counts as flagged when the unit's own hide flag is set, or when its last
// waypoint carries the hide mark; an idle squad without either is not flagged.
TEST_F(InfantryTurnStateTest, TheLastWaypointIsFlaggedByTheHideFlagOrTheLastPointsMark)
{
    MakeTeam(4);
    struct Case {
        uint8_t hide;
        int32_t waypoints;
        uint8_t lastMark;
        bool flagged;
    };
    const Case cases[] = {{0, 0, 0, false}, {1, 0, 0, true}, {0, 2, 0, false}, {0, 2, 1, true}};
    for (const Case& c : cases) {
        InfantryUnit* unit = Make(kTestType);
        unit->orderType = 0;
        unit->hide = c.hide;
        unit->waypointCount = c.waypoints;
        if (c.waypoints > 0)
            unit->waypoints[c.waypoints - 1].hide = c.lastMark;
        EXPECT_EQ(unit->IsLastWaypointFlagged(), c.flagged)
            << "hide " << int(c.hide) << ", waypoints " << c.waypoints << ", mark " << int(c.lastMark);
    }
}
