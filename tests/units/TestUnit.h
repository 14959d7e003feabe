#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "framework/FileStream.h"
#include "framework/PString.h"
#include "units/Unit.h"
#include "units/UnitFactory.h"

// The smallest concrete unit: what the kinds must supply, plus a few answers a test can set.
class TestUnit : public Unit {
  public:
    explicit TestUnit(int32_t unitKind = kInfantry) : Unit(unitKind) {}

    void TakeHit(float, int32_t, ShotRecord*) override {}
    void AppendDisplayName(PString&, bool) override {}
    void Draw(bool, float, float) override {}

    int32_t GetRemainingMen() override { return men - casualties; }
    bool HasFiringWeapon(bool, bool) override { return firingWeapon; }
    bool CanEnter(float px, float py, int32_t flags) override
    {
        ++enterAsked;
        return canEnter ? canEnter(px, py) : Unit::CanEnter(px, py, flags);
    }
    int32_t GetWeapon(int32_t* weaponOut, int32_t* shotKind, int32_t variant) override
    {
        Unit::GetWeapon(weaponOut, shotKind, variant);
        if (weaponOut)
            *weaponOut = weapon;
        return 0;
    }
    void ScoreAgainst(Unit* other, bool) override
    {
        const float score = scoreOf ? scoreOf(other) : 0.0f;
        if (score > gBestTargetScore) {
            gBestTargetScore = score;
            gBestTargetUnit = other;
        }
    }
    bool IsWithinWeaponRange(float distance, int32_t, float factor) override
    {
        return distance <= weaponRange * factor;
    }
    bool HasWeapon(int32_t) override { return hasWeapon; }
    bool IsArmored(int32_t, int32_t) override { return armoured; }
    bool IsArtillerySpotter() override { return artillerySpotter; }
    bool CanUseTopWeapon(bool*) override { return openTop; }
    bool IsCaptured() override { return captured; }
    bool IsPassenger(bool) override { return passenger; }
    // A unit whose kind counts it as still on the field while its present byte is clear (a
    // knocked-out vehicle that has not burned out) answers yes here.
    bool IsPresent() override { return presentByKind || Unit::IsPresent(); }
    int32_t ComputeSpottedLevel(bool, Unit*) override { return proposedLevel; }
    bool IsHeadquarters(int32_t* level) override
    {
        if (level)
            *level = headquartersLevel;
        return headquartersLevel > 0;
    }
    float GetAimTime(bool, bool) override { return aimSeconds; }
    float GetSpottingRange(Unit*) override { return signature; }
    // Open ground everywhere unless a test says otherwise.
    float GetMoveSpeed(float*) override { return moveSpeedAt ? moveSpeedAt(x, y) : 1.0f; }
    BattleEvent* SaveSnapshot() override
    {
        ++snapshots;
        return Unit::SaveSnapshot();
    }

    int32_t men = 4;
    int32_t weapon = weaponByDefault;
    inline static int32_t weaponByDefault = kNoWeapon;
    // New units start with this answer, so that units the factory makes can carry barrels.
    inline static bool firingByDefault = false;
    bool firingWeapon = firingByDefault;
    // Reach of the unit's weapon in metres; far enough for every test that does not set it.
    float weaponRange = 1.0e6f;
    bool hasWeapon = false;
    bool armoured = false;
    bool artillerySpotter = false;
    // A crew position open to the air: the hatches open and close.
    bool openTop = false;
    bool captured = false;
    // Riding a carrier.
    bool passenger = false;
    bool presentByKind = false;
    int32_t proposedLevel = 0;
    int32_t headquartersLevel = 0;
    float aimSeconds = 0.1f;
    // How far the unit shows to an observer, in metres.
    float signature = 0.0f;
    int enterAsked = 0;
    std::function<bool(float, float)> canEnter;
    std::function<float(Unit*)> scoreOf;
    std::function<float(float, float)> moveSpeedAt;
    int snapshots = 0;
};

// Makes the factory build test units for all four kind bytes while it lives.
class TestUnitKinds {
  public:
    TestUnitKinds()
    {
        RegisterUnitKind(0, [] { return static_cast<Unit*>(new TestUnit(Unit::kInfantry)); });
        RegisterUnitKind(1, [] { return static_cast<Unit*>(new TestUnit(Unit::kVehicle)); });
        RegisterUnitKind(2, [] { return static_cast<Unit*>(new TestUnit(Unit::kFortification)); });
        RegisterUnitKind(3, [] { return static_cast<Unit*>(new TestUnit(Unit::kAircraft)); });
    }
    ~TestUnitKinds()
    {
        for (int kind = 0; kind < 4; ++kind)
            RegisterUnitKind(kind, nullptr);
    }
    TestUnitKinds(const TestUnitKinds&) = delete;
    TestUnitKinds& operator=(const TestUnitKinds&) = delete;
};

// Writes through a FileStream to a file and gives the bytes back.
inline std::vector<unsigned char> WrittenBytes(const std::string& path,
                                               const std::function<void(FileStream&)>& write)
{
    {
        FileStream out;
        if (!out.OpenPath(path.c_str(), true, 0))
            return {};
        write(out);
        out.Close();
    }
    std::vector<unsigned char> bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(file)) != EOF)
            bytes.push_back(static_cast<unsigned char>(c));
        std::fclose(file);
    }
    return bytes;
}

// The unit's whole record, or its base part alone, as written to the file at path.
inline std::vector<unsigned char> WrittenUnitRecord(const std::string& path, Unit& unit,
                                                    bool baseOnly = false)
{
    return WrittenBytes(path, [&](FileStream& out) {
        if (baseOnly)
            unit.Unit::Write(out);
        else
            unit.Write(out);
    });
}

// Writes the bytes to a file and reads them back as one unit's record, its kind byte first (the
// owner reads that byte); whether the stream kept clear of errors.
inline bool ReadUnitRecord(const std::string& path, Unit& unit, const std::vector<unsigned char>& bytes)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        if (!bytes.empty())
            std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 0))
        return false;
    in.ReadUInt8();
    unit.Read(in);
    const bool ok = !in.HasError();
    in.Close();
    return ok;
}
