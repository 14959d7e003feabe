// The infantry's own state copied from one unit to another: a team split off a squad, and the
// computer's trial copy of a unit.
#include <algorithm>
#include <iterator>

#include "unitkinds/InfantryUnit.h"

namespace {

template <typename T, size_t N> void CopyArray(T (&to)[N], const T (&from)[N])
{
    std::copy(std::begin(from), std::end(from), std::begin(to));
}

} // namespace

void InfantryUnit::CopyOwnFields(const InfantryUnit& from)
{
    if (&from == this)
        return;
    carrier = from.carrier;
    boardingVehicle = from.boardingVehicle;
    parentVehicle = from.parentVehicle;
    splitPartner = from.splitPartner;
    streamWord = from.streamWord;
    sewerCounter = from.sewerCounter;
    fitness = from.fitness;
    isLargerHalf = from.isLargerHalf;
    fireState = from.fireState;
    hiding = from.hiding;
    onSkis = from.onSkis;
    antitankCount = from.antitankCount;
    assaultLevel = from.assaultLevel;
    explosiveCount = from.explosiveCount;
    CopyArray(memberSmallArms, from.memberSmallArms);
    CopyArray(memberCounts, from.memberCounts);
    CopyArray(turnStartBarrageFlags, from.turnStartBarrageFlags);
    CopyArray(turnStartBarrage, from.turnStartBarrage);
    aimTimer = from.aimTimer;
    callTimer = from.callTimer;
    spotterMarkX = from.spotterMarkX;
    spotterMarkY = from.spotterMarkY;
    spotterShotCount = from.spotterShotCount;
    firedWhileMoving = from.firedWhileMoving;
    captured = from.captured;
    freed = from.freed;
    antitankWeapon = from.antitankWeapon;
    orderType = from.orderType;
    figurePose = from.figurePose;
    CopyArray(figureScale, from.figureScale);
    figureSeed = from.figureSeed;
    figureAngle = from.figureAngle;
    for (int j = 0; j < kFigures; ++j) {
        CopyArray(figureOffset[j], from.figureOffset[j]);
        CopyArray(figureDrift[j], from.figureDrift[j]);
    }
    CopyArray(figureHeightScale, from.figureHeightScale);
    casualtyMark = from.casualtyMark;
    CopyArray(storedInfantryLinks, from.storedInfantryLinks);
}
