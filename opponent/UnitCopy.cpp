/*
 * Overwrites the shared state of one existing unit with that of another by plain assignment, so
 * the receiver stays the same object while its position, orders and progress become the source's.
 * CopyUnitCoreFields does the work and hands the two tallies to a helper that moves only their
 * counts. The own name is the one field that needs memory handling, being freed and allocated
 * anew. Nothing copies the object as a whole, so a field added to Unit stays behind until it gets
 * a line here.
 */
#include "opponent/UnitCopy.h"

#include <algorithm>
#include <iterator>

#include "framework/PString.h"
#include "units/Unit.h"

namespace {

// Takes the counts one by one because assigning the whole tally would also reach its entry lists,
// which must stay with their own unit. Used for both the kill and the hit tally.
void CopyTallyCounts(KillTally& to, const KillTally& from)
{
    to.first = from.first;
    to.second = from.second;
    std::copy(std::begin(from.small), std::end(from.small), std::begin(to.small));
}

} // namespace

// The receiver must already be a constructed unit, since its old name is deleted on the way and
// what isn't assigned here keeps its previous value.
void CopyUnitCoreFields(Unit* to, const Unit* from)
{
    // A null on either side leaves both units untouched. The self test matters as well: with one
    // unit on both sides, the name would be deleted below and then read again as the source.
    if (!to || !from || to == from)
        return;
    to->centreX = from->centreX;
    to->centreY = from->centreY;
    to->centreZ = from->centreZ;
    to->halfX = from->halfX;
    to->halfY = from->halfY;
    to->halfZ = from->halfZ;

    // References to other units are taken over as they stand, so both units now refer to the same
    // target and headquarters. A caller copying a whole group has to redirect them itself if the
    // copies should refer to each other.
    to->target = from->target;
    to->turnStartTarget = from->turnStartTarget;
    to->orderedTarget = from->orderedTarget;
    to->headquarters = from->headquarters;
    to->linkedUnit = from->linkedUnit;
    to->leadership = from->leadership;
    to->x = from->x;
    to->y = from->y;
    to->facing = from->facing;
    to->barrelElevation = from->barrelElevation;
    to->wantedBarrelElevation = from->wantedBarrelElevation;
    to->timeStamp = from->timeStamp;
    to->heightAboveGround = from->heightAboveGround;
    to->casualties = from->casualties;
    to->recordedCasualties = from->recordedCasualties;
    to->stress = from->stress;
    to->active = from->active;
    to->immobilised = from->immobilised;
    to->weaponKnockedOut = from->weaponKnockedOut;
    to->pendingChange = from->pendingChange;
    to->word = from->word;
    to->areaTarget = from->areaTarget;
    to->turnStartAreaTarget = from->turnStartAreaTarget;
    to->smokeFire = from->smokeFire;
    to->turnStartSmokeFire = from->turnStartSmokeFire;
    to->offMapFire = from->offMapFire;
    to->keepTarget = from->keepTarget;
    to->hide = from->hide;
    to->turnStartHide = from->turnStartHide;
    to->spotterCallIdle = from->spotterCallIdle;
    to->spotterCallActive = from->spotterCallActive;
    to->exitFlag = from->exitFlag;
    to->groupingValue = from->groupingValue;
    // Source and receiver are the same class, so the array lengths match and the source's own
    // bounds are enough.
    std::copy(std::begin(from->ammunition), std::end(from->ammunition), std::begin(to->ammunition));
    to->lastStep = from->lastStep;
    to->pauseCount = from->pauseCount;
    to->commandDelay = from->commandDelay;
    to->turnStartDelay = from->turnStartDelay;
    to->reactionCountdown = from->reactionCountdown;
    to->kept = from->kept;
    to->coverArcSet = from->coverArcSet;
    to->coverArcInForce = from->coverArcInForce;
    to->coverArcToEdge = from->coverArcToEdge;
    to->arcKind = from->arcKind;
    to->arcX1 = from->arcX1;
    to->arcX2 = from->arcX2;
    to->arcY1 = from->arcY1;
    to->arcY2 = from->arcY2;
    to->spottedLevel = from->spottedLevel;
    to->contactLost = from->contactLost;
    to->refound = from->refound;
    to->lastKnownX = from->lastKnownX;
    to->lastKnownY = from->lastKnownY;
    to->positionErrorX = from->positionErrorX;
    to->positionErrorY = from->positionErrorY;
    to->fireFlash = from->fireFlash;
    to->lastMovedStep = from->lastMovedStep;
    to->setupZone = from->setupZone;
    to->nameCode = from->nameCode;
    to->firePressure = from->firePressure;
    // The old string goes first, or it would leak when the pointer is replaced. The receiver then
    // gets a separate string, so deleting one unit's name can't leave the other with a dangling
    // pointer. A source without a name clears the receiver's name too.
    delete to->ownName;
    to->ownName = from->ownName ? new PString15(*from->ownName) : nullptr;
    to->removed = from->removed;
    to->hold = from->hold;
    to->holdFire = from->holdFire;
    to->steadiness = from->steadiness;
    to->threat = from->threat;
    to->aimTime = from->aimTime;
    to->quality = from->quality;
    CopyTallyCounts(to->killTally, from->killTally);
    CopyTallyCounts(to->hitTally, from->hitTally);
    std::copy(std::begin(from->counters), std::end(from->counters), std::begin(to->counters));
    to->forceIndex = from->forceIndex;
    to->periodIndex = from->periodIndex;
    to->smallField = from->smallField;
    to->roundKind = from->roundKind;
    to->side = from->side;
    to->observation = from->observation;
    to->firedThisStep = from->firedThisStep;
    to->retryCounter = from->retryCounter;
    to->routeFailureMark = from->routeFailureMark;
    to->aimCounter = from->aimCounter;
    to->turnStartAimCounter = from->turnStartAimCounter;
    to->areaX = from->areaX;
    to->areaY = from->areaY;
    to->turnStartAreaX = from->turnStartAreaX;
    to->turnStartAreaY = from->turnStartAreaY;
    to->waypointCount = from->waypointCount;
    // Whole arrays are copied whatever waypointCount says: with a count of 2, the slots from the
    // third on are carried over too, so no old waypoint of the receiver survives behind the count.
    std::copy(std::begin(from->waypoints), std::end(from->waypoints), std::begin(to->waypoints));
    std::copy(std::begin(from->turnStartWaypoints), std::end(from->turnStartWaypoints),
              std::begin(to->turnStartWaypoints));
    // The type changes here while the kind does not, so a caller that needs the two to agree must
    // pass a receiver of the source's kind.
    to->typeIndex = from->typeIndex;
    std::copy(std::begin(from->members), std::end(from->members), std::begin(to->members));
    to->formationWord = from->formationWord;
    to->rosterNumber = from->rosterNumber;
    to->speed = from->speed;
    to->turnSpeed = from->turnSpeed;
    to->secondCountdown = from->secondCountdown;
    to->nextShotDelay = from->nextShotDelay;
    to->spotTimer = from->spotTimer;
    to->soundTimer = from->soundTimer;
    to->turning = from->turning;
    to->crewServing = from->crewServing;
    to->spottingPhase = from->spottingPhase;
    to->orderTypeField = from->orderTypeField;
    to->randomSeedWord = from->randomSeedWord;
    to->aimHold = from->aimHold;
    to->firePending = from->firePending;
    to->hiddenHull = from->hiddenHull;
    to->longRangeGun = from->longRangeGun;
    to->shotThisPhase = from->shotThisPhase;
    to->crewOut = from->crewOut;
    to->attackRunFactor = from->attackRunFactor;
    std::copy(std::begin(from->storedLinks), std::end(from->storedLinks), std::begin(to->storedLinks));
    to->moveTestGuard = from->moveTestGuard;
    to->bailedOut = from->bailedOut;
    to->probing = from->probing;
    to->arrivalCountdown = from->arrivalCountdown;
    // Copied by index, so just these two entries are carried over.
    to->passengers[0] = from->passengers[0];
    to->passengers[1] = from->passengers[1];
    to->kindOrderFlag = from->kindOrderFlag;
}
