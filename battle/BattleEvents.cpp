// Posting the events that the replay runs.
#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "framework/FileStream.h"
#include "framework/PointerList.h"
#include "units/Unit.h"

BattleEvent* Battle::AddEvent(int32_t delay)
{
    auto* event = new BattleEvent;
    const int32_t due = stepClock + delay;
    event->dueStep = static_cast<int16_t>(due < 1 ? 0 : due);
    events_->Append(event);
    return event;
}

void Battle::WriteEventList(FileStream& stream)
{
    events_->Write(stream);
}

bool Battle::ReadEventList(FileStream& stream)
{
    events_->RemoveAll(true);
    stream.ReadUInt8();
    const uint32_t count = stream.ReadUInt32();
    if (stream.HasError() || count > stream.GetRemaining() / BattleEvent::kHeadBytes) {
        stream.SetError();
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        auto* event = new BattleEvent;
        event->Read(stream);
        if (stream.HasError()) {
            // Nothing half-read is kept: the list is as empty as the damaged stream leaves it.
            delete event;
            events_->RemoveAll(true);
            return false;
        }
        events_->Append(event);
    }
    return true;
}

void Battle::SuppressUnitsNear(float px, float py, float amount)
{
    const auto a = static_cast<int32_t>(amount * 1.2f);
    ObjectList& units = UnitList();
    for (int i = 0; i < units.Count(); ++i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        if (!unit->active || unit->kind == Unit::kFortification || unit->kind == Unit::kAircraft)
            continue;
        const float d = unit->DistanceToGroundPoint(px, py);
        const float f = d <= 13.0f ? 1.0f : 13.0f / d;
        int32_t v = static_cast<int32_t>(static_cast<float>(a) * f);
        if (v > 20000)
            v = 20000;
        if (v > unit->firePressure)
            unit->firePressure = static_cast<int16_t>(v);
    }
}
