/*
 * Copies one infantry unit's common fields onto a fresh unit and checks which values cross over,
 * that the name is duplicated, and what stays with the source; copying a unit onto itself must
 * leave its name intact.
 */
#include "opponent/UnitCopy.h"
#include "../unitkinds/InfantryFixture.h"

namespace {

class UnitCopyTest : public InfantryFixture {};

TEST_F(UnitCopyTest, CopiesTheCommonStateAndKeepsWhatEachUnitOwns)
{
    MakeTeam(5);
    InfantryUnit* from = Make(kTestType, kUsForce, 120.0f, 80.0f);
    from->stress = 77.0f;
    from->casualties = 2;
    from->waypointCount = 1;
    from->waypoints[0].x = 140.0f;
    from->ammunition[4] = 9;
    from->nameCode = Unit::kOwnNameCode;
    from->ownName = new PString15("Baker");
    from->killTally.first = 3;
    from->killTally.AddEntry(12);

    InfantryUnit to;
    CopyUnitCoreFields(&to, from);
    EXPECT_FLOAT_EQ(to.x, 120.0f);
    EXPECT_FLOAT_EQ(to.y, 80.0f);
    EXPECT_FLOAT_EQ(to.stress, 77.0f);
    EXPECT_EQ(to.casualties, 2);
    EXPECT_EQ(to.typeIndex, from->typeIndex);
    EXPECT_EQ(to.waypointCount, 1);
    EXPECT_FLOAT_EQ(to.waypoints[0].x, 140.0f);
    EXPECT_EQ(to.ammunition[4], 9);
    ASSERT_NE(to.ownName, nullptr);
    EXPECT_NE(to.ownName, from->ownName);
    EXPECT_STREQ(to.ownName->CString(), "Baker");
    EXPECT_EQ(to.killTally.first, 3);
    // The tally's first value, 3, comes across but the entry 12 added to the source does not, so
    // the copy has no entry list.
    EXPECT_EQ(to.killTally.Entries(), nullptr);
    EXPECT_EQ(to.ownedObject, nullptr);
    // Copying onto itself changes nothing.
    CopyUnitCoreFields(from, from);
    EXPECT_STREQ(from->ownName->CString(), "Baker");
}

} // namespace
