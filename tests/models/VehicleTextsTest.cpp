// The status label and the hit report over a vehicle, as tables of cases.
#include <string>

#include "VehicleFixture.h"
#include "battle/BattleEvent.h"
#include "battle/ReplayClock.h"
#include "map/LabelAtPoint.h"
#include "models/VehicleHitRecord.h"
#include "tests/support/TestRow.h"

namespace {

// The tests work mainly on one tank and read its texts through Label(). Type rows are shared data
// outside the fixture, so a test that changes one puts it back.
class VehicleTexts : public VehicleDrawFixture {
  protected:
    void SetUp() override
    {
        VehicleDrawFixture::SetUp();
        tank = AddVehicle(kPanzerIV, kGermanForce);
        Reset();
    }
    // Brings the tank to the state that gives an empty label: in action, calm, mobile, gun whole
    // and a full main load. Only counter 0 is filled, so the ammunition cases turn on that one
    // alone. The type row and the stored hit record aren't touched.
    void Reset()
    {
        tank->active = 1;
        tank->bailedOut = 0;
        // -1 means no bail-out is under way; 0 already shows "Bailing Out".
        tank->bailOutDelay = -1;
        tank->stress = 0.0f;
        tank->immobilised = 0;
        tank->bogged = 0;
        tank->gunDestroyed = 0;
        for (uint16_t& a : tank->ammunition)
            a = 0;
        tank->ammunition[0] = static_cast<uint16_t>(tank->Type().mainWeaponLoad);
        tank->spottedLevel = 5;
        tank->contactLost = 0;
    }
    // Calls one of the text methods and joins the result as line1/style1|line2/style2, such as
    // "Shaken/2|/0". The count tells whether a label was added: gLabelAtPoint isn't cleared here,
    // so without that test an older text could pass for a new one.
    std::string Label(void (VehicleUnit::*op)())
    {
        const int before = gLabelAtPoint.count;
        (tank->*op)();
        if (gLabelAtPoint.count == before)
            return "none";
        return gLabelAtPoint.line1 + "/" + std::to_string(gLabelAtPoint.style1) + "|" + gLabelAtPoint.line2 +
               "/" + std::to_string(gLabelAtPoint.style2);
    }
    VehicleUnit* tank = nullptr;
};

// Gives a stress that falls in the wanted morale level, 100 for level 4 for instance. morale must
// be 0 to 7.
float StressFor(int morale)
{
    static const float kStress[8] = {0.0f, 10.0f, 30.0f, 60.0f, 100.0f, 350.0f, 600.0f, 900.0f};
    return kStress[morale];
}

TEST_F(VehicleTexts, StatusLabel)
{
    const int16_t load = tank->Type().mainWeaponLoad;
    // With 8 or more, a quarter of the load is at least 2, so the "a quarter" case still has
    // rounds left and shows "Low Ammo", not "Out of Ammo".
    ASSERT_GE(load, 8);
    struct Case {
        const char* what;
        // A plain function pointer can't hold a lambda with captures, which is why the load comes
        // in as an argument.
        void (*set)(VehicleUnit&, int16_t);
        const char* label;
    } cases[] = {
        {"ready", [](VehicleUnit&, int16_t) {}, "/0|/0"},
        {"knocked out", [](VehicleUnit& v, int16_t) { v.active = 0, v.bailedOut = 1; }, "Knocked out/0|/0"},
        // Out of action with the crew still inside: the unit's active test no longer holds.
        {"abandoned", [](VehicleUnit& v, int16_t) { v.active = 0, v.contactLost = 1; }, "Abandoned/0|/0"},
        {"bailing out", [](VehicleUnit& v, int16_t) { v.bailOutDelay = 0; }, "Bailing Out/0|/0"},
        {"morale 4", [](VehicleUnit& v, int16_t) { v.stress = StressFor(4); }, "Shaken/2|/0"},
        {"morale 3", [](VehicleUnit& v, int16_t) { v.stress = StressFor(3); }, "/0|/0"},
        {"shaken and stuck", [](VehicleUnit& v, int16_t) { v.stress = StressFor(4), v.immobilised = 1; },
         "Shaken, Immobilized/1|/0"},
        {"stuck alone", [](VehicleUnit& v, int16_t) { v.immobilised = 1; }, "Immobilized/1|/0"},
        {"routed and bogged", [](VehicleUnit& v, int16_t) { v.stress = StressFor(7), v.bogged = 1; },
         "Routed, Bogged/0|/0"},
        {"gun destroyed", [](VehicleUnit& v, int16_t) { v.gunDestroyed = 1; }, "/0|Gun Destroyed/0"},
        {"a quarter", [](VehicleUnit& v, int16_t l) { v.ammunition[0] = static_cast<uint16_t>(l / 4); },
         "/0|Low Ammo/2"},
        {"one more", [](VehicleUnit& v, int16_t l) { v.ammunition[0] = static_cast<uint16_t>(l / 4 + 1); },
         "/0|/0"},
        {"counter 5 not counted", [](VehicleUnit& v, int16_t) { v.ammunition[0] = 0, v.ammunition[5] = 9; },
         "/0|Out of Ammo/0"},
    };
    for (const Case& c : cases) {
        Reset();
        c.set(*tank, load);
        EXPECT_EQ(Label(&VehicleUnit::AppendStatusText), c.label) << c.what;
    }

    // A pillbox: immobilised shows nothing, bogged shows "Bogged".
    VehicleTypeRecord& type = TestRow(gVehicleTypeTable, tank->typeIndex);
    // Other vehicles of this type read the same row, so its class is kept here and put back before
    // the load is tested.
    const uint32_t cls = type.vehicleClass;
    type.vehicleClass = 6;
    Reset();
    tank->immobilised = 1;
    EXPECT_EQ(Label(&VehicleUnit::AppendStatusText), "/0|/0");
    // immobilised is still 1 here, yet only the bogged text appears.
    tank->bogged = 1;
    EXPECT_EQ(Label(&VehicleUnit::AppendStatusText), "Bogged/1|/0");
    // A load of 3: a threshold of 0, only "Out of Ammo".
    type.vehicleClass = cls;
    const int16_t keptLoad = type.mainWeaponLoad;
    // 3 / 4 is 0 in whole numbers, so one round left is already above the threshold.
    type.mainWeaponLoad = 3;
    Reset();
    tank->ammunition[0] = 1;
    EXPECT_EQ(Label(&VehicleUnit::AppendStatusText), "/0|/0");
    tank->ammunition[0] = 0;
    EXPECT_EQ(Label(&VehicleUnit::AppendStatusText), "/0|Out of Ammo/0");
    type.mainWeaponLoad = keptLoad;

    // An enemy under the reduced detail has no label.
    VehicleUnit* enemy = AddVehicle(kSherman, kUsForce);
    game_->SetFogOfWar(2);
    // The count is compared because the enemy must add no label at all; the empty "/0|/0" of the
    // tank is still a label.
    const int before = gLabelAtPoint.count;
    enemy->AppendStatusText();
    EXPECT_EQ(gLabelAtPoint.count, before);
    game_->SetFogOfWar(0);
}

TEST_F(VehicleTexts, HitReport)
{
    gReplayStep = 1000;
    struct Case {
        const char* what;
        VehicleHitRecord hit;
        const char* label;
    };
    // Makes a record for step 1000, where the replay stands. As the cases show, location 0 is the
    // turret, 1 the upper hull, 2 the lower hull, 3 and 4 the top, 5 the track; face 0 is front, 1
    // side, 2 rear; penetration 0 is a hit, 1 partial, 2 full.
    auto hit = [](int location, int face, int penetration, int casualties) {
        VehicleHitRecord h;
        h.step = 1000;
        h.location = location;
        h.face = face;
        h.penetration = penetration;
        h.casualties = casualties;
        return h;
    };
    VehicleHitRecord weak = hit(1, 0, 2, 0);
    weak.weakPoint = true;
    weak.damaged = true;
    VehicleHitRecord gun = hit(0, 1, 2, 2);
    gun.damaged = true;
    // With flaking, the one casualty is told as "crew hit" instead of "1 casualty".
    VehicleHitRecord flaking = hit(2, 2, 0, 1);
    flaking.flaking = true;
    VehicleHitRecord ricochet = hit(0, 0, 0, 0);
    ricochet.ricochet = true;
    // plainHit hides the place: the record says front turret, the label only "Hit".
    VehicleHitRecord plain = hit(0, 0, 0, 0);
    plain.plainHit = true;
    VehicleHitRecord track = hit(5, 0, 0, 0);
    track.immobilised = true;
    const Case cases[] = {
        {"weak point", weak, "Front upper hull penetration at weak point/3|Gun damaged/3"},
        {"top", hit(3, 1, 0, 0), "top hit/3|No serious damage/3"},
        {"gun and men", gun, "Side turret penetration/3|Gun damaged, 2 casualties/3"},
        {"one man", hit(4, 0, 1, 1), "top partial penetration/3|1 casualty/3"},
        {"flaking", flaking, "Rear lower hull hit/3|internal armor flaking - crew hit/3"},
        {"ricochet", ricochet, "Front turret hit/3|Ricochet/3"},
        {"plain", plain, "Hit/3|/3"},
        {"track", track, "Track hit/3|Immobilized/3"},
    };
    for (const Case& c : cases) {
        // Each record replaces the one before, so the cases need no Reset() between them.
        StoreLastHitRecord(*tank, c.hit);
        EXPECT_EQ(Label(&VehicleUnit::HitReportText), c.label) << c.what;
    }

    // The 161-step window.
    StoreLastHitRecord(*tank, hit(3, 1, 0, 0));
    // A hit at 1000 shows from its own step through 1160, 161 steps counting both ends; 999 and
    // 1161 lie just outside.
    for (int32_t step : {999, 1000, 1160, 1161}) {
        gReplayStep = step;
        const bool shown = step >= 1000 && step <= 1160;
        EXPECT_EQ(Label(&VehicleUnit::HitReportText) != "none", shown) << step;
    }
    // Back inside the window, since the hits stored below carry step 1000 again.
    gReplayStep = 1000;

    // Out of action after a penetration: knocked out.
    tank->active = 0;
    // The record also has a casualty, but "Knocked out" takes the second line in its place.
    StoreLastHitRecord(*tank, hit(1, 1, 2, 1));
    EXPECT_EQ(Label(&VehicleUnit::HitReportText), "Side upper hull penetration/3|Knocked out/3");
    Reset();

    // An unarmoured vehicle: only " hit".
    VehicleUnit* lorry = AddVehicle(7, kGermanForce);
    ASSERT_FALSE(lorry->IsArmored(0, 0));
    StoreLastHitRecord(*lorry, hit(1, 0, 0, 0));
    const int before = gLabelAtPoint.count;
    lorry->HitReportText();
    EXPECT_EQ(gLabelAtPoint.count, before + 1);
    // The record has a face and a location, but neither is named, and the space before "hit"
    // stays.
    EXPECT_EQ(gLabelAtPoint.line1, " hit");

    // A pillbox's report leaves the record as it was.
    VehicleTypeRecord& type = TestRow(gVehicleTypeTable, tank->typeIndex);
    const uint32_t cls = type.vehicleClass;
    type.vehicleClass = 6;
    VehicleHitRecord door = hit(1, 2, 0, 0);
    door.immobilised = true;
    StoreLastHitRecord(*tank, door);
    // Takes the raw bytes of the stored values and flags together with the report step, so a
    // change in any of them shows.
    auto bytes = [&] {
        std::string b(reinterpret_cast<const char*>(tank->hitReportValues), sizeof tank->hitReportValues);
        b.append(reinterpret_cast<const char*>(tank->hitReportFlags), sizeof tank->hitReportFlags);
        return b + std::to_string(tank->lastHitReportStep);
    };
    const std::string kept = bytes();
    // For class 6, location 1 reads as "door" and the immobilised flag isn't told. The comparison
    // that follows shows that the flag is left out of the text only, not cleared from the record.
    EXPECT_EQ(Label(&VehicleUnit::HitReportText), "Rear door hit/3|No serious damage/3");
    EXPECT_EQ(bytes(), kept);
    type.vehicleClass = cls;

    // An enemy under reduced detail: only the hit itself.
    VehicleUnit* enemy = AddVehicle(kSherman, kUsForce);
    enemy->spottedLevel = 5;
    game_->SetFogOfWar(2);
    // The same record gave the tank "Gun damaged, 2 casualties"; for the enemy the second line
    // stays empty.
    StoreLastHitRecord(*enemy, gun);
    const int n = gLabelAtPoint.count;
    enemy->HitReportText();
    EXPECT_EQ(gLabelAtPoint.count, n + 1);
    EXPECT_EQ(gLabelAtPoint.line1, "Side turret penetration");
    EXPECT_EQ(gLabelAtPoint.line2, "");
    game_->SetFogOfWar(0);
}

// The report as the replay hands it over: four small values (location, face, penetration,
// casualties) and the seven notice flags of the hit. A round that breaks up on the plate is told
// by the partial-hit notice; one that glances off by the deflection notice.
TEST_F(VehicleTexts, HitReportFromTheReplayEvent)
{
    gReplayStep = 1000;
    struct Case {
        const char* what;
        uint8_t values[4];
        // Both flags are indexes into the event's actionFlags, with -1 for none.
        int flag;
        int secondFlag;
        const char* label;
    };
    const Case cases[] = {
        {"broke up", {0, 0, 0, 0}, kPartialNotice, -1, "Front turret hit/3|Shell broke up/3"},
        {"broke up and flaking",
         {1, 1, 0, 0},
         kPartialNotice,
         kSpallNotice,
         "Side upper hull hit/3|Shell broke up, internal armor flaking/3"},
        {"glanced off", {2, 2, 0, 0}, kDeflectionNotice, -1, "Rear lower hull hit/3|Ricochet/3"},
        {"nothing told", {0, 1, 0, 0}, -1, -1, "Side turret hit/3|No serious damage/3"},
    };
    for (const Case& c : cases) {
        // A new event for each case, so a notice set for one doesn't carry into the next.
        BattleEvent event;
        event.kind = BattleEvent::EventUnitAction;
        event.dueStep = 1000;
        event.actionUnit = tank;
        for (int i = 0; i < 4; ++i)
            event.actionValues[i] = c.values[i];
        for (int f : {c.flag, c.secondFlag})
            if (f >= 0)
                event.actionFlags[f] = 1;
        // The event goes in through ApplyHitReport and comes back out through HitReportText, where
        // the test above stored its records directly.
        tank->ApplyHitReport(&event);
        EXPECT_EQ(Label(&VehicleUnit::HitReportText), c.label) << c.what;
    }
}

} // namespace
