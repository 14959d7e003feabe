#include "unitkinds/HitLocationMemo.h"

#include <bit>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "tests/unitkinds/VehicleFixture.h"
#include "units/sight/SightLineMemo.h"

namespace {

class HitLocationMemoTest : public VehicleFixture {};

struct Question {
    int vehicle, shooter;
    float calibre, hitFactor;
    bool rearRows, hullDown, shared;
};

// How the questions are asked: worked out in full every time, or as the game asks them (kept
// within still periods or not, each in full or for the shared rows only).
enum class Asking { kWorkedOut, kPlain, kKept };

// Everything one asking gives back, to the bit, and where the generator stands after it.
struct Reply {
    std::vector<uint32_t> words;
    uint32_t drawsAfter;
};

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

} // namespace

// Tanks of types whose front plates draw and do not, one with the hull plate drawn for and a
// pillbox, weighed from infantry and vehicles with a few calibres, hit factors and flags, each
// question asked again and again within a still period; between periods the vehicles turn, tilt
// and move. The same questions asked inside still periods, where answers are kept, and outside
// any, where each is worked out, give the same rows to the bit and leave the generator at the
// same place after every asking; asked for the shared rows only, the same in every row with a
// share, and the same shares.
TEST_F(HitLocationMemoTest, KeptAnswersAreTheWorkedOutOnes)
{
    VehicleTypeRecord& plain = TestType(kSherman);
    plain.extraPlatePercent = 0;
    VehicleTypeRecord& hullPlated = TestRow(gVehicleTypeTable, kTestType + 1);
    hullPlated = Row(kPanzerIV);
    hullPlated.traverseClass = 5;
    hullPlated.extraPlatePercent = 70;
    VehicleTypeRecord& turretPlated = TestRow(gVehicleTypeTable, kTestType + 2);
    turretPlated = Row(kPanzerIV);
    turretPlated.extraPlatePercent = 40;
    // An emplaced type shares no hit to a turret, so a turret's front plate with an extra plate
    // is struck for its draw alone.
    VehicleTypeRecord& turretedEmplacement = TestRow(gVehicleTypeTable, kTestType + 3);
    turretedEmplacement = Row(kPillbox);
    std::memcpy(&turretedEmplacement.packed148, &Row(kPanzerIV).packed148,
                sizeof turretedEmplacement.packed148);
    turretedEmplacement.hasTurret = 1;
    turretedEmplacement.traverseClass = 0;
    turretedEmplacement.extraPlatePercent = 50;
    std::mt19937 random(85);
    std::uniform_real_distribution<float> along(50.0f, 550.0f);
    std::uniform_real_distribution<float> angle(0.0f, 360.0f);
    std::uniform_real_distribution<float> tilt(-10.0f, 10.0f);
    std::uniform_int_distribution<int> pick(0, 99);
    const int types[] = {kTestType + 2, kSherman, kTestType, kTestType + 1, kPillbox, kTestType + 3};
    std::vector<VehicleUnit*> vehicles;
    std::vector<Unit*> shooters;
    for (int i = 0; i < 12; ++i) {
        vehicles.push_back(Make(types[i % 6], i % 2 ? kUsForce : kGermanForce, along(random), along(random)));
        shooters.push_back(vehicles.back());
    }
    for (int i = 0; i < 5; ++i)
        shooters.push_back(MakeTeam(3, 1, along(random), along(random)));
    const float calibres[] = {0.0f, 37.0f, 75.0f, 88.0f};
    const float hitFactors[] = {0.2f, 0.5f, 0.9f};
    struct Pose {
        float x, y, facing, turretAngle, pitch, roll;
        uint8_t hiddenHull;
    };
    std::vector<std::vector<Pose>> poses;
    std::vector<std::vector<Question>> periods;
    for (int p = 0; p < 30; ++p) {
        std::vector<Pose> pose;
        for (size_t i = 0; i < vehicles.size(); ++i)
            pose.push_back({along(random), along(random), angle(random), angle(random) - 180.0f, tilt(random),
                            tilt(random), static_cast<uint8_t>(pick(random) < 20)});
        poses.push_back(pose);
        // Few enough pairs that they come round again, more than are kept at once.
        std::vector<Question> questions;
        const int vehicle0 = pick(random) % 8;
        for (int q = 0; q < 60; ++q) {
            const int v = vehicle0 + pick(random) % 5;
            int s = pick(random) % 17;
            if (s == v)
                s = 16;
            questions.push_back({v, s, calibres[pick(random) % 4], hitFactors[pick(random) % 3],
                                 pick(random) < 50, pick(random) < 25, pick(random) < 50});
        }
        periods.push_back(questions);
    }
    const auto run = [&](Asking asking) {
        const bool keep = asking == Asking::kKept;
        gRandom.Seed(4085);
        std::vector<Reply> replies;
        for (size_t p = 0; p < periods.size(); ++p) {
            for (size_t i = 0; i < vehicles.size(); ++i) {
                const Pose& pose = poses[p][i];
                VehicleUnit& v = *vehicles[i];
                v.x = pose.x, v.y = pose.y, v.facing = pose.facing, v.turretAngle = pose.turretAngle;
                v.pitch = pose.pitch, v.roll = pose.roll, v.hiddenHull = pose.hiddenHull;
            }
            std::unique_ptr<SightLineMemo> still = keep ? std::make_unique<SightLineMemo>() : nullptr;
            EXPECT_EQ(HitLocationMemo::Keeping(), keep);
            for (const Question& q : periods[p]) {
                float armour[9] = {}, shares[9] = {}, slopes[9] = {};
                int32_t hardness[9] = {};
                uint8_t flags[9] = {};
                int32_t count = -1;
                VehicleUnit& vehicle = *vehicles[static_cast<size_t>(q.vehicle)];
                Unit* shooter = shooters[static_cast<size_t>(q.shooter)];
                if (asking == Asking::kWorkedOut)
                    vehicle.GetHitLocationsWorkedOut(shooter, q.rearRows, q.hitFactor, q.hullDown, armour,
                                                     hardness, flags, shares, slopes, &count, q.calibre);
                else if (q.shared)
                    vehicle.GetSharedHitLocations(shooter, q.rearRows, q.hitFactor, q.hullDown, armour,
                                                  hardness, flags, shares, slopes, &count, q.calibre);
                else
                    vehicle.GetHitLocations(0, shooter, q.rearRows, q.hitFactor, q.hullDown, armour, hardness,
                                            flags, shares, slopes, &count, q.calibre);
                Reply reply;
                reply.words.push_back(static_cast<uint32_t>(count));
                for (int r = 0; r < 9; ++r) {
                    reply.words.push_back(Bits(shares[r]));
                    // A question for the shared rows is answered only in those.
                    if (q.shared && !(shares[r] > 0.0f))
                        continue;
                    reply.words.insert(
                        reply.words.end(),
                        {Bits(armour[r]), static_cast<uint32_t>(hardness[r]), flags[r], Bits(slopes[r])});
                }
                reply.drawsAfter = gRandom.State();
                replies.push_back(reply);
            }
        }
        return replies;
    };
    const std::vector<Reply> workedOut = run(Asking::kWorkedOut);
    size_t draws = 0;
    for (const Asking asking : {Asking::kPlain, Asking::kKept}) {
        const std::vector<Reply> replies = run(asking);
        ASSERT_EQ(replies.size(), workedOut.size());
        for (size_t i = 0; i < replies.size(); ++i) {
            ASSERT_EQ(replies[i].words, workedOut[i].words) << "question " << i;
            ASSERT_EQ(replies[i].drawsAfter, workedOut[i].drawsAfter) << "question " << i;
            if (i > 0 && workedOut[i].drawsAfter != workedOut[i - 1].drawsAfter)
                ++draws;
        }
    }
    // The extra plates were drawn for, so the draws were checked too.
    EXPECT_GT(draws, 200u);
}

// Outside a still period nothing is kept, and an answer kept in one is not found in the next.
TEST_F(HitLocationMemoTest, NothingIsKeptOutsideOrAcrossStillPeriods)
{
    VehicleUnit* tank = Make(kSherman, kGermanForce, 300.0f, 300.0f);
    const HitLocationMemo::Key key =
        HitLocationMemo::KeyOf(*tank, tank->Type(), 400.0f, 320.0f, 0.0f, 0.0f, 75.0f, false, true, false);
    HitLocationMemo::Answer answer{};
    answer.count = 9;
    HitLocationMemo::Keep(key, answer);
    EXPECT_EQ(HitLocationMemo::Find(key), nullptr);
    {
        const SightLineMemo still;
        HitLocationMemo::Keep(key, answer);
        EXPECT_NE(HitLocationMemo::Find(key), nullptr);
        HitLocationMemo::Key other = key;
        other.bits[10] = Bits(76.0f);
        EXPECT_EQ(HitLocationMemo::Find(other), nullptr);
    }
    const SightLineMemo next;
    EXPECT_EQ(HitLocationMemo::Find(key), nullptr);
}
