// Posting the events that the replay runs.
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/PointerList.h"

BattleEvent* Battle::AddEvent(int32_t delay)
{
    auto* event = new BattleEvent;
    const int32_t due = stepClock + delay;
    event->dueStep = static_cast<int16_t>(due < 1 ? 0 : due);
    events_->Append(event);
    return event;
}

void Battle::PostMapMarks(float px, float py, float size)
{
    markX = px;
    markY = py;
    markSize = size;
    ++markRequests;
}
