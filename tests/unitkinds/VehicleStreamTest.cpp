#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "support/TempDir.h"
#include "tests/unitkinds/VehicleFixture.h"
#include "units/StreamFormat.h"
#include "units/TestUnit.h"

namespace {
using Bytes = std::vector<unsigned char>;

// Where the vehicle's own items start after the base record: the plate factor, reserved bytes, then
// the fields.
constexpr size_t kPlateAt = 0;
constexpr size_t kIdentityAt = 36;
constexpr size_t kBelievedAt = 37;
constexpr size_t kTurretAngleAt = 51;
} // namespace

class VehicleStreamTest : public VehicleFixture {
  protected:
    void TearDown() override
    {
        gScenarioEditorActive = false;
        VehicleFixture::TearDown();
    }

    Bytes Written(Unit& unit, bool baseOnly = false)
    {
        return WrittenUnitRecord(dir_.File("vehicle.bin"), unit, baseOnly);
    }
    bool ReadInto(Unit& unit, const Bytes& bytes)
    {
        return ReadUnitRecord(dir_.File("read.bin"), unit, bytes);
    }
    size_t BaseSize(Unit& unit) { return Written(unit, true).size(); }
    // The four stored bytes of the plate factor, most significant first.
    static uint32_t PlateBits(const Bytes& bytes, size_t base)
    {
        uint32_t bits = 0;
        for (size_t i = 0; i < 4; ++i)
            bits = (bits << 8) | bytes[base + kPlateAt + i];
        return bits;
    }
    static void SetPlateBits(Bytes& bytes, size_t base, uint32_t bits)
    {
        for (size_t i = 0; i < 4; ++i)
            bytes[base + kPlateAt + i] = static_cast<unsigned char>(bits >> (24 - 8 * i));
    }
    // The stored identification bytes of the record with the identity code and believed types.
    static void SetIdentity(Bytes& bytes, size_t base, int8_t code, int16_t believed0)
    {
        bytes[base + kIdentityAt] = static_cast<unsigned char>(code);
        bytes[base + kBelievedAt] = static_cast<unsigned char>(static_cast<uint16_t>(believed0) >> 8);
        bytes[base + kBelievedAt + 1] = static_cast<unsigned char>(believed0 & 0xFF);
    }
    // Gives every stored field of the vehicle a value that the stream carries exactly.
    static void FillFields(VehicleUnit& v)
    {
        v.faceCooldown = 17;
        v.waitSteps = 3;
        v.cannotCommand = v.alerted = v.inactiveMark = 1;
        v.bailOutDelay = 120;
        v.rangeQuietTimer = 6800;
        v.gunDestroyed = v.bogged = v.buttonedUp = v.weaponsReady = 1;
        v.fireBlockTime = 30.0f;
        v.moveBlockTime = 12.5f;
        v.smokeHeight = 4.25f;
        v.fireRate = 7.5f;
        v.turretAngle = 45.0f;
        v.turretTurnRate = 0.25f;
        v.dutyTimers[0] = 0.5f;
        v.dutyTimers[1] = 0.25f;
        v.dutyTimers[2] = 0.0f;
        v.specialRounds[0] = 11;
        v.specialRounds[1] = 22;
        v.specialRounds[2] = 33;
        v.extraFloat = 2.75f;
    }

    TempDir dir_;
};

TEST_F(VehicleStreamTest, InactiveVehiclesWriteReadAndWriteTheSameBytes)
{
    struct Case {
        const char* what;
        int type;
        uint32_t subClass;
        bool links;
        size_t vehiclePart;
    };
    const Case cases[] = {
        {"tank", kPanzerIV, 0, false, 70},       {"truck with riders", kOpelBlitz, 0, true, 70},
        {"sub-class 4", kTestType, 4, true, 74}, {"sub-class 5", kTestType, 5, false, 74},
        {"pillbox", kPillbox, 0, false, 70},
    };
    InfantryUnit* rider1 = MakeTeam(3, 1, 400.0f, 400.0f);
    InfantryUnit* rider2 = MakeTeam(4, 1, 420.0f, 400.0f);
    InfantryUnit* crew = MakeTeam(2, 1, 440.0f, 400.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.type == kTestType)
            TestType(kSherman).subClass = c.subClass;
        VehicleUnit* vehicle = Make(c.type);
        FillFields(*vehicle);
        vehicle->active = 0; // out of the battle
        if (c.links) {
            vehicle->passengers[0] = rider1;
            vehicle->passengers[1] = rider2;
            vehicle->crewUnit = crew;
        }
        const Bytes first = Written(*vehicle);
        EXPECT_EQ(first.size() - BaseSize(*vehicle), c.vehiclePart);
        EXPECT_EQ(Written(*vehicle), first) << "a second write changes nothing";

        VehicleUnit copy;
        ASSERT_TRUE(ReadInto(copy, first));
        copy.ResolveReferences(nullptr);
        EXPECT_EQ(copy.passengers[0], vehicle->passengers[0]);
        EXPECT_EQ(copy.passengers[1], vehicle->passengers[1]);
        EXPECT_EQ(copy.crewUnit, vehicle->crewUnit);
        EXPECT_EQ(copy.faceCooldown, 17);
        EXPECT_EQ(copy.bailOutDelay, 120);
        EXPECT_EQ(copy.rangeQuietTimer, 6800);
        EXPECT_TRUE(copy.gunDestroyed && copy.bogged && copy.buttonedUp && copy.inactiveMark);
        EXPECT_FALSE(copy.smoking || copy.haltToggle || copy.mayReposition);
        EXPECT_FLOAT_EQ(copy.fireBlockTime, 30.0f);
        EXPECT_FLOAT_EQ(copy.smokeHeight, 4.25f) << "an inactive vehicle keeps its smoke height";
        EXPECT_FLOAT_EQ(copy.turretAngle, 45.0f);
        EXPECT_EQ(copy.specialRounds[2], 33);
        EXPECT_FLOAT_EQ(copy.extraFloat, c.vehiclePart == 74 ? 2.75f : 0.0f);
        EXPECT_EQ(Written(copy), first);
    }

    // The readers' seeds: a maintainer regenerates them by naming a folder.
    if (const char* folder = std::getenv("KESTRIN_VEHICLE_SEEDS")) {
        VehicleUnit* tank = Make(kPanzerIV);
        FillFields(*tank);
        const Bytes bytes = Written(*tank);
        if (FILE* file = std::fopen((std::string(folder) + "/tank.bin").c_str(), "wb")) {
            std::fputc(0, file);
            std::fwrite(bytes.data(), 1, bytes.size(), file);
            std::fclose(file);
        }
    }
}

TEST_F(VehicleStreamTest, TurretAngleIsWrittenInHalfTurns)
{
    VehicleUnit* vehicle = Make(kPanzerIV);
    vehicle->turretAngle = 270.0f;
    const size_t base = BaseSize(*vehicle);
    const Bytes bytes = Written(*vehicle);
    EXPECT_FLOAT_EQ(vehicle->turretAngle, -90.0f);
    // Rounded to the nearest, so that a turret kept at -90 degrees stays there save after save.
    const auto stored =
        static_cast<int16_t>((bytes[base + kTurretAngleAt] << 8) | bytes[base + kTurretAngleAt + 1]);
    EXPECT_EQ(stored, -8100);
    VehicleUnit copy;
    ASSERT_TRUE(ReadInto(copy, bytes));
    EXPECT_FLOAT_EQ(copy.turretAngle, -90.0f);
    EXPECT_EQ(Written(*vehicle), bytes);
}

// The identification code comes from the type whatever byte was stored; the believed types stay as
// stored unless the editor's -1 asks for them afresh, and only one that names no row is worked out.
TEST_F(VehicleStreamTest, IdentityComesFromTheTypeAndStoredBelievedTypesStay)
{
    VehicleUnit* vehicle = Make(kPanzerIV);
    vehicle->spottedLevel = 1;
    VehicleUnit reference;
    reference.InitialiseFromType(kPanzerIV, kGermanForce, 3, 0.0f, 0.0f, 0.0f);
    // A believed type that the identification would never give, so that keeping it shows.
    vehicle->believedType[0] = vehicle->believedType[1] = static_cast<uint32_t>(kSherman);
    ASSERT_NE(reference.believedType[0], static_cast<uint32_t>(kSherman));
    ASSERT_NE(reference.believedType[1], static_cast<uint32_t>(kSherman));
    const size_t base = BaseSize(*vehicle);
    const Bytes bytes = Written(*vehicle);
    const auto family = static_cast<int8_t>(Row(kPanzerIV).family);

    struct Case {
        const char* what;
        int8_t code;
        int16_t believed0;
        bool kept0;
        bool kept1;
    };
    const Case cases[] = {
        {"stored code fits", family, kSherman, true, true},
        {"code -1", -1, kSherman, false, false},
        {"code of another family", static_cast<int8_t>(family + 1), kSherman, true, true},
        {"believed type past the table", family, static_cast<int16_t>(gVehicleTypeTable.Count()), false,
         true},
        {"negative believed type", family, -5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes changed = bytes;
        SetIdentity(changed, base, c.code, c.believed0);
        VehicleUnit copy;
        ASSERT_TRUE(ReadInto(copy, changed));
        EXPECT_EQ(copy.identityCode, Row(kPanzerIV).family);
        EXPECT_EQ(copy.believedType[0],
                  c.kept0 ? static_cast<uint32_t>(kSherman) : reference.believedType[0]);
        EXPECT_EQ(copy.believedType[1],
                  c.kept1 ? static_cast<uint32_t>(kSherman) : reference.believedType[1]);
        EXPECT_EQ(copy.believedType[2], reference.believedType[2]);
    }

    // The editor leaves the identification out; the reader works it out.
    gScenarioEditorActive = true;
    const Bytes edited = Written(*vehicle);
    gScenarioEditorActive = false;
    EXPECT_EQ(edited[base + kIdentityAt], 0xFF);
    VehicleUnit copy;
    ASSERT_TRUE(ReadInto(copy, edited));
    EXPECT_EQ(copy.believedType[0], reference.believedType[0]);
}

TEST_F(VehicleStreamTest, FamilyAboveOneTwentySevenReadsBackWhole)
{
    VehicleTypeRecord& row = TestType(kSherman);
    row.family = 300;
    VehicleUnit* vehicle = Make(kTestType);
    vehicle->active = 0; // out of the battle: no new smoke height on reading
    vehicle->identityCode = 300;
    vehicle->believedType[0] = vehicle->believedType[1] = static_cast<uint32_t>(kPanzerIV);
    vehicle->believedType[2] = static_cast<uint32_t>(kGenericTruck);
    const Bytes bytes = Written(*vehicle);
    VehicleUnit copy;
    ASSERT_TRUE(ReadInto(copy, bytes));
    EXPECT_EQ(copy.identityCode, 300u);
    EXPECT_EQ(copy.believedType[0], static_cast<uint32_t>(kPanzerIV));
    EXPECT_EQ(copy.believedType[2], static_cast<uint32_t>(kGenericTruck));
    EXPECT_EQ(Written(copy), bytes);
}

TEST_F(VehicleStreamTest, ActiveVehicleRollsANewSmokeHeight)
{
    VehicleUnit* vehicle = Make(kPanzerIV);
    vehicle->smokeHeight = 99.0f;
    VehicleUnit copy;
    ASSERT_TRUE(ReadInto(copy, Written(*vehicle)));
    const float size = Row(kPanzerIV).size + 0.8f;
    EXPECT_NE(copy.smokeHeight, 99.0f);
    EXPECT_GE(copy.smokeHeight, 2.0f * 0.75f * size);
    EXPECT_LE(copy.smokeHeight, 3.0f * 0.75f * size);
}

TEST_F(VehicleStreamTest, UnknownTypeAndCutStreamFail)
{
    VehicleUnit* vehicle = Make(kPanzerIV);
    vehicle->spottedLevel = 1;
    const Bytes bytes = Written(*vehicle);
    const size_t base = BaseSize(*vehicle);
    for (size_t cut : {base - 1, base + 1, base + 40, bytes.size() - 1}) {
        SCOPED_TRACE(cut);
        VehicleUnit copy;
        EXPECT_FALSE(ReadInto(copy, Bytes(bytes.begin(), bytes.begin() + static_cast<long>(cut))));
    }
    vehicle->typeIndex = gVehicleTypeTable.Count() + 3;
    VehicleUnit copy;
    EXPECT_FALSE(ReadInto(copy, Written(*vehicle)));
}

// A vehicle that drew flawed plate at set-up goes on with it in the game read back: the record
// keeps the factor, and whole plate is written as it always was, as four zero bytes. A factor no
// draw gives (weaker than three quarters, stronger than nine tenths yet not whole, or no number)
// comes from a damaged file and the record is refused.
TEST_F(VehicleStreamTest, AFlawedPlateIsKeptByTheSavedGame)
{
    constexpr int kPanther = 2;
    // The battle is fought in 1944: some Panthers meet it with flawed plate.
    VehicleUnit* flawed = nullptr;
    VehicleUnit* whole = nullptr;
    for (int i = 0; i < 60 && !(flawed && whole); ++i) {
        VehicleUnit* vehicle = Make(kPanther);
        VehicleUnit*& kept = vehicle->conditionFactors[0] < 1.0f ? flawed : whole;
        if (!kept)
            kept = vehicle;
    }
    ASSERT_NE(flawed, nullptr) << "no Panther of sixty drew flawed plate";
    ASSERT_NE(whole, nullptr);

    const size_t base = BaseSize(*whole);
    const Bytes wholeBytes = Written(*whole);
    EXPECT_EQ(PlateBits(wholeBytes, base), 0u);
    VehicleUnit wholeCopy;
    ASSERT_TRUE(ReadInto(wholeCopy, wholeBytes));
    EXPECT_EQ(wholeCopy.conditionFactors[0], 1.0f);
    EXPECT_EQ(PlateBits(Written(wholeCopy), base), 0u);

    const float factor = flawed->conditionFactors[0];
    const Bytes flawedBytes = Written(*flawed);
    EXPECT_EQ(PlateBits(flawedBytes, base), std::bit_cast<uint32_t>(factor));
    VehicleUnit flawedCopy;
    ASSERT_TRUE(ReadInto(flawedCopy, flawedBytes));
    EXPECT_EQ(flawedCopy.conditionFactors[0], factor);
    EXPECT_EQ(PlateBits(Written(flawedCopy), base), PlateBits(flawedBytes, base)) << "saved again";

    struct Case {
        const char* what;
        uint32_t bits;
        bool read;
    };
    const Case cases[] = {
        {"the weakest plate a draw gives", std::bit_cast<uint32_t>(0.75f), true},
        {"the strongest flawed plate", std::bit_cast<uint32_t>(0.9f), true},
        {"weaker than any draw", std::bit_cast<uint32_t>(0.7499f), false},
        {"half the plate", std::bit_cast<uint32_t>(0.5f), false},
        {"stronger than any flaw", std::bit_cast<uint32_t>(0.95f), false},
        {"whole plate written as a factor", std::bit_cast<uint32_t>(1.0f), false},
        {"plate above whole", std::bit_cast<uint32_t>(4.0f), false},
        {"negative zero", 0x80000000u, false},
        {"no number", std::bit_cast<uint32_t>(std::numeric_limits<float>::quiet_NaN()), false},
        {"infinite", std::bit_cast<uint32_t>(std::numeric_limits<float>::infinity()), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes changed = flawedBytes;
        SetPlateBits(changed, base, c.bits);
        VehicleUnit copy;
        EXPECT_EQ(ReadInto(copy, changed), c.read);
        if (c.read) {
            EXPECT_EQ(std::bit_cast<uint32_t>(copy.conditionFactors[0]), c.bits);
            EXPECT_EQ(PlateBits(Written(copy), base), c.bits);
        }
    }
}

// The damage the hits leave on a vehicle reads back with what follows from it: the wrecked gun puts
// the main weapon out of action (the turret stands still), the knock-out takes the vehicle out of
// the fight, and the crew's leaving takes the wreck off the field. The crew's leaving is kept in the
// fifth of the once-reserved bytes, which an older file holds as zero: it reads as before.
TEST_F(VehicleStreamTest, DamageReadsBackWithWhatFollowsFromIt)
{
    constexpr size_t kAbandonedAt = 4;
    struct Case {
        const char* what;
        void (*hit)(VehicleUnit&);
        uint8_t abandonedByte;
    };
    const Case cases[] = {
        {"a wrecked gun", [](VehicleUnit& v) { v.DamageSubsystem(6); }, 0},
        {"knocked out with the crew aboard",
         [](VehicleUnit& v) { v.ApplyDamage(true, false, false, 0.0f, false, false, 0.0f, 0.0f, false); }, 0},
        {"abandoned by its crew", [](VehicleUnit& v) { v.CrewLeaves(); }, 1},
    };
    const auto state = [](VehicleUnit& v) {
        return std::vector<float>{static_cast<float>(v.gunDestroyed), static_cast<float>(v.mainWeaponOut),
                                  static_cast<float>(v.knockedOut),   v.disabledMarker >= 0 ? 1.0f : 0.0f,
                                  static_cast<float>(v.abandoned),    v.IsEffective() ? 1.0f : 0.0f,
                                  v.IsPresent() ? 1.0f : 0.0f,        v.TurretTraverseRate()};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VehicleUnit* tank = Make(kPanzerIV);
        const std::vector<float> whole = state(*tank);
        c.hit(*tank);
        const std::vector<float> damaged = state(*tank);
        ASSERT_NE(damaged, whole);
        const size_t base = BaseSize(*tank);
        const Bytes bytes = Written(*tank);
        EXPECT_EQ(bytes[base + kAbandonedAt], c.abandonedByte);

        VehicleUnit copy;
        ASSERT_TRUE(ReadInto(copy, bytes));
        EXPECT_EQ(state(copy), damaged);
        // The smoke column of a vehicle still in the battle is rolled afresh by the read.
        copy.smokeHeight = tank->smokeHeight;
        EXPECT_EQ(Written(copy), bytes) << "saved again";

        // A file from before the byte was kept: never abandoned.
        Bytes older = bytes;
        older[base + kAbandonedAt] = 0;
        VehicleUnit old;
        ASSERT_TRUE(ReadInto(old, older));
        EXPECT_EQ(old.abandoned, 0);
        EXPECT_EQ(old.mainWeaponOut, tank->mainWeaponOut);
        EXPECT_EQ(old.IsEffective(), tank->IsEffective());
    }
}
