/*
 * Checks that a vehicle's state survives being saved to a snapshot record and put back. The usual
 * path is to set fields on a live vehicle, call SaveSnapshot, overwrite those fields, then call
 * RestoreSnapshot with the same record and compare. One test sends the record through a file
 * stream instead and inspects the copy. Another edits the saved record to see when restoring it
 * stops the vehicle's looping sounds. Two tests cover neighbouring per-turn state: the turn-start
 * marker, waypoints and animation phases.
 */
#include "VehicleFixture.h"
#include "battle/BattleEvent.h"
#include "framework/Application.h"
#include "framework/FileStream.h"
#include "map/MapFixture.h"

namespace {

class VehicleSnapshotTest : public VehicleFixture {};

TEST_F(VehicleSnapshotTest, TheDisabledMarkerComesBackWithItsSign)
{
    VehicleUnit* tank = Make(kPanzerIV);
    // The negative value needs its sign kept and 300 needs more than eight bits: cut to a byte, it
    // would come back as 44.
    for (int32_t marker : {-1, 0, 7, 300}) {
        tank->disabledMarker = marker;
        BattleEvent* record = tank->SaveSnapshot();
        ASSERT_NE(record, nullptr);
        // 55 is none of the values tried, so a restore that leaves the marker alone fails.
        tank->disabledMarker = 55;
        tank->RestoreSnapshot(record);
        EXPECT_EQ(tank->disabledMarker, marker);
    }
}

TEST_F(VehicleSnapshotTest, RestoringFromBeforeButtoningUpOpensTheHatches)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->turretAngle = -42.5f;
    tank->turretTurnRate = 0.25f;
    tank->carriedFlag1 = 1;
    tank->mainWeaponOut = 1;
    tank->knockedOut = tank->abandoned = 1;
    tank->gunDestroyed = 1;
    // Only the pair's second value is set here, never floatPairFlag. The check for 1 after the
    // restore therefore expects the flag to follow from a non-zero value in the pair.
    tank->floatPair[1] = 2.0f;
    BattleEvent* before = tank->SaveSnapshot();
    ASSERT_NE(before, nullptr);
    tank->buttonedUp = 1;
    tank->turretAngle = 90.0f;
    tank->carriedFlag1 = tank->mainWeaponOut = 0;
    tank->knockedOut = tank->abandoned = tank->gunDestroyed = 0;
    tank->RestoreSnapshot(before);
    EXPECT_EQ(tank->buttonedUp, 0);
    EXPECT_FLOAT_EQ(tank->turretAngle, -42.5f);
    EXPECT_FLOAT_EQ(tank->turretTurnRate, 0.25f);
    EXPECT_EQ(tank->carriedFlag1, 1);
    EXPECT_EQ(tank->mainWeaponOut, 1);
    EXPECT_EQ(tank->knockedOut, 1);
    EXPECT_EQ(tank->abandoned, 1);
    EXPECT_EQ(tank->gunDestroyed, 1);
    EXPECT_EQ(tank->floatPairFlag, 1);
}

TEST_F(VehicleSnapshotTest, TheTransportPartCarriesTheCommandLinkAndBothPassengers)
{
    VehicleUnit* halftrack = Make(6);
    VehicleUnit* command = Make(kPanzerIV);
    InfantryUnit* first = MakeTeam(4, 2);
    InfantryUnit* second = MakeTeam(2, 2);
    halftrack->headquarters = command;
    halftrack->AddPassenger(first);
    halftrack->AddPassenger(second);
    BattleEvent* record = halftrack->SaveSnapshot();
    ASSERT_NE(record, nullptr);
    // The record refers to other units by pointer: headquarters goes into linkedUnit and the
    // passengers into links in boarding order. Those units must still exist when the record is
    // restored.
    EXPECT_EQ(record->snapshot.linkedUnit, command);
    EXPECT_EQ(record->snapshot.links[0], first);
    EXPECT_EQ(record->snapshot.links[1], second);
    halftrack->headquarters = nullptr;
    halftrack->RemovePassenger(first);
    halftrack->RemovePassenger(second);
    halftrack->RestoreSnapshot(record);
    EXPECT_EQ(halftrack->headquarters, command);
    EXPECT_EQ(halftrack->passengers[0], first);
    EXPECT_EQ(halftrack->passengers[1], second);
}

TEST_F(VehicleSnapshotTest, TheVehiclePartTravelsInTheEventStream)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->disabledMarker = -1;
    tank->turretAngle = 33.0f;
    tank->buttonedUp = 1;
    tank->carriedFlag2 = 1;
    tank->carriedFlag1 = 1;
    // There is no field called smoking in the vehicle part; it is expected back as damageBytes[1].
    tank->smoking = 1;
    BattleEvent* record = tank->SaveSnapshot();
    ASSERT_NE(record, nullptr);
    const std::string path = ::testing::TempDir() + "vehicle-snapshot.bin";
    {
        FileStream out;
        ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
        record->Write(out);
        out.Close();
    }
    FileStream in;
    ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
    BattleEvent copy;
    copy.Read(in);
    EXPECT_FALSE(in.HasError());
    in.Close();
    const VehicleSnapshotPart& part = copy.snapshot.vehicle;
    EXPECT_EQ(part.disabledMarker, -1);
    // The streamed angle may be off by up to 0.02, so about 32.98 to 33.02 passes, while the
    // marker and flags must match exactly.
    EXPECT_NEAR(part.turretAngle, 33.0f, 0.02f);
    EXPECT_EQ(part.buttonedUp, 1);
    EXPECT_EQ(part.carriedFlag2, 1);
    EXPECT_EQ(part.carriedFlag1, 1);
    // These two were left unset, so zeros here show that the neighbouring flags did not spill into
    // them.
    EXPECT_EQ(part.mainWeaponOut, 0);
    EXPECT_EQ(part.floatPairSet, 0);
    EXPECT_EQ(part.damageBytes[1], 1);
}

TEST_F(VehicleSnapshotTest, TurnStartAndBlockedWaypoints)
{
    VehicleUnit* tank = Make(kPanzerIV);
    tank->turnStartMarker = 12;
    tank->SaveTurnStartState();
    EXPECT_EQ(tank->turnStartMarker, -1);
    // The count alone is set, since only the count is checked: a mobile vehicle keeps both
    // waypoints, an immobilised one loses them.
    tank->waypointCount = 2;
    tank->DropBlockedWaypoints();
    EXPECT_EQ(tank->waypointCount, 2);
    tank->immobilised = 1;
    tank->DropBlockedWaypoints();
    EXPECT_EQ(tank->waypointCount, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_GE(tank->animationPhases[i], 0);
        EXPECT_LT(tank->animationPhases[i], 10000);
    }
}

TEST_F(VehicleSnapshotTest, RestoringARecordOfLeavingHidingOrDroppingOutOfSightSilencesTheVehicle)
{
    // release() gives up the pointer's ownership, leaving the map to the battle, which is then
    // asked for it.
    battle_->SetBattlefield(BuildMap(20, 20, CellSource()).release());
    Battlefield& map = *battle_->GetBattlefield();
    // The viewing side is side 0, whose units carry side byte 1.
    struct Case {
        const char* what;
        uint8_t sideByte;
        uint32_t presence;
        int32_t recordStatus;
        bool hiddenFlag;
        bool areaFlag;
        uint8_t emplaced;
        // The live spotted level just before the restore. Set against recordStatus it makes the
        // change: 1 now and 0 in the record is a drop from sight, 2 now and 3 in the record is
        // not.
        int32_t statusNow;
        bool silenced;
    };
    const Case cases[] = {
        {"leaves the battle", 1, 2, 5, false, false, 0, 5, true},
        {"hides", 1, 1, 5, true, false, 0, 5, true},
        {"hides in its emplacement", 1, 1, 5, true, false, 1, 5, false},
        {"an enemy drops from sight", 0, 1, 0, false, false, 0, 1, true},
        {"an own vehicle drops from sight", 1, 1, 0, false, false, 0, 1, false},
        {"an enemy, unseen, fires at an area", 0, 1, 2, false, true, 0, 0, true},
        {"an enemy, unseen, without an area target", 0, 1, 2, false, false, 0, 0, false},
        {"an enemy still in sight", 0, 1, 3, false, false, 0, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* tank = Make(kPanzerIV);
        tank->side = SideByte(c.sideByte);
        BattleEvent loop;
        loop.kind = BattleEvent::EventSound;
        loop.soundNumber = 133;
        loop.soundCode = 3;
        loop.playAlways = 1;
        loop.sourceUnit = tank;
        map.PlayBattleSound(loop);
        // Exactly one loop must be running before the restore; this also fails if an earlier case
        // left one behind.
        ASSERT_EQ(map.PersistentSounds()->Count(), 1);
        // A loop still waiting in the replay's queue for the vehicle.
        BattleEvent* queued = battle_->AddEvent(0);
        queued->kind = BattleEvent::EventSound;
        queued->playAlways = 1;
        queued->heard[kAxisSide] = queued->heard[kAlliedSide] = 1;
        queued->sourceUnit = tank;
        battle_->QueueEventSound(queued);

        BattleEvent* record = tank->SaveSnapshot();
        ASSERT_NE(record, nullptr);
        UnitSnapshotData& s = record->snapshot;
        s.presence = c.presence;
        // The three status bits are cleared before the new value goes in. With OR alone, a saved 2
        // and a wanted 5 would merge into 7.
        s.packed = (s.packed & ~(7u << UnitSnapshotData::kStatusShift)) |
                   (static_cast<uint32_t>(c.recordStatus) << UnitSnapshotData::kStatusShift);
        const int hidden = UnitSnapshotData::kFlagShift + UnitSnapshotData::kHiddenFlag;
        const int area = UnitSnapshotData::kFlagShift + UnitSnapshotData::kAreaTargetFlag;
        // Both flags are cleared and then set from the case, so whatever the save stored in them
        // has no effect.
        s.packed = (s.packed & ~((1u << hidden) | (1u << area))) | (c.hiddenFlag ? 1u << hidden : 0u) |
                   (c.areaFlag ? 1u << area : 0u);
        // Set after the save, so the record does not pick these up and the restore meets them as
        // the vehicle's live state.
        tank->emplaced = c.emplaced;
        tank->spottedLevel = c.statusNow;
        tank->RestoreSnapshot(record);
        EXPECT_EQ(map.PersistentSounds()->Count(), c.silenced ? 0 : 1);
        EXPECT_EQ(battle_->SoundQueue().Count(), c.presence == 2 ? 0 : 1)
            << "queued loops go only when it leaves";
        // A kept loop would otherwise carry over: after the emplacement case, the next one would
        // count two and stop at its assertion.
        map.PersistentSounds()->RemoveAll(true);
        battle_->SoundQueue().RemoveAll(false);
    }
}

TEST_F(VehicleSnapshotTest, TheAnimationPhasesAdvanceByTheFrameTimeAndWrapAtTenThousand)
{
    // Each phase moves on by the last frame's milliseconds times its rate, cut to a whole number,
    // and starts again from the remainder once it reaches 10,000.
    VehicleUnit* tank = Make(kPanzerIV);
    Application* application = new Application;
    gApplication = application;
    application->SetFrameDelta(20);
    struct Case {
        int32_t phase;
        float rate;
        int32_t after;
    };
    // With a 20 ms frame, 9990 + 20 = 10010 wraps to 10, 100 + 10 = 110 stays, and 9980 + 20 lands
    // exactly on 10,000 and becomes 0.
    const Case cases[3] = {{9990, 1.0f, 10}, {100, 0.5f, 110}, {9980, 1.0f, 0}};
    for (int i = 0; i < 3; ++i) {
        tank->animationPhases[i] = cases[i].phase;
        tank->phaseRates[i] = cases[i].rate;
    }
    // PrepareTurn is expected to advance the phases exactly once; a second step would give 30
    // instead of 10 for the first.
    tank->PrepareTurn();
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(tank->animationPhases[i], cases[i].after) << i;
    tank->phaseRates[0] = 1.75f;
    application->SetFrameDelta(7);
    tank->AdvancePhases();
    EXPECT_EQ(tank->animationPhases[0], 22); // 10 + 12.25, cut
    // The global is cleared before the object is deleted, so it never points at a destroyed
    // application.
    gApplication = nullptr;
    DeleteAndNull(application);
}

} // namespace
