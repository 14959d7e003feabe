// Every shipped battle, played by the computer on both sides and saved after its turns, reads back
// as the game it was: the game read from the file writes the very same bytes again.
#include <algorithm>
#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "SavedGameBytes.h"
#include "ShippedGameFixture.h"
#include "battle/Battle.h"
#include "battle/UnitGroup.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "map/Battlefield.h"
#include "support/TempDir.h"
#include "unitkinds/InfantryUnit.h"
#include "unitkinds/VehicleUnit.h"
#include "units/GameDataTables.h"
#include "units/Geometry.h"
#include "units/TestUnit.h"
#include "units/Unit.h"

namespace {

using Bytes = std::vector<unsigned char>;

// What a read makes afresh rather than taking from the file: the smoke column of each standing
// vehicle.
struct Remade {
    std::vector<float> smoke;
};

Remade RemadeOf(Battle& battle)
{
    Remade remade;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        remade.smoke.push_back(u->kind == Unit::kVehicle ? static_cast<VehicleUnit*>(u)->smokeHeight : 0.0f);
    }
    return remade;
}

void PutBack(Battle& battle, const Remade& remade)
{
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count() && static_cast<size_t>(i) < remade.smoke.size(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        if (u->kind == Unit::kVehicle)
            static_cast<VehicleUnit*>(u)->smokeHeight = remade.smoke[static_cast<size_t>(i)];
    }
}

// Men and the weapons they carry, unit by unit: what a read may not change.
std::vector<int32_t> MenAndWeaponsOf(Battle& battle)
{
    std::vector<int32_t> values;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        values.push_back(u->casualties);
        values.push_back(u->active);
        if (auto* infantry = dynamic_cast<InfantryUnit*>(u))
            for (uint8_t count : infantry->memberCounts)
                values.push_back(count);
    }
    return values;
}

// The battle's infantry, on the map and waiting in the groups, in the order the file holds them.
std::vector<InfantryUnit*> InfantryOf(Battle& battle)
{
    std::vector<InfantryUnit*> infantry;
    const auto take = [&](ObjectList& units) {
        for (int i = 0; i < units.Count(); ++i)
            if (auto* unit = dynamic_cast<InfantryUnit*>(static_cast<Unit*>(units.GetAt(i))))
                infantry.push_back(unit);
    };
    take(battle.UnitList());
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = battle.UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g)
            take(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
    }
    return infantry;
}

// What a vehicle's damage makes of it, as the battle reads it: the wrecked gun, the knock-out with
// the crew still aboard and the crew gone from it, and what follows from each.
struct DamageState {
    int active = 0;
    int gunDestroyed = 0;
    int mainWeaponOut = 0;
    int knockedOut = 0;
    int disabled = 0; // the knock-out marker set
    int abandoned = 0;
    int effective = 0;
    int present = 0;
    int selectable = 0;
    float traverse = 0.0f;
    bool operator==(const DamageState&) const = default;
};

std::ostream& operator<<(std::ostream& out, const DamageState& s)
{
    return out << "active " << s.active << " gunDestroyed " << s.gunDestroyed << " mainWeaponOut "
               << s.mainWeaponOut << " knockedOut " << s.knockedOut << " disabled " << s.disabled
               << " abandoned " << s.abandoned << " effective " << s.effective << " present " << s.present
               << " selectable " << s.selectable << " traverse " << s.traverse;
}

DamageState DamageOf(VehicleUnit& v)
{
    DamageState s;
    s.active = v.active;
    s.gunDestroyed = v.gunDestroyed;
    s.mainWeaponOut = v.mainWeaponOut;
    s.knockedOut = v.knockedOut;
    s.disabled = v.disabledMarker >= 0 ? 1 : 0;
    s.abandoned = v.abandoned;
    s.effective = v.IsEffective() ? 1 : 0;
    s.present = v.IsPresent() ? 1 : 0;
    s.selectable = v.IsSeenByViewer() ? 1 : 0;
    s.traverse = v.TurretTraverseRate();
    return s;
}

// Each vehicle of the battle by its place in the unit list, or none for another unit.
std::vector<VehicleUnit*> VehiclesOf(Battle& battle)
{
    std::vector<VehicleUnit*> vehicles;
    ObjectList& units = battle.UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* u = static_cast<Unit*>(units.GetAt(i));
        vehicles.push_back(u->kind == Unit::kVehicle ? static_cast<VehicleUnit*>(u) : nullptr);
    }
    return vehicles;
}

class ShippedBattleSaveTest : public ShippedGameFixture {};

} // namespace

TEST_F(ShippedBattleSaveTest, EachBattlePlayedAndSavedReadsBackAsItWas)
{
    Game& game = StartToMainScreen();
    // The window is minimised: the computer's thinking draws no frames.
    Minimise();
    int battles = 0;
    for (const Shipped& battle : shipped_) {
        if (battle.path.size() < 4 || battle.path.substr(battle.path.size() - 4) != ".qve")
            continue;
        SCOPED_TRACE(battle.file);
        ASSERT_NO_FATAL_FAILURE(PlayAgainstTheComputer(game, battle.path, 2));
        // The player's side was asked at each orders phase (with one human player, without a
        // dialog); the computer's side never is.
        game.SetHasPasswordMark(kAxisSide, true);
        game.SetHasPasswordMark(kAlliedSide, false);
        const std::string first = userDir_.File("played.qve");
        Save(game, first);
        const Remade remade = RemadeOf(*gBattle);
        const std::vector<int32_t> menBefore = MenAndWeaponsOf(*gBattle);
        const Bytes saved = UnpackedSavedGame(first);
        ASSERT_FALSE(saved.empty());

        ASSERT_NO_FATAL_FAILURE(ReadBack(game, first));
        ASSERT_NE(gBattle, nullptr);
        EXPECT_EQ(MenAndWeaponsOf(*gBattle), menBefore);
        // A battle read past its set-up counts both sides as having passwords; the mark of the
        // computer's side means nothing to a one-player game and is put back with the rest.
        EXPECT_TRUE(game.HasPasswordMark(kAxisSide));
        EXPECT_TRUE(game.HasPasswordMark(kAlliedSide));
        game.SetHasPasswordMark(kAlliedSide, false);
        PutBack(*gBattle, remade);
        const std::string second = userDir_.File("again.qve");
        Save(game, second);
        const Bytes again = UnpackedSavedGame(second);
        EXPECT_EQ(again.size(), saved.size());
        EXPECT_EQ(FirstDifference(again, saved), saved.size());
        ++battles;
    }
    EXPECT_GE(battles, 3);
}

// A unit the player turns in the set-up to face a point a hair to either side of a whole turn
// reads back facing the same way, and the game read back writes the very same bytes again: the
// record's ninetieths of a degree would round a facing a hair short of 360 up to a full turn.
TEST_F(ShippedBattleSaveTest, AUnitTurnedAHairShortOfAWholeTurnReadsBackAsItWasSaved)
{
    Game& game = StartToMainScreen();
    Minimise();
    auto battle = std::find_if(shipped_.begin(), shipped_.end(), [](const Shipped& s) {
        return s.path.size() >= 4 && s.path.substr(s.path.size() - 4) == ".qve";
    });
    ASSERT_NE(battle, shipped_.end());
    struct Case {
        const char* name;
        float across; // metres across the line 100 m ahead, negative short of the whole turn
    };
    for (const Case& c : {Case{"a hair short of a whole turn", -0.005f}, Case{"a hair past it", 0.005f}}) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(LoadAsFromTheList(game, battle->path));
        ASSERT_NE(gBattle, nullptr);
        game.SetHumanPlayers(1);
        game.SetPlayKind(0);
        game.SetLocalSide(0);
        gBattle->OpenBattleScreen(true, false);
        game.SetScreenMode(kScreenModeNone);
        ObjectList& units = gBattle->UnitList();
        int index = -1;
        for (int i = 0; i < units.Count() && index < 0; ++i) {
            auto* u = static_cast<Unit*>(units.GetAt(i));
            if (u->active && (u->kind == Unit::kInfantry || u->kind == Unit::kVehicle))
                index = i;
        }
        ASSERT_GE(index, 0);
        auto* unit = static_cast<Unit*>(units.GetAt(index));
        // Turned where it stands, as the set-up's facing order does.
        ASSERT_EQ(unit->RepositionTo(unit->x + 100.0f, unit->y + c.across, false, nullptr, false), 1);
        const float turnedTo = HeadingDegrees(100.0f, c.across);
        ASSERT_LT(RelativeBearing(unit->facing, 0.0f, 0.0f, 100.0f, c.across, true), 0.0001f);

        game.SetHasPasswordMark(kAxisSide, true);
        game.SetHasPasswordMark(kAlliedSide, false);
        const std::string first = userDir_.File("turned.qve");
        Save(game, first);
        const Remade remade = RemadeOf(*gBattle);
        const Bytes saved = UnpackedSavedGame(first);
        ASSERT_FALSE(saved.empty());

        ASSERT_NO_FATAL_FAILURE(ReadBack(game, first));
        ASSERT_NE(gBattle, nullptr);
        PutBack(*gBattle, remade);
        ASSERT_GT(gBattle->UnitList().Count(), index);
        const auto* back = static_cast<Unit*>(gBattle->UnitList().GetAt(index));
        EXPECT_GE(back->facing, 0.0f);
        EXPECT_LT(back->facing, 360.0f);
        EXPECT_LT(RelativeBearing(back->facing, 0.0f, 0.0f, 100.0f, c.across, true), 1.0f / 90.0f)
            << "turned to " << turnedTo << ", read back facing " << back->facing;
        game.SetHasPasswordMark(kAlliedSide, false);
        const std::string second = userDir_.File("again.qve");
        Save(game, second);
        const Bytes again = UnpackedSavedGame(second);
        EXPECT_EQ(again.size(), saved.size());
        EXPECT_EQ(FirstDifference(again, saved), saved.size());
    }
}

// A saved game of an older revision holds its infantry in that revision's layout, and the records
// are read by the revision the file stores: before revision 2 a record holds no count of member
// slots (the type gives it: type 249 has 2, 280 has 4, 699 has 1), and a revision-0 record's
// antitank byte means nothing: the weapon is chosen afresh.
TEST_F(ShippedBattleSaveTest, AnOlderRevisionsInfantryReadsInItsOwnLayout)
{
    Game& game = StartToMainScreen();
    Minimise();
    int battles = 0;
    for (const Shipped& shipped : shipped_) {
        if (shipped.path.size() < 4 || shipped.path.substr(shipped.path.size() - 4) != ".qve")
            continue;
        SCOPED_TRACE(shipped.file);
        ASSERT_TRUE(LoadAsFromTheList(game, shipped.path));
        const std::string path = userDir_.File("battle.sav");
        {
            FileStream out;
            ASSERT_TRUE(out.OpenPath(path.c_str(), true, 0));
            game.WriteSavedGame(out);
            ASSERT_TRUE(out.Close());
        }
        const Bytes current = ReadWholeFile(path);

        // Each infantry record's slot-count and antitank bytes in the file, and what it holds.
        struct Record {
            size_t countAt = 0;
            size_t antitankAt = 0;
            std::vector<uint8_t> counts;
            std::vector<uint32_t> arms;
        };
        std::vector<Record> records;
        for (InfantryUnit* unit : InfantryOf(*gBattle)) {
            const Bytes record = WrittenUnitRecord(userDir_.File("unit.bin"), *unit);
            const size_t base = WrittenUnitRecord(userDir_.File("unit.bin"), *unit, true).size();
            const auto* type = gInfantryTypeTable.Find(unit->typeIndex);
            ASSERT_NE(type, nullptr);
            const auto at = std::search(current.begin(), current.end(), record.begin(), record.end());
            ASSERT_NE(at, current.end());
            ASSERT_EQ(std::search(at + 1, current.end(), record.begin(), record.end()), current.end());
            const size_t start = static_cast<size_t>(at - current.begin());
            Record r;
            r.antitankAt = start + base + 29 + 5;
            r.countAt = r.antitankAt + 2 + (type->category != 0 ? 2 : 0);
            const int oldCount = unit->typeIndex == 249   ? 2
                                 : unit->typeIndex == 280 ? 4
                                 : unit->typeIndex == 699 ? 1
                                                          : type->slots;
            ASSERT_EQ(current[r.countAt], oldCount) << "type " << unit->typeIndex;
            r.counts.assign(std::begin(unit->memberCounts), std::end(unit->memberCounts));
            r.arms.assign(std::begin(unit->memberSmallArms), std::end(unit->memberSmallArms));
            records.push_back(r);
        }
        if (records.empty())
            continue;
        // The revision stored after the briefings, which the unit records follow: the extension
        // (255, two bytes, its reserve) and the battle's mark come next.
        size_t revisionAt = 0;
        int found = 0;
        for (size_t i = 0; i + 4 + Game::kExtensionReserved + 1 < current.size(); ++i) {
            if (current[i] != 4 || current[i + 1] != 255)
                continue;
            const auto reserve = current.begin() + static_cast<long>(i + 4);
            if (std::all_of(reserve, reserve + Game::kExtensionReserved,
                            [](unsigned char b) { return b == 0; }) &&
                current[i + 4 + Game::kExtensionReserved] == 1) {
                revisionAt = i;
                ++found;
            }
        }
        ASSERT_EQ(found, 1);

        for (const uint8_t revision : {uint8_t{1}, uint8_t{0}}) {
            SCOPED_TRACE(static_cast<int>(revision));
            // The older file: no slot counts, every antitank byte 8 (weapon 199), the revision
            // stored in the head and after the briefings.
            Bytes old = current;
            for (const Record& r : records)
                old[r.antitankAt] = 8;
            for (auto r = records.rbegin(); r != records.rend(); ++r)
                old.erase(old.begin() + static_cast<long>(r->countAt));
            old[1] = revision;
            old[revisionAt] = revision;
            WriteWholeFile(path, old);
            FileStream in;
            ASSERT_TRUE(in.OpenPath(path.c_str(), false, 0));
            ASSERT_TRUE(game.ReadSavedGame(in, nullptr));
            in.Close();
            ASSERT_NE(gBattle, nullptr);
            const std::vector<InfantryUnit*> read = InfantryOf(*gBattle);
            ASSERT_EQ(read.size(), records.size());
            size_t stored = 0;
            for (size_t i = 0; i < read.size(); ++i) {
                EXPECT_EQ(
                    std::vector<uint8_t>(std::begin(read[i]->memberCounts), std::end(read[i]->memberCounts)),
                    records[i].counts)
                    << "unit " << i;
                EXPECT_EQ(std::vector<uint32_t>(std::begin(read[i]->memberSmallArms),
                                                std::end(read[i]->memberSmallArms)),
                          records[i].arms)
                    << "unit " << i;
                if (read[i]->antitankWeapon == 199)
                    ++stored;
            }
            if (revision == 1)
                EXPECT_EQ(stored, read.size()) << "the stored weapon stands";
            else
                EXPECT_LT(stored, read.size()) << "the weapons are chosen afresh";
        }
        // The game's own next file is written and read in the current layout again.
        Save(game, userDir_.File("again.qve"));
        ASSERT_NO_FATAL_FAILURE(ReadBack(game, userDir_.File("again.qve")));
        ++battles;
    }
    EXPECT_GE(battles, 3);
}

// A game saved in the orders phase holds no replay to put a vehicle's damage back from, so the
// record itself must: a tank with a wrecked gun reads back with its turret still, one knocked out
// with its crew aboard reads back as out of the fight, and a wreck its crew abandoned reads back as
// gone, neither present nor selectable. Shipped battles are played by the computer on both sides,
// seed by seed, until each kind of damage stands on the field at the end of a minute.
TEST_F(ShippedBattleSaveTest, AVehiclesDamageReadsBackAsItWasSaved)
{
    Game& game = StartToMainScreen();
    Minimise();
    enum Kind { kWreckedGun, kKnockedOutCrewAboard, kAbandoned, kKinds };
    const char* const kindNames[kKinds] = {"a wrecked gun", "knocked out with the crew aboard", "abandoned"};
    const auto kindsOf = [](const VehicleUnit& v) {
        std::array<bool, kKinds> kinds{};
        kinds[kWreckedGun] = v.active && v.gunDestroyed;
        kinds[kKnockedOutCrewAboard] = v.active && v.knockedOut;
        kinds[kAbandoned] = v.abandoned != 0;
        return kinds;
    };
    std::array<int, kKinds> checked{};
    const auto allChecked = [&] {
        return std::all_of(checked.begin(), checked.end(), [](int n) { return n > 0; });
    };
    // Hollin Forest, where all three show within its first three seeds, comes first; the others
    // stand by should the play change.
    std::vector<Shipped> battles;
    for (const Shipped& battle : shipped_)
        if (battle.path.size() >= 4 && battle.path.substr(battle.path.size() - 4) == ".qve")
            battles.push_back(battle);
    std::stable_partition(battles.begin(), battles.end(), [](const Shipped& battle) {
        return battle.file.find("Hollin") != std::string::npos;
    });
    for (const Shipped& battle : battles) {
        if (allChecked())
            break;
        for (const uint32_t seed : {1944u, 7u, 31u, 42u}) {
            if (allChecked())
                break;
            SCOPED_TRACE(battle.file + " seed " + std::to_string(seed));
            ASSERT_NO_FATAL_FAILURE(OpenAgainstTheComputer(game, battle.path, 0, seed));
            Battle& played = *gBattle;
            played.RunComputerTurn(0);
            played.RunComputerTurn(1);
            played.LeaveSetup();
            for (int minute = 1; minute <= 6 && !played.IsOver(); ++minute) {
                played.RunComputerTurn(0);
                played.RunComputerTurn(1);
                played.RunActionPhase(true, false);
                EndTheComputedMinute(played);
                // Only a moment with damage not yet checked is saved; the seed's battle ends there.
                bool fresh = false;
                for (VehicleUnit* v : VehiclesOf(played)) {
                    if (!v)
                        continue;
                    const auto kinds = kindsOf(*v);
                    for (int k = 0; k < kKinds; ++k)
                        fresh = fresh || (kinds[k] && checked[k] == 0);
                }
                if (!fresh)
                    continue;
                SCOPED_TRACE("minute " + std::to_string(minute));
                std::vector<DamageState> before;
                std::vector<std::array<bool, kKinds>> kindsBefore;
                for (VehicleUnit* v : VehiclesOf(played)) {
                    before.push_back(v ? DamageOf(*v) : DamageState{});
                    kindsBefore.push_back(v ? kindsOf(*v) : std::array<bool, kKinds>{});
                }
                const std::string path = userDir_.File("damaged.qve");
                Save(game, path);
                ASSERT_NO_FATAL_FAILURE(ReadBack(game, path));
                ASSERT_NE(gBattle, nullptr);
                const std::vector<VehicleUnit*> back = VehiclesOf(*gBattle);
                ASSERT_EQ(back.size(), before.size());
                for (size_t i = 0; i < back.size(); ++i) {
                    if (!back[i])
                        continue;
                    EXPECT_EQ(DamageOf(*back[i]), before[i]) << "vehicle " << i;
                    for (int k = 0; k < kKinds; ++k)
                        checked[k] += kindsBefore[i][k] ? 1 : 0;
                }
                break;
            }
        }
    }
    for (int k = 0; k < kKinds; ++k)
        EXPECT_GT(checked[k], 0) << "no battle played showed a vehicle with " << kindNames[k];
}
