#include "tools/gamedata/GameDataCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <set>

#include "units/fire/CraterFigures.h"

namespace {

const SubstitutionChoices kSubstitutionChoices = {
    {16, {64, 9}},  {17, {9, 10, 11, 64}}, {18, {64, 13, 9, 14}}, {30, {27, 25}}, {31, {28, 26}},
    {39, {38, 37}}, {61, {15, 64}},        {62, {23, 19}},        {64, {12, 63}},
};

const int kCrewBases[] = {133, 379, 553, 655, 752, 872};

// The hit rules treat weapon 0 as one whose hits find weak spots; none of ours is meant so.
const char* const kWeaponZero = " carries weapon 0, whose hits the rules treat as finding weak spots: no "
                                "weapon of ours has that role";

std::string NumberText(double v)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

class Checker {
  public:
    Checker(const GameDataSet& set, std::vector<std::string>& errors) : set_(set), errors_(errors) {}

    const TableData& T(const char* global) const { return *set_.Find(global); }

    void Fail(const std::string& what) { errors_.push_back(what); }

    void Need(const char* global, int row, const std::string& why)
    {
        if (!T(global).Listed(row))
            Fail(std::string(global) + " row " + std::to_string(row) + " is missing (" + why + ")");
    }

    // A reference to a row that must exist, or be the table's none row.
    void Ref(const char* from, int row, const char* field, const char* global, double value)
    {
        const TableData& t = T(global);
        const int v = static_cast<int>(value);
        if (v != value || !t.Listed(v))
            if (!(t.def->noneRow >= 0 && v == t.def->noneRow))
                Fail(std::string(from) + " row " + std::to_string(row) + " " + field + " = " +
                     NumberText(value) + " names no row of " + global);
    }

    static bool IsDate(double d)
    {
        const int v = static_cast<int>(d);
        return v == d && v / 100 >= 41 && v / 100 <= 45 && v % 100 >= 1 && v % 100 <= 12;
    }

    void Run()
    {
        FixedIds();
        Rounds();
        Weapons();
        Infantry();
        Vehicles();
        Forces();
        SmallArms();
        Aircraft();
    }

  private:
    void FixedIds()
    {
        const TableData& inf = T("gInfantryTypeTable");
        for (int base : kCrewBases)
            for (int n = 1; n <= 8; ++n) {
                Need("gInfantryTypeTable", base + n - 1, "crew type");
                if (inf.Listed(base + n - 1) && inf.Number(base + n - 1, "men") != n)
                    Fail("crew type " + std::to_string(base + n - 1) + " must have " + std::to_string(n) +
                         " men");
            }
        Need("gInfantryTypeTable", 910, "template infantry type");
        for (int v = 428; v <= 432; ++v)
            Need("gVehicleTypeTable", v, "generic and reference vehicle types");
        Need("gSmallArmTable", 73, "no small arm");
        for (const auto& [code, results] : kSubstitutionChoices) {
            Need("gSmallArmTable", code, "small arm chosen by date");
            for (int r : results)
                Need("gSmallArmTable", r, "result of a small arm chosen by date");
        }
        const TableData& orders = T("gOrderTypeTable");
        if (orders.rowCount != 18)
            Fail("there must be exactly 18 order types");
        for (int i = 0; i < 18; ++i)
            Need("gOrderTypeTable", i, "order type");
        (void)orders;
    }

    void Rounds()
    {
        const TableData& r = T("gRoundTable");
        if (r.Listed(0))
            Fail("round row 0 cannot hold a round: a weapon's list ends at the first row below 1");
        for (int i = 1; i < r.rowCount; ++i) {
            if (!r.Listed(i))
                continue;
            if (!IsDate(r.Number(i, "firstDate")) || !IsDate(r.Number(i, "lastDate")) ||
                r.Number(i, "firstDate") > r.Number(i, "lastDate"))
                Fail("round row " + std::to_string(i) + " has no valid date range");
            if (r.Number(i, "kind") > 10)
                Fail("round row " + std::to_string(i) + " has a round kind above 10");
            if (r.Number(i, "kind") <= 3 && r.Number(i, "mass") <= 0)
                Fail("round row " + std::to_string(i) + " needs a mass");
            // The make decides which penetration formula a round takes and its name on the data
            // sheet, so it must fit the kind: armour-piercing makes 1..10, tungsten 11 (APCR) or
            // 12 (APDS), hollow charges 13 or 14, and no make, smoke or canister otherwise.
            const int kind = static_cast<int>(r.Number(i, "kind"));
            const int make = static_cast<int>(r.Number(i, "projectile"));
            const bool fits = kind == 1   ? make >= 0 && make <= 10
                              : kind == 2 ? make == 11 || make == 12
                              : kind == 3 ? make == 13 || make == 14
                                          : make == 0 || make == 15 || make == 16;
            if (!fits)
                Fail("round row " + std::to_string(i) + " of kind " + std::to_string(kind) +
                     " has projectile make " + std::to_string(make) + ", which is not of that kind");
        }
    }

    void Weapons()
    {
        const TableData& w = T("gWeaponTable");
        const TableData& rounds = T("gRoundTable");
        std::vector<int> used(rounds.rowCount, 0);
        for (int i = 0; i < w.rowCount; ++i) {
            if (!w.Listed(i))
                continue;
            bool ended = false;
            for (int p = 0; p < 7; ++p) {
                const double row = w.Number(i, "roundRow", p);
                if (row < 1) {
                    ended = true;
                    continue;
                }
                if (ended) {
                    Fail("weapon " + std::to_string(i) + " has a round pair after the end of its list");
                    continue;
                }
                Ref("gWeaponTable", i, "roundRow", "gRoundTable", row);
                if (row < rounds.rowCount)
                    ++used[static_cast<int>(row)];
                if (w.Number(i, "muzzleVelocity", p) <= 0)
                    Fail("weapon " + std::to_string(i) + " pair " + std::to_string(p) +
                         " has no muzzle velocity");
                if (rounds.Listed(static_cast<int>(row)))
                    Crater(i, static_cast<int>(row));
            }
            Ref("gWeaponTable", i, "group", "gWeaponGroupTable", w.Number(i, "group"));
            Ref("gWeaponTable", i, "figureModel", "gInfantryDrawTable", w.Number(i, "figureModel"));
            // A sniper's rifle fires one aimed round: its strength on the man struck and the time
            // between shots come from the size figure of its first round, which must be of kind 0
            // (the penetration rules have nothing for this kind).
            const double first = w.Number(i, "roundRow", 0);
            if (w.Number(i, "kind") == 7 &&
                (first < 1 || first >= rounds.rowCount || !rounds.Listed(static_cast<int>(first)) ||
                 rounds.Number(static_cast<int>(first), "kind") != 0 || w.Number(i, "roundRow", 1) >= 1))
                Fail("weapon " + std::to_string(i) +
                     " is a sniper's rifle (kind 7): it needs one round, of kind 0, whose size figure "
                     "is the aimed shot's");
        }
        for (int r = 1; r < rounds.rowCount; ++r)
            if (rounds.Listed(r) && !used[r])
                Fail("round row " + std::to_string(r) + " belongs to no weapon");
    }

    // Where the weapon's round lands it marks the ground by the battle's own rule; a mark wider
    // than a heavy bomb's crater means a figure of the row is in another unit than the rule reads
    // (a smoke shell's weight taken for a class number once covered the whole map).
    void Crater(int weapon, int row)
    {
        const TableData& w = T("gWeaponTable");
        const TableData& r = T("gRoundTable");
        const auto kind = static_cast<int32_t>(r.Number(row, "kind"));
        const auto mass = static_cast<float>(r.Number(row, "mass"));
        const float blast =
            kind == 5 ? SmokeLandingBlast(mass)
                      : BurstStrength(mass, kind == 0 ? static_cast<float>(r.Number(row, "factor")) : 0.1f,
                                      static_cast<int32_t>(w.Number(weapon, "kind")),
                                      static_cast<int32_t>(w.Number(weapon, "barrels")), kind);
        const float across = ImpactMarkAcross(blast);
        if (!(across <= kWidestImpactMark))
            Fail("weapon " + std::to_string(weapon) + " round row " + std::to_string(row) +
                 " would leave a crater " + NumberText(across) + " m across where it lands (at most " +
                 NumberText(kWidestImpactMark) + ")");
    }

    void Infantry()
    {
        const TableData& t = T("gInfantryTypeTable");
        for (int i = 0; i < t.rowCount; ++i) {
            if (!t.Listed(i))
                continue;
            if (t.Number(i, "men") < 1)
                Fail("infantry type " + std::to_string(i) + " has no men");
            Ref("gInfantryTypeTable", i, "weapon", "gWeaponTable", t.Number(i, "weapon"));
            if (t.Number(i, "weapon") == 0)
                Fail("infantry type " + std::to_string(i) + kWeaponZero);
            const int slots = static_cast<int>(t.Number(i, "slots"));
            if (slots < 0 || slots > 4)
                Fail("infantry type " + std::to_string(i) + " has more than 4 member slots");
            for (int s = 0; s < 4; ++s)
                Ref("gInfantryTypeTable", i, "slotSmallArm", "gSmallArmTable",
                    t.Number(i, "slotSmallArm", s));
            // A weapon of kind 5 makes the type a forward observer: its second figure word is read
            // as the rounds of a barrage step, so it may draw one figure group only.
            const int weapon = static_cast<int>(t.Number(i, "weapon"));
            if (T("gWeaponTable").Listed(weapon) && T("gWeaponTable").Number(weapon, "kind") == 5 &&
                (slots != 1 || t.Number(i, "figureKind", 1) < 1 || t.Number(i, "figureKind", 1) > 8))
                Fail("infantry type " + std::to_string(i) +
                     " is a forward observer: it needs one member slot and 1 to 8 rounds per step in its "
                     "second figure word");
        }
    }

    // Only the open or pintle mount, and a coaxial mount the type frees for it, may fire at
    // aircraft; a vehicle without a main gun takes an aircraft as its target only through them. An
    // anti-aircraft arm on the hull mount alone would leave such a vehicle unable to answer an
    // aircraft at all.
    void AntiAircraftMount(int i)
    {
        const TableData& t = T("gVehicleTypeTable");
        const TableData& arms = T("gSmallArmTable");
        const auto antiAir = [&](const char* mount) {
            const int arm = static_cast<int>(t.Number(i, mount));
            return arms.Listed(arm) && arm != arms.def->noneRow && arms.Number(arm, "antiAircraft") != 0;
        };
        constexpr int kNoMainWeapon = 221;
        constexpr uint32_t kCoaxialFiresAtAircraft = 0x100000;
        const bool coaxialMay = (static_cast<uint32_t>(t.Number(i, "flags")) & kCoaxialFiresAtAircraft) != 0;
        if (static_cast<int>(t.Number(i, "mainWeapon")) == kNoMainWeapon && antiAir("mg1SmallArm") &&
            !antiAir("mg3SmallArm") && !(coaxialMay && antiAir("mg2SmallArm")))
            Fail("vehicle type " + std::to_string(i) +
                 " has no main gun and its only anti-aircraft small arm on the hull mount, which never "
                 "fires at aircraft: put it on the open or pintle mount (mg3SmallArm)");
    }

    void Vehicles()
    {
        const TableData& t = T("gVehicleTypeTable");
        for (int i = 0; i < t.rowCount; ++i) {
            if (!t.Listed(i))
                continue;
            Ref("gVehicleTypeTable", i, "mainWeapon", "gWeaponTable", t.Number(i, "mainWeapon"));
            if (t.Number(i, "mainWeapon") == 0)
                Fail("vehicle type " + std::to_string(i) + kWeaponZero);
            for (const char* mg : {"mg1SmallArm", "mg2SmallArm", "mg3SmallArm"})
                Ref("gVehicleTypeTable", i, mg, "gSmallArmTable", t.Number(i, mg));
            AntiAircraftMount(i);
            // The first mount is the hull (bow) gun, fired along the hull; the second the coaxial gun,
            // laid with the turret. A turreted gun vehicle carries its coaxial gun whenever it carries
            // a bow gun: one bow gun alone is a coaxial gun put in the wrong column, and would fire
            // along the hull and never be weighed as the turret's second weapon.
            if (t.Number(i, "hasTurret") != 0 && t.Number(i, "mainWeapon") != 221 &&
                static_cast<int>(t.Number(i, "mg1SmallArm")) != T("gSmallArmTable").def->noneRow &&
                static_cast<int>(t.Number(i, "mg2SmallArm")) == T("gSmallArmTable").def->noneRow)
                Fail("vehicle type " + std::to_string(i) +
                     " has a bow gun (mg1SmallArm) but no coaxial gun: a turret's machine gun belongs on the "
                     "second mount (mg2SmallArm)");
            Ref("gVehicleTypeTable", i, "family", "gVehicleNameTable", t.Number(i, "family"));
            Ref("gVehicleTypeTable", i, "modelCode", "gVehiclePartTable", t.Number(i, "modelCode"));
            if (t.Number(i, "crew") < 1 && t.Number(i, "vehicleClass") != 5)
                Fail("vehicle type " + std::to_string(i) + " has no crew");
            if (!IsDate(t.Number(i, "firstDate")) || !IsDate(t.Number(i, "lastDate")))
                Fail("vehicle type " + std::to_string(i) + " has no valid date range");
            if (t.Number(i, "toughness") < 1)
                Fail("vehicle type " + std::to_string(i) + " has no toughness: any burst would wreck it");
            if (t.Number(i, "weight") < 1)
                Fail("vehicle type " + std::to_string(i) + " has no weight");
            // A moving vehicle sends an idle friend aside when the friend's blockSize is below two
            // thirds of its own: overall length x width in tenths of a square metre. A driven type
            // (classes 0 to 4) without one would never make way, nor be made way for.
            if (t.Number(i, "vehicleClass") <= 4 && t.Number(i, "blockSize") < 1)
                Fail("vehicle type " + std::to_string(i) +
                     " has no blockSize: no friend in its way would step aside, nor would it");
            // The own month table picks the believed type of a family: all class 1 would make
            // every type of a family equally likely and leave the choice to table order.
            bool ownTable = false;
            for (int m = 0; m < 47; ++m)
                ownTable = ownTable || t.Number(i, "availability", m) > 1;
            if (!ownTable)
                Fail("vehicle type " + std::to_string(i) + " has no month table of its own (all class 1)");
            if (t.Number(i, "passengerPlaces") < 0 || t.Number(i, "passengerPlaces") > 2)
                Fail("vehicle type " + std::to_string(i) + " carries more than 2 passenger units");
            // The traverse class sets how fast the turret turns and names its speed on the data
            // sheet: 0 to 4 for a turret, 5 for a gun laid with the hull.
            const double traverse = t.Number(i, "traverseClass");
            const bool turret = t.Number(i, "hasTurret") != 0;
            const bool gun = t.Number(i, "mainWeapon") != 221;
            if (traverse < 0 || traverse > 5)
                Fail("vehicle type " + std::to_string(i) + " has a traverse class outside 0..5");
            else if (turret && traverse == 5)
                Fail("vehicle type " + std::to_string(i) + " has a turret but traverse class 5 (no turret)");
            else if (!turret && gun && traverse != 5)
                Fail("vehicle type " + std::to_string(i) + " lays its gun with the hull: traverse class 5");
        }
        const TableData& names = T("gVehicleNameTable");
        for (int i = 0; i < names.rowCount; ++i)
            if (names.Listed(i)) {
                const double g = names.Number(i, "genericType");
                if (g < 428 || g > 431)
                    Fail("vehicle family " + std::to_string(i) + " has no generic type 428..431");
            }
    }

    void Forces()
    {
        const TableData& t = T("gForceTable");
        for (int i = 0; i < t.rowCount; ++i) {
            if (!t.Listed(i))
                continue;
            if (t.Number(i, "nation") > 8)
                Fail("force " + std::to_string(i) + " has a nation code above 8");
            Ref("gForceTable", i, "period", "gUnitPeriodTable", t.Number(i, "period"));
            Ref("gForceTable", i, "vehiclePeriod", "gUnitPeriodTable", t.Number(i, "vehiclePeriod"));
        }
    }

    // The air-support rules divide by the speed and know gun classes 9 to 18 and ordnance kinds
    // 1 to 8 and 20 only.
    void Aircraft()
    {
        const TableData& t = T("gAircraftTypeTable");
        for (int i = 0; i < t.rowCount; ++i) {
            if (!t.Listed(i))
                continue;
            const std::string name = "aircraft type " + std::to_string(i);
            if (t.Number(i, "role") < 0 || t.Number(i, "role") > 4)
                Fail(name + " has a role outside 0..4");
            if (t.Number(i, "speed") < 1)
                Fail(name + " has no speed");
            if (t.Number(i, "durability") < 1)
                Fail(name + " has no durability");
            for (int m = 0; m < 3; ++m) {
                const double g = t.Number(i, "gunClass", m);
                if (g != 0 && (g < 9 || g > 18))
                    Fail(name + " has a gun class outside 9..18");
                const double k = t.Number(i, "ordnanceKind", m);
                if (k != 0 && (k < 1 || (k > 8 && k != 20)))
                    Fail(name + " has an ordnance kind outside 1..8 and 20");
                if (k != 0 && t.Number(i, "ordnanceCount", m) < 1)
                    Fail(name + " has an ordnance load without rounds");
            }
        }
    }

    void SmallArms()
    {
        int bad = -1;
        if (!SubstitutionChainsEnd(T("gSmallArmTable"), kSubstitutionChoices, bad))
            Fail("small arm " + std::to_string(bad) + " starts a substitution chain that loops");
    }

    const GameDataSet& set_;
    std::vector<std::string>& errors_;
};

} // namespace

const SubstitutionChoices& SmallArmSubstitutionChoices()
{
    return kSubstitutionChoices;
}

// Follows every substitution a small arm can take; a chain that comes back to a code it passed
// would never end when the arm is resolved.
bool SubstitutionChainsEnd(const TableData& t, const SubstitutionChoices& choices, int& badCode)
{
    std::function<bool(int, std::set<int>&)> walk = [&](int code, std::set<int>& path) {
        if (!path.insert(code).second)
            return false;
        const auto it = choices.find(code);
        if (it != choices.end())
            for (int r : it->second)
                if (r != code && t.Number(r, "substitution") != 0 && !walk(r, path))
                    return false;
        path.erase(code);
        return true;
    };
    for (int i = 0; i < t.rowCount; ++i) {
        std::set<int> path;
        if (t.Listed(i) && !walk(i, path)) {
            badCode = i;
            return false;
        }
    }
    return true;
}

bool CheckGameData(const GameDataSet& set, std::vector<std::string>& errors)
{
    errors.clear();
    Checker(set, errors).Run();
    return errors.empty();
}

double StrikingVelocity(double muzzleVelocity, double calibre, double mass, double drag, double range)
{
    if (mass <= 0)
        mass = 14;
    return muzzleVelocity * std::exp(-1.8616887591498678e-10 * range * calibre * calibre * drag / mass);
}

double SimplePenetrationEstimate(const GameDataSet& set, int weapon, int roundRow, double range)
{
    const TableData& w = *set.Find("gWeaponTable");
    const TableData& r = *set.Find("gRoundTable");
    const int kind = static_cast<int>(r.Number(roundRow, "kind"));
    const int weaponKind = static_cast<int>(w.Number(weapon, "kind"));
    const double massLb = r.Number(roundRow, "mass");
    const double factor = r.Number(roundRow, "factor");
    if (kind == 4 || kind == 5)
        return 0;
    // Charges and launchers that defeat any armour of the period.
    for (int always : {193, 195, 197, 198, 199, 201})
        if (weapon == always)
            return 9999;
    if (weaponKind == 9)
        return (1 - std::pow(0.2, 0.07)) * 300;
    // Projectors, charges and mortars: the charge's own figure from its factor and mass.
    if (weaponKind == 5 || weaponKind == 8 || weapon == 209)
        return std::sqrt(std::max(0.0, factor * massLb)) * 9.75;
    if (kind == 3)
        return factor;
    if (kind != 1 && kind != 2)
        return 0;
    double v0 = 0;
    for (int p = 0; p < 7; ++p)
        if (w.Number(weapon, "roundRow", p) == roundRow)
            v0 = w.Number(weapon, "muzzleVelocity", p);
    double calibre = w.Number(weapon, "calibre");
    if (calibre <= 0)
        return 0;
    const double v = StrikingVelocity(v0, calibre, massLb, r.Number(roundRow, "drag"), range);
    // A tungsten core strikes with the mass and diameter of the core.
    double mass = massLb * 0.45359237;
    if (kind == 2) {
        calibre *= 0.571;
        mass *= 0.4;
    }
    return 0.272 * std::pow(mass, 0.71) * std::pow(v, 1.43) / std::pow(calibre, 1.07) *
           (factor > 0 ? factor : 1.0);
}

void WriteGameDataReport(const GameDataSet& set, std::ostream& out, PenetrationEstimate estimate)
{
    static const char* kRoundKinds[] = {"HE", "AP", "tungsten", "hollow", "canister", "smoke"};
    const TableData& w = *set.Find("gWeaponTable");
    const TableData& r = *set.Find("gRoundTable");
    char line[256];
    out << "Weapons and rounds: penetration of vertical plate (mm) at 100, 500 and 1000 m (estimate)\n";
    for (int i = 0; i < w.rowCount; ++i) {
        if (!w.Listed(i) || w.Number(i, "roundRow", 0) < 1)
            continue;
        std::snprintf(line, sizeof line, "%3d %-28s %6.1f mm L/%-3.0f\n", i, w.Label(i).c_str(),
                      w.Number(i, "calibre"), w.Number(i, "barrelLength"));
        out << line;
        for (int p = 0; p < 7 && w.Number(i, "roundRow", p) >= 1; ++p) {
            const int row = static_cast<int>(w.Number(i, "roundRow", p));
            const int kind = static_cast<int>(r.Number(row, "kind"));
            if (w.Number(i, "kind") == 7) {
                // A sniper's round holds the size of its aimed shot where others hold their weight.
                std::snprintf(
                    line, sizeof line,
                    "      row %3d aimed    %4.0f-%4.0f %5.0f m/s  shot size %4.0f (no penetration)\n", row,
                    r.Number(row, "firstDate"), r.Number(row, "lastDate"), w.Number(i, "muzzleVelocity", p),
                    r.Number(row, "mass"));
                out << line;
                continue;
            }
            std::snprintf(
                line, sizeof line, "      row %3d %-8s %4.0f-%4.0f %5.0f m/s %6.2f lb  %5.0f %5.0f %5.0f\n",
                row, kind >= 0 && kind < 6 ? kRoundKinds[kind] : "?", r.Number(row, "firstDate"),
                r.Number(row, "lastDate"), w.Number(i, "muzzleVelocity", p), r.Number(row, "mass"),
                estimate(set, i, row, 100), estimate(set, i, row, 500), estimate(set, i, row, 1000));
            out << line;
        }
    }
    const TableData& v = *set.Find("gVehicleTypeTable");
    out << "\nVehicles: armour mm/degrees from vertical (turret, upper hull, lower hull)\n";
    for (int i = 0; i < v.rowCount; ++i) {
        if (!v.Listed(i))
            continue;
        auto plate = [&](int face, int loc) {
            const int e = face * 3 + loc;
            return std::to_string(static_cast<int>(v.Number(i, "armour", e))) + "/" +
                   std::to_string(static_cast<int>(v.Number(i, "slope", e)));
        };
        std::snprintf(line, sizeof line, "%3d %-24s front %7s %7s %7s  side %7s %7s %7s  roof %2.0f\n", i,
                      v.Text(i, "name").c_str(), plate(0, 0).c_str(), plate(0, 1).c_str(),
                      plate(0, 2).c_str(), plate(1, 0).c_str(), plate(1, 1).c_str(), plate(1, 2).c_str(),
                      v.Number(i, "roofTurret"));
        out << line;
    }
}

void WriteDefaultFields(const GameDataSet& set, std::ostream& out)
{
    for (const TableData& table : set.tables) {
        const TableDef& def = *table.def;
        const auto listed = std::count(table.listed.begin(), table.listed.end(), true);
        const std::vector<DefaultField> fields = FieldsAtTheirDefault(table);
        out << def.source << " (" << def.global << "): " << listed << " rows listed, " << fields.size()
            << " of " << def.fields.size() << " fields at their default\n";
        size_t width = 0;
        for (const DefaultField& d : fields)
            width = std::max(width, d.field->name.size() +
                                        (d.field->isArray ? 2 + std::to_string(d.field->count).size() : 0));
        for (const DefaultField& d : fields) {
            std::string name = d.field->name;
            if (d.field->isArray)
                name += "[" + std::to_string(d.field->count) + "]";
            const std::string value = d.field->defaultValue.empty() ? "\"\"" : d.field->defaultValue;
            char line[256];
            std::snprintf(line, sizeof line, "  %-*s %-8s default %-8s %s\n", static_cast<int>(width),
                          name.c_str(), FieldTypeName(d.field->type), value.c_str(),
                          d.hasColumn ? "in every row" : "no column");
            out << line;
        }
    }
}
