#include "unitkinds/VehicleArmsWorth.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "tests/unitkinds/VehicleFixture.h"
#include "units/sight/SightLineMemo.h"

namespace {

class VehicleArmsWorthTest : public VehicleFixture {};

// How a vehicle's value is asked: outside any still period, where the arms are worked out each
// time, or inside one per period, where they are kept.
enum class Asking { kPlain, kKept };

struct Pose {
    float x, y, speed;
    int target;
    int32_t quality, casualties;
};

struct Question {
    int vehicle;
    bool useCopy;
    // Draws made before the asking, so that the generator stands somewhere new.
    int drawsBefore;
};

uint32_t Bits(float value)
{
    return std::bit_cast<uint32_t>(value);
}

} // namespace

// Vehicles of many types (guns, trucks, a pillbox, one with flame and one with a gun and flame
// both) on both sides, each period placed, aimed and moving anew, with crews of several
// qualities and losses; two of each type, so that one type is asked at several rates of fire in
// one period. In a third of the periods the reference type lets a draw decide a plate, and the
// generator moves between askings; a type row changes between periods. Every value asked inside
// still periods, where the arms are kept, is the one worked out outside any, to the bit, and
// after each asking the generator and the reference type's plates stand where they did.
TEST_F(VehicleArmsWorthTest, ValuesKeptInStillPeriodsAreTheWorkedOutOnes)
{
    VehicleTypeRecord& flamer = TestType(kPanzerIV);
    flamer.mg2SmallArm = 55;
    flamer.mg2Count = 1;
    flamer.flameRounds = 40;
    VehicleTypeRecord& flameOnly = Row(kTestType + 1);
    flameOnly = Row(kOpelBlitz);
    flameOnly.mg1SmallArm = 57;
    flameOnly.mg1Count = 1;
    flameOnly.flameRounds = 120;
    VehicleTypeRecord& reference = Row(kReferenceVehicleType);
    const VehicleTypeRecord referenceAsLoaded = reference;

    const int types[] = {kPanzerIV, kSherman, kOpelBlitz, kCckw, kPillbox,  2,
                         3,         5,        21,         22,    kTestType, kTestType + 1};
    std::vector<VehicleUnit*> vehicles;
    for (int k = 0; k < 2 * static_cast<int>(std::size(types)); ++k)
        vehicles.push_back(
            Make(types[k % std::size(types)], (k + k / std::size(types)) % 2 ? kGermanForce : kUsForce));
    const int count = static_cast<int>(vehicles.size());

    std::mt19937 random(85);
    std::uniform_real_distribution<float> along(50.0f, 1500.0f);
    std::uniform_real_distribution<float> speed(0.0f, 6.0f);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<std::vector<Pose>> poses;
    std::vector<std::vector<Question>> periods;
    for (int p = 0; p < 36; ++p) {
        std::vector<Pose> pose;
        for (int i = 0; i < count; ++i)
            pose.push_back({along(random), along(random), pick(random) < 40 ? 0.0f : speed(random),
                            pick(random) < 20 ? -1 : pick(random) % count, pick(random) % 9,
                            pick(random) < 70 ? 0 : pick(random) % 4});
        poses.push_back(pose);
        std::vector<Question> questions;
        for (int q = 0; q < 80; ++q)
            questions.push_back(
                {pick(random) % count, pick(random) < 5, pick(random) < 30 ? 1 + pick(random) % 3 : 0});
        periods.push_back(questions);
    }

    const auto run = [&](Asking asking) {
        reference = referenceAsLoaded;
        gRandom.Seed(4085);
        std::vector<uint32_t> replies;
        for (size_t p = 0; p < periods.size(); ++p) {
            const bool drawing = p % 3 == 2;
            reference.extraPlatePercent = drawing ? 60 : referenceAsLoaded.extraPlatePercent;
            reference.armourQuality = drawing ? 4 : referenceAsLoaded.armourQuality;
            // Rows are the same within a period only.
            flamer.flameRounds = static_cast<uint8_t>(20 + 10 * (p % 4));
            for (int i = 0; i < count; ++i) {
                const Pose& pose = poses[p][static_cast<size_t>(i)];
                VehicleUnit& v = *vehicles[static_cast<size_t>(i)];
                v.x = pose.x, v.y = pose.y, v.speed = pose.speed;
                v.target = pose.target < 0 || pose.target == i ? nullptr
                                                               : vehicles[static_cast<size_t>(pose.target)];
                v.quality = pose.quality;
                v.casualties = static_cast<int16_t>(pose.casualties);
            }
            std::unique_ptr<SightLineMemo> still =
                asking == Asking::kKept ? std::make_unique<SightLineMemo>() : nullptr;
            for (const Question& q : periods[p]) {
                for (int d = 0; d < q.drawsBefore; ++d)
                    RandomInt(1000);
                const float value = vehicles[static_cast<size_t>(q.vehicle)]->GetValue(q.useCopy ? 1 : 0, 0);
                replies.push_back(Bits(value));
                replies.push_back(gRandom.State());
                uint32_t plates[sizeof reference.packed148 / 4 + 1] = {};
                std::memcpy(plates, reference.packed148, sizeof reference.packed148);
                replies.insert(replies.end(), std::begin(plates), std::end(plates));
            }
        }
        reference = referenceAsLoaded;
        return replies;
    };

    const std::vector<uint32_t> plain = run(Asking::kPlain);
    const std::vector<uint32_t> kept = run(Asking::kKept);
    ASSERT_EQ(plain.size(), kept.size());
    const size_t perReply = 2 + sizeof reference.packed148 / 4 + 1;
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(plain[i], kept[i]) << "asking " << i / perReply << ", word " << i % perReply;
    // The questions came round often enough for kept answers to be given.
    std::vector<float> distinct;
    for (size_t i = 0; i < plain.size(); i += perReply)
        distinct.push_back(std::bit_cast<float>(plain[i]));
    std::sort(distinct.begin(), distinct.end());
    EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 100);
}

// The arms of every type of the table, asked with several rates of fire, round kinds, sides and
// nations, all within one still period and each twice (the second time kept): each is the worth
// worked out afresh, to the bit.
TEST_F(VehicleArmsWorthTest, EveryTypesArmsAsWorkedOut)
{
    // The tank gun's load entries differ in their special-round ratings and shares, and a type
    // is armed with the gun made called-in artillery, whose worth depends on the nation's delays.
    const auto gun = static_cast<int>(Row(kPanzerIV).mainWeapon);
    auto* gunBytes = reinterpret_cast<uint8_t*>(&TestRow(gWeaponTable, gun));
    const uint32_t ratings[2] = {7, 3};
    std::memcpy(gunBytes + 80 + 12 * 1, &ratings[0], sizeof ratings[0]);
    std::memcpy(gunBytes + 80 + 12 * 2, &ratings[1], sizeof ratings[1]);
    gunBytes[77 + 12 * 3] = 40;
    WeaponRecord& called = TestRow(gWeaponTable, gun + 1);
    called = gWeaponTable.Row(gun);
    called.kind = 5;
    TestType(kOpelBlitz).mainWeapon = static_cast<uint32_t>(gun + 1);
    std::vector<std::pair<const VehicleTypeRecord*, VehicleArmsQuestion>> questions;
    for (int type = 0; type < gVehicleTypeTable.Count(); ++type) {
        const VehicleTypeRecord* record = gVehicleTypeTable.Find(type);
        if (!record || record->name[0] == 0)
            continue;
        for (const float rate : {0.0f, 3.5f, 7.25f})
            for (const int32_t kind : {0, 1, 2, 3})
                for (const bool lateRow : {false, true})
                    for (const int32_t nation : {0, 1, 2}) {
                        VehicleArmsQuestion question;
                        question.hasGun = record->mainWeapon != static_cast<uint32_t>(kNoWeapon);
                        question.shotsPerMinute = rate;
                        question.supportKind = kind;
                        question.lateRow = lateRow;
                        question.nation = nation;
                        questions.emplace_back(record, question);
                    }
    }
    std::vector<VehicleArmsWorth> fresh;
    for (const auto& [record, question] : questions)
        fresh.push_back(WorkOutVehicleArmsWorth(*record, question));
    // Every field of the question decides some answer, so a key without it is caught below.
    int differing = 0;
    for (size_t i = 1; i < fresh.size(); ++i)
        if (questions[i].first == questions[i - 1].first &&
            Bits(fresh[i].mainGun) != Bits(fresh[i - 1].mainGun))
            ++differing;
    EXPECT_GT(differing, 50);
    int kindMatters = 0, nationMatters = 0;
    for (size_t i = 0; i < fresh.size(); ++i)
        for (size_t j = i + 1; j < fresh.size() && questions[j].first == questions[i].first; ++j) {
            const VehicleArmsQuestion& a = questions[i].second;
            const VehicleArmsQuestion& b = questions[j].second;
            if (Bits(fresh[i].mainGun) == Bits(fresh[j].mainGun) || a.shotsPerMinute != b.shotsPerMinute ||
                a.lateRow != b.lateRow)
                continue;
            kindMatters += a.nation == b.nation;
            nationMatters += a.supportKind == b.supportKind;
        }
    EXPECT_GT(kindMatters, 0);
    EXPECT_GT(nationMatters, 0);
    const SightLineMemo still;
    for (int round = 0; round < 2; ++round)
        for (size_t i = 0; i < questions.size(); ++i) {
            const VehicleArmsWorth w = FindVehicleArmsWorth(*questions[i].first, questions[i].second);
            ASSERT_EQ(Bits(w.mainGun), Bits(fresh[i].mainGun)) << "question " << i << " round " << round;
            ASSERT_EQ(Bits(w.machineGuns), Bits(fresh[i].machineGuns)) << "question " << i;
            ASSERT_EQ(Bits(w.flame), Bits(fresh[i].flame)) << "question " << i;
            ASSERT_EQ(w.hasFlame, fresh[i].hasFlame) << "question " << i;
            ASSERT_EQ(w.exposedMount, fresh[i].exposedMount) << "question " << i;
        }
}
