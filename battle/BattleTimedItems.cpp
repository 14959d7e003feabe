#include <cmath>

#include "battle/Battle.h"
#include "battle/ShotRecord.h"
#include "framework/PointerList.h"

ShotRecord* Battle::AddTimedItem(Unit* shooter, Unit* targetUnit, int32_t delay, uint8_t sideByte,
                                 uint8_t listFlag)
{
    auto* record = new ShotRecord;
    record->shooter = shooter;
    record->target = targetUnit;
    record->dueTime = stepClock + delay;
    record->side = sideByte;
    record->listFlag = listFlag;
    timedItems_[listFlag != 0 ? 1 : 0]->Append(record);
    return record;
}

void Battle::BroadcastNoise(int32_t strength, float px, float py)
{
    // The units' reaction to the noise belongs to their kinds; they read the last noise here.
    noiseStrength = static_cast<int32_t>(std::lround(static_cast<float>(strength) * 1.2f));
    noiseX = px;
    noiseY = py;
}
