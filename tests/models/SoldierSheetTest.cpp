// The figures as a person sees them: squads at every level of detail, the carried men's poses,
// every figure kind's weapon and the crewed guns, saved as soldiers.png beside the test binary.
#include <cmath>
#include <vector>

#include "SoldierFixture.h"
#include "support/PngWriter.h"
#include "tests/support/TestRow.h"

namespace {

constexpr uint16_t kBackground = 0x8E6B;
constexpr int kTeamType = 701;
constexpr int kSquadOfThree = 760;

class SoldierSheet : public SoldierFixture {
  protected:
    // A one-figure team of the figure kind, with the squad's weapon numbers.
    InfantryUnit* AddTeam(uint32_t figureKind, float px, float py, int row)
    {
        InfantryTypeRecord& t = MakeType(figureKind, 221, row);
        t.category = 0;
        return Add(row, px, py, 270.0f);
    }
    // A fresh band: the background colour and the far depth, so nothing of the last band hides
    // what the next one draws.
    void ClearBand()
    {
        ClearFrame(kBackground);
        device().ClearDepth({0, 0, 800, 600}, 1.0f);
    }
    void Band(std::vector<uint16_t>& sheet)
    {
        renderer().DrawDeferredPool();
        const std::vector<uint16_t> frame = Frame();
        sheet.insert(sheet.end(), frame.begin(), frame.end());
        ClearBand();
    }
    uint16_t PixelAt(const std::vector<uint16_t>& frame, float wx, float wy, float wz)
    {
        float sx = wx, sy = wy;
        if (!renderer().ProjectPoint(&sx, &sy, wz, false))
            return 0;
        const int ix = static_cast<int>(sx), iy = static_cast<int>(sy);
        if (ix < 0 || iy < 0 || ix >= 800 || iy >= 600)
            return 0;
        return frame[static_cast<size_t>(iy) * 800 + static_cast<size_t>(ix)];
    }
};

TEST_F(SoldierSheet, FiguresAtEveryLevelPoseAndWeapon)
{
    ClearBand();
    std::vector<uint16_t> sheet;
    const float sizes[7] = {0.02f, 0.008f, 0.005f, 0.004f, 0.003f, 0.0022f, 0.0015f};

    // The head of a level-0 figure and the air above it, the eye level with his chest.
    {
        InfantryUnit* man = AddTeam(0, 200.0f, 200.0f, kTeamType);
        LookFrom(200.0f, 197.0f, 1.0f, 200.0f, 200.0f, 1.0f);
        DrawPlaced(*man, 0.02f);
        renderer().DrawDeferredPool();
        const std::vector<uint16_t> frame = Frame();
        const float top = ground_ + 127.0f * kModelScale;
        EXPECT_NE(PixelAt(frame, 200.0f, 200.0f, top), kBackground) << "the top of the helmet";
        EXPECT_EQ(PixelAt(frame, 200.0f, 200.0f, ground_ + 146.0f * kModelScale), kBackground);
        battle_->UnitList().Remove(man, true);
        ClearBand();
    }

    // Squads at levels 0 to 3, then 4 to 6, from 7 m; the shadows darken the ground. A squad of
    // riflemen stands for itself with one figure; one carrying a support weapon shows three
    // groups, two of them drawn while the third squad member is not shown.
    MakeType(4, 221, kSquadOfThree);
    game_->SetOption(kOptionThirdSquadMember, 0);
    for (int band = 0; band < 2; ++band) {
        LookFrom(204.5f, 192.0f, 2.2f, 204.5f, 200.0f, 0.6f);
        for (int i = 0; i < 4 && band * 4 + i < 7; ++i) {
            InfantryUnit* squad = Add(kSquadOfThree, 200.0f + 3.0f * static_cast<float>(i), 200.0f, 270.0f);
            squad->figureAngle = 90.0f;
            for (auto& offset : squad->figureOffset)
                offset[0] = offset[1] = 0.0f;
            DrawPlaced(*squad, sizes[band * 4 + i]);
        }
        if (band == 0) {
            // The first squad's two men stand 1.2 m west and east of its point; the ground just
            // beside each man's feet on the eye's side lies in his shadow, the bare ground between
            // them (the squad's own point) does not.
            renderer().DrawDeferredPool();
            const std::vector<uint16_t> frame = Frame();
            EXPECT_EQ(PixelAt(frame, 200.0f, 199.75f, ground_), kBackground);
            for (float manX : {198.8f, 201.2f}) {
                SCOPED_TRACE(manX);
                const uint16_t shaded = PixelAt(frame, manX + 0.15f, 199.75f, ground_);
                EXPECT_LT(shaded & 0x1F, kBackground & 0x1F) << "the shadow darkens the ground";
                EXPECT_EQ(PixelAt(frame, manX - 0.6f, 199.75f, ground_), kBackground);
            }
        }
        Band(sheet);
    }

    // Poses 0 to 9 of a carried man, seated where the pose allows.
    LookFrom(205.4f, 193.0f, 1.4f, 205.4f, 200.0f, 0.8f);
    for (int pose = 0; pose <= 9; ++pose) {
        InfantryUnit* man = AddTeam(0, 200.0f + 1.2f * static_cast<float>(pose), 200.0f, kTeamType);
        man->SetPose(pose, 0.0f, pose % 2 == 1);
        DrawPlaced(*man, 0.02f);
    }
    Band(sheet);

    // Each figure kind's weapon, 0 to 13.
    LookFrom(205.85f, 193.5f, 1.4f, 205.85f, 200.0f, 0.8f);
    for (uint32_t kind = 0; kind <= 13; ++kind) {
        InfantryUnit* man = AddTeam(kind, 200.0f + 0.9f * static_cast<float>(kind), 200.0f,
                                    kTeamType + 1 + static_cast<int>(kind));
        man->orderType = 0;
        man->figurePose.shoulderRaiseRight[0] = 40.0f;
        man->figurePose.elbowBendRight[0] = 50.0f;
        man->figurePose.weaponPitch[0] = 80.0f;
        DrawPlaced(*man, 0.02f);
    }
    Band(sheet);

    // Gun 1, gun 2, the placeholder and the four sized classes.
    LookFrom(209.0f, 188.0f, 4.0f, 209.0f, 200.0f, 0.5f);
    const int guns[3][2] = {{4, 4}, {4, 2}, {4, 2}};
    for (int i = 0; i < 3; ++i) {
        WeaponRecord& w = TestRow(gWeaponTable, kTestWeapon + i);
        std::memcpy(&w, gWeaponTable.Find(guns[i][0]), sizeof w);
        w.figureModel = static_cast<uint32_t>(guns[i][1]);
        InfantryTypeRecord& t = MakeType(9, static_cast<uint32_t>(kTestWeapon + i), kTestType + 20 + i);
        t.category = 0;
        InfantryUnit* gun =
            Add(kTestType + 20 + i, 200.0f + 4.5f * static_cast<float>(i), 200.0f, 60.0f, kGermanForce);
        if (i == 2)
            gun->spottedLevel = 3;
        DrawPlaced(*gun, 0.02f);
    }
    const float calibres[4] = {50.0f, 60.0f, 81.0f, 120.0f};
    for (int c = 0; c < 4; ++c) {
        WeaponRecord& w = TestRow(gWeaponTable, kTestWeapon + 3 + c);
        std::memcpy(&w, gWeaponTable.Find(7), sizeof w);
        w.calibre = calibres[c];
        InfantryTypeRecord& t = MakeType(9, static_cast<uint32_t>(kTestWeapon + 3 + c), kTestType + 23 + c);
        t.category = 0;
        InfantryUnit* mortar = Add(kTestType + 23 + c, 213.0f + 2.2f * static_cast<float>(c), 201.0f, 60.0f);
        DrawPlaced(*mortar, 0.02f);
    }
    const int depth = renderer().StackDepth();
    EXPECT_TRUE(renderer().backFaceCulling);
    EXPECT_TRUE(renderer().cullingSense);
    EXPECT_EQ(renderer().CurrentColor() >> 24, 0xFFu);
    EXPECT_EQ(depth, renderer().StackDepth());
    Band(sheet);

    const int bands = static_cast<int>(sheet.size() / (800 * 600));
    EXPECT_EQ(bands, 5);
    int changed = 0;
    for (uint16_t p : sheet)
        changed += p != kBackground;
    EXPECT_GT(changed, 20000);
    EXPECT_TRUE(WritePng565("soldiers.png", sheet.data(), 800, 600 * bands, 800));
}

TEST_F(SoldierSheet, ARiflemanSeenFromHisLeftAtTheClosestLevel)
{
    // A rifleman facing south, seen from the east (his left) at the closest level, and from the
    // west: either side shows the butt at the stock's end and the barrel at the muzzle's. Saved as
    // rifleman-left.png and rifleman-right.png.
    for (int side = 0; side < 2; ++side) {
        ClearBand();
        InfantryUnit* man = AddTeam(0, 200.0f, 200.0f, kTeamType);
        man->orderType = 0;
        man->figurePose.shoulderRaiseRight[0] = 40.0f;
        man->figurePose.elbowBendRight[0] = 50.0f;
        man->figurePose.weaponPitch[0] = 80.0f;
        const float eyeX = side == 0 ? 201.6f : 198.4f;
        LookFrom(eyeX, 199.4f, 1.3f, 200.0f, 199.6f, 1.05f);
        DrawPlaced(*man, 0.02f);
        renderer().DrawDeferredPool();
        const std::vector<uint16_t> frame = Frame();
        int changed = 0;
        for (uint16_t p : frame)
            changed += p != kBackground;
        EXPECT_GT(changed, 5000);
        EXPECT_TRUE(
            WritePng565(side == 0 ? "rifleman-left.png" : "rifleman-right.png", frame.data(), 800, 600, 800));
        battle_->UnitList().Remove(man, true);
    }
}

} // namespace
