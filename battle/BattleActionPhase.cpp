// The computed minute: the step loop, its periodic tasks, the in-flight tail, and what prepares
// the replay afterwards (event order, quiet counters, sound preloading).
#include <algorithm>
#include <cmath>
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/BattleShell.h"
#include "battle/ReplayTimePane.h"
#include "battle/ShotRecord.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "map/Battlefield.h"
#include "map/MapMark.h"
#include "units/GameDataTables.h"
#include "units/Unit.h"

namespace {

// The minute is steps 0 to 2,400 of 25 ms; rounds still in flight may run it on to 4,799.
constexpr int32_t kLastStep = Battle::kMinuteSteps;
constexpr int32_t kTailLimit = 4800;
constexpr int32_t kPreloadLimit = 200;
// Activity below which a side's minute counts as quiet: a human side is held to less.
constexpr int32_t kQuietHuman = 7500;
constexpr int32_t kQuietComputer = 10000;

template <typename F> void ForEachUnit(ObjectList& units, F visit)
{
    for (int i = 0; i < units.Count(); ++i)
        visit(static_cast<Unit*>(units.GetAt(i)));
}

int32_t ProgressValue(int32_t step, int32_t maximum)
{
    const int32_t shown = std::min(step, kLastStep);
    return static_cast<int32_t>(static_cast<float>(shown) * static_cast<float>(maximum) / 2400.0f + 1.5f);
}

// The order rank of an event kind at one step: sounds after the rest, kind 9 after those.
int32_t KindRank(const BattleEvent* event)
{
    return (event->kind == BattleEvent::EventSound ? 2 : 0) +
           (event->kind == BattleEvent::EventStructureMarked ? 1 : 0);
}

} // namespace

void Battle::ComputeSideStrengths()
{
    PerSideNumber<float> total;
    PerSideNumber<float> remaining;
    ForEachUnit(UnitList(), [&](Unit* unit) {
        if (unit->kind != Unit::kInfantry && unit->kind != Unit::kVehicle)
            return;
        const SideNumber side = SideNumberOf(unit->side);
        float v = unit->GetValue(1, 0);
        if (unit->kind == Unit::kVehicle)
            v *= 0.5f;
        else if (unit->IsPassenger(false)) // riding in any vehicle, closed or open
            v *= 0.75f;
        else if (!unit->HasWeapon(0))
            v *= 3.0f;
        else if (unit->HasFiringWeapon(true, false))
            v *= 0.5f;
        if (unit->IsArtillerySpotter())
            v = std::min(v, 10.0f);
        if (unit->removed != 0)
            v *= 0.5f;
        total[side] += v;
        // What is left is what still takes part (whether the enemy has found it or not) and what
        // got away over the map edge.
        if ((unit->active || unit->removed == 2) && !unit->IsCaptured())
            remaining[side] += v * unit->GetRemainingMenFraction();
    });
    for (const SideNumber side : {kAxisSide, kAlliedSide}) {
        const float t = total[side] <= 1.0f ? 1.0f : total[side];
        sideStrength[side] = (remaining[side] + 0.01f) / t;
    }
}

void Battle::QueueNewUnit(Unit* unit)
{
    if (unit)
        unitListCopy_->Append(unit);
}

void Battle::JoinNewUnits()
{
    if (unitListCopy_->Count() == 0)
        return;
    for (int i = 0; i < unitListCopy_->Count(); ++i) {
        auto* unit = static_cast<Unit*>(unitListCopy_->GetAt(i));
        // A unit made during the minute counts its steps from the step it joins at, as every
        // other unit's counter stands there: a crew comes into the fight at its appearance step,
        // as its snapshot shows it in the replay, and not as many steps later again as the
        // minute had run when it was made (by then a change it made while still absent would
        // have hidden it in the replay for good).
        if (computing)
            unit->lastStep = static_cast<uint32_t>(stepClock);
        UnitList().Append(unit);
    }
    unitListCopy_->RemoveAll(false);
}

int32_t Battle::CompareEvents(const BattleEvent* a, const BattleEvent* b) const
{
    if (a->dueStep != b->dueStep)
        return a->dueStep < b->dueStep ? -1 : 1;
    const int32_t rankA = KindRank(a);
    const int32_t rankB = KindRank(b);
    if (rankA != rankB)
        return rankA < rankB ? -1 : 1;
    if (a->kind == BattleEvent::EventUnitState && b->kind == BattleEvent::EventUnitState) {
        // Units by their place in the list, none first: the same order on every machine.
        const int32_t ia = a->snapshot.linkedUnit ? a->snapshot.linkedUnit->IndexIn(UnitList()) : -1;
        const int32_t ib = b->snapshot.linkedUnit ? b->snapshot.linkedUnit->IndexIn(UnitList()) : -1;
        if (ia != ib)
            return ia < ib ? -1 : 1;
    }
    return 0;
}

void Battle::SortEvents()
{
    // By step and kind rank with a stable sort: one step's events keep the order in which they
    // were posted. The unit states of a step then take the places the unit states held, in the
    // order of their units' places in the list (none first); everything else stays put, so that
    // every pair of events stands as CompareEvents orders it.
    struct Keyed {
        BattleEvent* event;
        int32_t step;
        int32_t rank;
        int32_t unitIndex;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(static_cast<size_t>(events_->Count()));
    for (int i = 0; i < events_->Count(); ++i) {
        auto* event = static_cast<BattleEvent*>(events_->GetAt(i));
        int32_t unitIndex = -1;
        if (event->kind == BattleEvent::EventUnitState && event->snapshot.linkedUnit)
            unitIndex = event->snapshot.linkedUnit->IndexIn(UnitList());
        keyed.push_back({event, event->dueStep, KindRank(event), unitIndex});
    }
    std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
        if (a.step != b.step)
            return a.step < b.step;
        return a.rank < b.rank;
    });
    std::vector<size_t> slots;
    std::vector<Keyed> states;
    for (size_t begin = 0; begin < keyed.size();) {
        size_t end = begin;
        while (end < keyed.size() && keyed[end].step == keyed[begin].step &&
               keyed[end].rank == keyed[begin].rank)
            ++end;
        slots.clear();
        states.clear();
        for (size_t i = begin; i < end; ++i) {
            if (keyed[i].event->kind == BattleEvent::EventUnitState) {
                slots.push_back(i);
                states.push_back(keyed[i]);
            }
        }
        if (states.size() > 1) {
            std::stable_sort(states.begin(), states.end(),
                             [](const Keyed& a, const Keyed& b) { return a.unitIndex < b.unitIndex; });
            for (size_t k = 0; k < slots.size(); ++k)
                keyed[slots[k]] = states[k];
        }
        begin = end;
    }
    for (size_t i = 0; i < keyed.size(); ++i)
        events_->SetAt(static_cast<int>(i), keyed[i].event, false);
}

void Battle::ExpireMapMarks()
{
    Battlefield* map = GetBattlefield();
    if (!map || !map->SmokeClouds())
        return;
    PointerList& marks = *map->SmokeClouds();
    const int32_t now = currentTurn * kLastStep + stepClock;
    for (int i = 0; i < marks.Count();) {
        auto* mark = static_cast<MapMark*>(marks.GetAt(i));
        if (mark->startStep + mark->lifetime > now) {
            ++i;
            continue;
        }
        const float mx = mark->x;
        const float my = mark->y;
        const float radius = mark->radius;
        marks.RemoveAt(i, true);
        BattleEvent* event = AddEvent(0);
        event->kind = BattleEvent::EventMarkRemoved;
        event->x = mx;
        event->y = my;
        event->height = 0.0f;
        map->InvalidateSightCacheNear(mx, my, radius);
    }
}

void Battle::RunActionPhase(bool compute, bool keepView, int32_t lastStep)
{
    Battlefield* map = GetBattlefield();
    ComputeSideStrengths();
    stepClock = -1;
    // The battle screen keeps no view-control object of its own to be told that a minute is being
    // computed: the view is held by the Battlefield's display state (set below) and the shell.
    // The map's sight rules read the battle's clock; it follows stepClock through the minute.
    PassSightConditions();
    if (map) {
        map->SpawnCellEffects();
        map->SaveTurnStartState();
        map->DeleteSightCache();
    }

    if (compute) {
        eventsAllowed = 1;
        computing = 1;
        if (!keepView) {
            ForEachUnit(UnitList(), [](Unit* unit) { unit->PrepareTurn(); });
            for (int i = 0; i < 2; ++i) {
                if (map)
                    map->NotifyCameraChanged();
                gBattleShell->DrawFrame();
            }
        }
        gBattleShell->SeedSharedRandom();
        fireCounter = {};
        Unit* remembered = selectedUnit;
        selectedUnit = nullptr;
        selectedIndex = -1;
        gBattleShell->SetComputing(true);

        const int32_t maximum = gBattleShell->ProgressMaximum();
        int32_t shownValue = -1;
        auto progress = [&](int32_t step) {
            const int32_t value = ProgressValue(step, maximum);
            if (value != shownValue || step < 1) {
                shownValue = value;
                gBattleShell->ShowProgress(value);
            }
        };
        progress(0);
        ForEachUnit(UnitList(), [](Unit* unit) { unit->BeginActionPhase(); });
        progress(0);
        if (variableLength)
            RandomiseBattleLength(false, false);

        const int32_t finalStep = std::clamp(lastStep, 0, kLastStep);
        for (stepClock = 0; stepClock <= finalStep; ++stepClock) {
            const int32_t step = stepClock;
            PassSightConditions();
            escapeThisStep = 0;
            RunDueTimedItems();
            timedItems_[0]->AppendAllFrom(*timedItems_[1]);
            timedItems_[1]->RemoveAll(false);
            JoinNewUnits();
            ForEachUnit(UnitList(), [](Unit* unit) { unit->UpdateTick(); });
            if (step % 160 == 39)
                UpdateAllUnits();
            if (step % 120 == 39 && map)
                map->SpreadFire();
            if (step % 240 == 39 && map)
                map->ProcessStructureRemovals(false);
            if (step % 40 == 39) {
                ExpireMapMarks();
                progress(step);
                gBattleShell->NetIdle();
            }
            if (stepObserver)
                stepObserver->AfterStep(*this, step);
        }
        if (variableLength) {
            RandomiseBattleLength(false, true);
            RandomiseBattleLength(true, false);
        }

        PassSightConditions();
        ForEachUnit(UnitList(), [](Unit* unit) { unit->SettleTick(0); });
        ++stepClock;
        while (timedItems_[0]->Count() > 0 && stepClock < kTailLimit) {
            PassSightConditions();
            RunDueTimedItems();
            JoinNewUnits();
            ForEachUnit(UnitList(), [](Unit* unit) { unit->SettleTick(1); });
            if (stepObserver)
                stepObserver->AfterStep(*this, stepClock);
            ++stepClock;
        }

        // What is still in flight never lands; marks posted in the tail were already laid.
        timedItems_[0]->RemoveAll(true);
        timedItems_[1]->RemoveAll(true);
        JoinNewUnits();
        ForEachUnit(UnitList(), [](Unit* unit) { unit->EndActionPhase(); });
        if (map)
            map->PostCollapseEvents();
        lastVoiceLimit = gBattleShell->VoiceLimit();
        ThinSoundEvents(lastVoiceLimit);
        SelectUnit(remembered);
        SortEvents();
        gBattleShell->SetComputing(false);
        computing = 0;
        PassSightConditions();

        for (int side = 0; side < 2; ++side) {
            const bool human = gBattleShell->LocalSide() == side || gBattleShell->HumanPlayers() == 2;
            const int32_t threshold = human ? kQuietHuman : kQuietComputer;
            if (fireCounter[SideNumber(side)] < threshold)
                ++sideWordA[SideNumber(side)];
            else
                sideWordA[SideNumber(side)] = 0;
        }
    } else {
        SortEvents();
    }

    const bool forPeer = gBattleShell->NetworkState() == 14;
    gBattleShell->EnterReplay(!forPeer);
    playbackMode = 15;
    if (gApplication)
        gApplication->SetBusy(true);
    gBattleShell->UpdatePanel();
    if (!forPeer && replayPane) {
        // The replay's controls take the place of the GO button, which would otherwise start
        // another computation in the middle of the replay.
        if (ordersPane)
            ordersPane->SetVisible(false);
        replayPane->SetVisible(true);
    }
    if (replayTimePane)
        replayTimePane->SetValue(0);

    std::vector<uint32_t> numbers;
    std::vector<uint8_t> playAlways;
    // The sounds the replay will play: those of the side the screen shows, which for a watcher
    // who plays neither side is the side he looks through.
    const SideNumber heardBy = gBattleShell->ViewedSide();
    for (int i = 0; i < events_->Count() && static_cast<int32_t>(numbers.size()) < kPreloadLimit; ++i) {
        const auto* event = static_cast<const BattleEvent*>(events_->GetAt(i));
        if (event->kind != BattleEvent::EventSound || !event->heard[heardBy])
            continue;
        numbers.push_back(event->soundNumber);
        playAlways.push_back(event->playAlways);
    }
    gBattleShell->PreloadSounds(numbers, playAlways);

    eventsAllowed = 0;
    RestoreTurnStart();
    // Playing at once, or paused for the computing host and a replay prepared from a peer.
    playbackMode = compute && !forPeer ? 15 : 13;
    if (playbackMode == 13 && gApplication)
        gApplication->SetBusy(false);
}

void Battle::RunDueTimedItems()
{
    ObjectList& pending = *timedItems_[0];
    for (int i = 0; i < pending.Count();) {
        auto* item = static_cast<ShotRecord*>(pending.GetAt(i));
        if (item->dueTime > stepClock) {
            ++i;
            continue;
        }
        pending.RemoveAt(i, false);
        ResolveTimedItem(item);
        delete item;
    }
}

void Battle::AddStartMarks()
{
    Battlefield* map = GetBattlefield();
    if (!map)
        return;
    ForEachUnit(UnitList(), [map](Unit* unit) {
        if (!unit->IsHiding())
            return;
        const InfantryTypeRecord* type = gInfantryTypeTable.Find(unit->typeIndex);
        const bool large = (type && type->category != 0) || unit->HasFiringWeapon(false, false);
        map->AddImpactEvents(unit->x, unit->y, large ? 700.0f : 420.0f, true, false, false, 0.0f,
                             SideNumberOf(unit->side), false);
    });
}
