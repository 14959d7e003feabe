#include <cmath>
#include <string>

#include "framework/PString.h"
#include "render/BoundingBox.h"
#include "unitkinds/FortificationUnit.h"
#include "unitkinds/KindsFixture.h"

namespace {

class FortificationUnitTest : public KindsFixture {
  protected:
    std::unique_ptr<FortificationUnit> Make(int subtype, float px = 200.0f, float py = 200.0f,
                                            float heading = 0.0f)
    {
        auto unit = std::make_unique<FortificationUnit>();
        unit->InitialiseFromType(subtype, kAxisForce, px, py, heading);
        return unit;
    }
    // The box that BoundingBox::Set makes of the sizes.
    static BoundingBox BoxOf(float sx, float sy, float height)
    {
        BoundingBox box;
        box.Set(0.0f, 0.0f, 0.0f, sx, sy, height);
        return box;
    }
    static void ExpectBox(const BoundingBox& actual, const BoundingBox& wanted)
    {
        EXPECT_FLOAT_EQ(actual.halfX, wanted.halfX);
        EXPECT_FLOAT_EQ(actual.halfY, wanted.halfY);
        EXPECT_FLOAT_EQ(actual.halfZ, wanted.halfZ);
        EXPECT_FLOAT_EQ(actual.centreZ, wanted.centreZ);
    }
    std::string Name(FortificationUnit& unit, bool longForm)
    {
        PString63 text;
        unit.AppendDisplayName(text, longForm);
        return text.CString();
    }
};

TEST_F(FortificationUnitTest, SubtypesAtCreation)
{
    struct Row {
        int subtype;
        float length, width, height, value;
        int status;
        const char* longName;
        const char* shortName;
    };
    const Row rows[] = {
        {0, 25.0f, 8.5f, 2.8f, 15.0f, 0, "Roadblock", "Roadblock"},
        {1, 25.0f, 5.0505051f, 2.8f, 10.0f, 0, "Trench", "Trench"},
        {2, 20.0f, 6.0f, 2.8f, 5.0f, 0, "Barbed Wire", "Wire"},
        {3, 15.0f, 15.0f, 2.8f, 10.0f, 0, "Target Reference Point", "Target Ref Pt"},
        {4, 20.0f, 20.0f, 2.8f, 7.0f, 0, "Antipersonnel Mines", "APRSN Mines"},
        {5, 20.0f, 20.0f, 2.8f, 12.0f, 0, "Antitank Mines", "AT Mines"},
        {6, 12.0f, 12.0f, 2.8f, 4.0f, 0, "Daisy-Chain Antitank Mines", "AT Mine Chain"},
        {7, 20.0f, 20.0f, 2.8f, 0.0f, 0, "", ""},
        {8, 20.0f, 20.0f, 25.0f, 0.0f, 5, "Large Victory Flag Marker", "Large Flag"},
        {9, 20.0f, 20.0f, 25.0f, 0.0f, 5, "Small Victory Flag Marker", "Small Flag"},
        {10, 20.0f, 20.0f, 25.0f, 0.0f, 5, "Reinforcement Marker", "Reinf. Marker"},
        // Outside 0..10: as 7.
        {11, 20.0f, 20.0f, 2.8f, 0.0f, 0, "", ""},
        {-3, 20.0f, 20.0f, 2.8f, 0.0f, 0, "", ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.subtype);
        auto unit = Make(r.subtype);
        EXPECT_EQ(unit->kind, Unit::kFortification);
        EXPECT_EQ(unit->typeIndex, r.subtype);
        EXPECT_EQ(unit->side.Raw(), 1);
        EXPECT_EQ(unit->GetQualityLevel() >= 0, true);
        EXPECT_EQ(unit->quality, 2);
        EXPECT_FLOAT_EQ(unit->halfLength, r.length * 0.5f);
        EXPECT_FLOAT_EQ(unit->halfWidth, r.width * 0.5f);
        const float s = std::max(r.length, r.width) * 1.8f;
        ExpectBox(*unit, BoxOf(s, s, r.height));
        EXPECT_EQ(unit->spottedLevel, r.status);
        EXPECT_FLOAT_EQ(unit->GetValue(1, 0), r.value);
        EXPECT_EQ(Name(*unit, true), r.longName);
        EXPECT_EQ(Name(*unit, false), r.shortName);
        EXPECT_FLOAT_EQ(unit->RollValueAtPosition(19), -1.0f);
        EXPECT_FALSE(unit->CanMoveNow());
        EXPECT_FALSE(unit->IsMobile());
        EXPECT_FALSE(unit->MayHide());
        EXPECT_EQ(unit->IsVehicleOrMobile(), r.subtype >= 0 && r.subtype <= 2);
    }
}

TEST_F(FortificationUnitTest, FootprintTurnsWithTheHeading)
{
    auto block = Make(FortificationUnit::kRoadblock, 100.0f, 100.0f, 0.0f);
    float xs[8], ys[8];
    block->ComputeFootprint(xs, ys, false);
    EXPECT_NEAR(xs[0], -4.25f, 1e-4f);
    EXPECT_NEAR(ys[0], -12.5f, 1e-4f);
    EXPECT_NEAR(xs[4], 0.0f, 1e-4f);
    EXPECT_NEAR(ys[4], -10.0f, 1e-4f);
    EXPECT_NEAR(xs[7], 4.25f, 1e-4f);
    block->facing = 90.0f;
    block->ComputeFootprint(xs, ys, true);
    EXPECT_NEAR(xs[0], 112.5f, 1e-3f);
    EXPECT_NEAR(ys[0], 95.75f, 1e-3f);
    EXPECT_NEAR(xs[2], 100.0f - 12.5f, 1e-3f);
    EXPECT_NEAR(ys[2], 104.25f, 1e-3f);
}

TEST_F(FortificationUnitTest, MarkersAreAcceptedAnywhere)
{
    // Water all round the point.
    for (float dx = -20.0f; dx <= 20.0f; dx += 2.0f)
        for (float dy = -20.0f; dy <= 20.0f; dy += 2.0f)
            SetType(100.0f + dx, 100.0f + dy, 37);
    for (int subtype : {3, 8, 9, 10}) {
        auto marker = Make(subtype);
        EXPECT_TRUE(marker->CanEnter(100.0f, 100.0f, 0)) << subtype;
        EXPECT_TRUE(marker->CanBePlacedAt(100.0f, 100.0f)) << subtype;
    }
    for (int subtype : {0, 1, 2, 4, 5, 6}) {
        auto obstacle = Make(subtype);
        EXPECT_FALSE(obstacle->CanEnter(100.0f, 100.0f, 0)) << subtype;
    }
}

TEST_F(FortificationUnitTest, TrenchCentreDecidesFirst)
{
    auto trench = Make(FortificationUnit::kTrench);
    float xs[8], ys[8];
    trench->ComputeFootprint(xs, ys, false);
    EXPECT_TRUE(trench->CanEnter(100.0f, 100.0f, 0));
    SetType(100.0f + xs[0], 100.0f + ys[0], 37);
    EXPECT_FALSE(trench->CanEnter(100.0f, 100.0f, 0));
    // A road under the centre accepts the trench at once.
    SetType(100.0f, 100.0f, 14);
    EXPECT_TRUE(trench->CanEnter(100.0f, 100.0f, 0));
    // Other ground a trench may not be dug in.
    SetType(100.0f, 100.0f, 26);
    EXPECT_FALSE(trench->CanEnter(100.0f, 100.0f, 0));
}

TEST_F(FortificationUnitTest, MinesRefuseRoadsAndTakeFences)
{
    for (int subtype : {FortificationUnit::kPersonnelMines, FortificationUnit::kTankMines}) {
        auto mines = Make(subtype);
        float xs[8], ys[8];
        mines->ComputeFootprint(xs, ys, false);
        for (int type : {14, 15, 17, 26}) {
            SCOPED_TRACE(std::to_string(subtype) + " on " + std::to_string(type));
            EXPECT_TRUE(mines->CanEnter(300.0f, 300.0f, 0));
            SetType(300.0f + xs[5], 300.0f + ys[5], type);
            EXPECT_FALSE(mines->CanEnter(300.0f, 300.0f, 0));
            SetType(300.0f + xs[5], 300.0f + ys[5], 0);
        }
        // A fence under the centre accepts them at once, whatever the corners lie on.
        SetType(300.0f + xs[0], 300.0f + ys[0], 37);
        EXPECT_FALSE(mines->CanEnter(300.0f, 300.0f, 0));
        SetType(300.0f, 300.0f, 43);
        EXPECT_TRUE(mines->CanEnter(300.0f, 300.0f, 0));
        SetType(300.0f, 300.0f, 0);
        SetType(300.0f + xs[0], 300.0f + ys[0], 0);
    }
    // A daisy chain is not refused by a road.
    auto chain = Make(FortificationUnit::kMineChain);
    SetType(300.0f, 300.0f, 14);
    EXPECT_TRUE(chain->CanEnter(300.0f, 300.0f, 0));
}

TEST_F(FortificationUnitTest, StreamWritesReadsAndWritesTheSameBytes)
{
    for (int subtype : {0, 1, 5, 8, 10, 12}) {
        SCOPED_TRACE(subtype);
        auto unit = Make(subtype, 150.0f, 250.0f, 45.0f);
        unit->detonations = 7;
        const auto first = Written(*unit);
        FortificationUnit copy;
        ASSERT_TRUE(ReadInto(copy, first));
        EXPECT_EQ(copy.typeIndex, subtype);
        EXPECT_EQ(copy.detonations, 7);
        EXPECT_FLOAT_EQ(copy.halfWidth, std::round(unit->halfWidth * 100.0f) / 100.0f);
        EXPECT_FLOAT_EQ(copy.halfLength, std::round(unit->halfLength * 100.0f) / 100.0f);
        EXPECT_EQ(Written(copy), first);
        // The box follows the two sides with height 2.8, even for a 25-m marker.
        ExpectBox(copy, BoxOf(copy.halfWidth * 3.6f, copy.halfLength * 3.6f, 2.8f));
    }
}

TEST_F(FortificationUnitTest, StreamLayoutAfterTheBase)
{
    auto unit = Make(FortificationUnit::kTankMines);
    unit->detonations = 20;
    unit->halfWidth = 3.25f;
    unit->halfLength = 11.5f;
    const auto bytes = Written(*unit);
    ASSERT_GE(bytes.size(), 12u);
    const size_t baseSize = bytes.size() - 12;
    for (size_t i = baseSize; i < baseSize + 7; ++i)
        EXPECT_EQ(bytes[i], 0) << i;
    EXPECT_EQ(bytes[baseSize + 7], 20);
    EXPECT_EQ((bytes[baseSize + 8] << 8) | bytes[baseSize + 9], 325);
    EXPECT_EQ((bytes[baseSize + 10] << 8) | bytes[baseSize + 11], 1150);

    // Count 20 stays exhausted; a count outside 0..20 is brought inside.
    FortificationUnit copy;
    ASSERT_TRUE(ReadInto(copy, bytes));
    EXPECT_EQ(copy.detonations, 20);
    auto changed = bytes;
    changed[baseSize + 7] = 57;
    ASSERT_TRUE(ReadInto(copy, changed));
    EXPECT_EQ(copy.detonations, 20);
    changed[baseSize + 7] = 0xF0;
    ASSERT_TRUE(ReadInto(copy, changed));
    EXPECT_EQ(copy.detonations, 0);
}

TEST_F(FortificationUnitTest, TruncatedRecordsFail)
{
    auto unit = Make(FortificationUnit::kWire);
    const auto bytes = Written(*unit);
    for (size_t cut : {bytes.size() - 1, bytes.size() - 4, bytes.size() - 12, bytes.size() / 2, size_t{3}}) {
        FortificationUnit copy;
        EXPECT_FALSE(ReadInto(copy, std::vector<unsigned char>(bytes.begin(), bytes.begin() + cut))) << cut;
    }
}

TEST_F(FortificationUnitTest, SmallSlotAnswers)
{
    auto point = Make(FortificationUnit::kTargetPoint);
    EXPECT_TRUE(point->ClearTargets());
    auto mines = Make(FortificationUnit::kPersonnelMines);
    mines->revealedThisPhase = 1;
    mines->BeginActionPhase();
    EXPECT_EQ(mines->revealedThisPhase, 0);
    // Availability: 0.9 for trench and wire of nation 5 and a target point of nation 0.
    EXPECT_FLOAT_EQ(point->GetAvailabilityFactor(), 0.9f);
    auto wire = std::make_unique<FortificationUnit>();
    wire->InitialiseFromType(FortificationUnit::kWire, kAlliedForce, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(wire->side.Raw(), 0);
    EXPECT_FLOAT_EQ(wire->GetAvailabilityFactor(), 0.9f);
    EXPECT_FLOAT_EQ(mines->GetAvailabilityFactor(), 1.0f);
    // Only in set-up does the base sight test answer; a hidden fortification is never seen after.
    battle_->inSetup = 0;
    EXPECT_FALSE(point->IsSeenByViewer());
}

TEST_F(FortificationUnitTest, TheFactoryMakesFortifications)
{
    Unit* made =
        CreateAndInitialiseUnit(Unit::kFortification, FortificationUnit::kRoadblock, kAxisForce, 4, 0, 100);
    ASSERT_NE(made, nullptr);
    auto* fortification = dynamic_cast<FortificationUnit*>(made);
    ASSERT_NE(fortification, nullptr);
    EXPECT_FLOAT_EQ(fortification->halfWidth, 4.25f);
    EXPECT_EQ(fortification->quality, 2);
    delete made;
}

} // namespace
