// The battle commands: the camera, the end of the orders phase in each play mode, the end of the
// replay and the next turn.
#include <vector>

#include "battle/Battle.h"
#include "battle/BattleShell.h"
#include "battle/Operation.h"
#include "battle/ReplayClock.h"
#include "battle/UnitGroup.h"
#include "framework/Application.h"
#include "framework/Pane.h"
#include "framework/PointerList.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "map/Battlefield.h"
#include "units/Unit.h"

namespace {
constexpr int32_t kPlayHotseat = 0;
constexpr int32_t kPlayEmail = 1;
constexpr int32_t kPlayNetwork = 2;
constexpr int32_t kBattleScreenMode = 8;
constexpr int32_t kNight = 3;
constexpr float kCameraStep = 1.5f;
// The alert that tells the player night falls over the operation.
constexpr int32_t kNightfallAlert = 16;
constexpr uint32_t kTurnSound = 128;
constexpr int32_t kTurnSoundClass = 28;
// A TCP/IP turn's time limit counts from this long before the orders phase opens (ms).
constexpr uint32_t kTurnTimerLead = 75000;
constexpr int32_t kPaused = 13;
constexpr int32_t kPlaying = 15;
constexpr int32_t kRewind = 11;
// The network states of the orders phase, and the states that move on to their next one when
// a replay is done.
constexpr int32_t kOrdersPhaseState = 6;
struct NextNetworkState {
    int32_t from, to;
};
constexpr NextNetworkState kNextNetworkStates[] = {{19, 6}, {20, 10}, {21, 12}};
constexpr int32_t kStateReadingPeerBattle = 21;

void ShowPane(Pane* pane, bool visible)
{
    if (pane)
        pane->SetVisible(visible);
}

void ForEachUnit(ObjectList& units, void (*run)(Unit&))
{
    for (int i = 0; i < units.Count(); ++i)
        run(*static_cast<Unit*>(units.GetAt(i)));
}

// The turn timer restarts no later than the lead before now.
void PullBackTurnTimer(BattleShell& shell)
{
    const uint32_t now = shell.Ticks();
    const uint32_t latest = now - kTurnTimerLead;
    if (shell.TurnStartTime() != 0 && shell.TurnStartTime() > latest)
        shell.SetTurnStartTime(latest);
}
} // namespace

void Battle::HandleBattleCommand(int32_t code)
{
    Battlefield* map = GetBattlefield();
    switch (code) {
    case 1:
    case 2:
        if (map)
            map->CameraRotateStep(code == 1 ? kCameraStep : -kCameraStep);
        return;
    case 3:
    case 4:
    case 5:
    case 6: {
        // Ahead, back, left and right by the map's camera moves.
        static constexpr int32_t kMoveKinds[4] = {3, 4, 1, 2};
        if (map)
            map->CameraMove(kMoveKinds[code - 3], kCameraStep);
        return;
    }
    case 7:
    case 8:
        if (map)
            map->CameraLevelStep(code == 8);
        return;
    case 9:
    case 18:
        EndOrders();
        return;
    case 10:
        DoneWithReplay();
        return;
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
        if (gBattleShell->ScreenMode() == kBattleScreenMode)
            SetPlaybackMode(code);
        return;
    case 16:
        gBattleShell->ToggleDataSheetDetail();
        return;
    case 17:
        if (!gOperation)
            return;
        gOperation->sideState[SideNumber(gBattleShell->LocalSide() & 1)] = 2;
        EndOrders();
        return;
    default:
        if (code >= 20 && code <= 63)
            gBattleShell->MenuItemChosen(code);
        return;
    }
}

void Battle::EndOrders()
{
    BattleShell& shell = *gBattleShell;
    // The order being plotted on the map is dropped with the orders phase.
    if (Battlefield* map = GetBattlefield())
        map->plotOrderCode = 0;
    if (shell.PlayKind() == kPlayNetwork)
        shell.ResetBattleViewMode();
    pendingClick = 0;
    shell.CloseUnitInfoWindow();
    shell.SetTimerRunning(shell.TurnStartTime() != 0);
    shell.SetTurnStartTime(0);
    const bool reloaded = shell.TakeAutosaveReloadFlag();
    const int32_t localSide = shell.LocalSide() & 1;
    if (inSetup)
        EndSetup(localSide);
    else
        EndTurnOrders(SideNumber(localSide), reloaded);
}

void Battle::EndSetup(int32_t localSide)
{
    BattleShell& shell = *gBattleShell;
    const int32_t playKind = shell.PlayKind();
    const bool twoPlayers = shell.HumanPlayers() == 2;
    if (gOperation && lightCondition == kNight && !endReportPane && !IsOver() &&
        gOperation->sideState[SideNumber(localSide & 1)] == 0) {
        gOperation->sideState[SideNumber(localSide & 1)] = 1;
        if (gOperation->noticeFlag[SideNumber(localSide & 1)]) {
            shell.ShowAlert(kNightfallAlert);
            return;
        }
    }
    if (playKind == kPlayNetwork) {
        ShowPane(ordersPane, false);
        if (!shell.NetReadyForNextPhase())
            return;
        shell.ClearNetworkFlags();
    }
    if (gSoundManager)
        gSoundManager->PlaySound(kTurnSound, kTurnSoundClass);
    if (twoPlayers && shell.WhoseMove() && playKind != kPlayNetwork) {
        shell.HandOverTurn();
        return;
    }
    // The night between two battles of an operation is not fought.
    if (gOperation && lightCondition == kNight && gOperation->sideState[kAxisSide] != 2 &&
        gOperation->sideState[kAlliedSide] != 2) {
        currentTurn = lastTurn + 1;
        inSetup = 0;
        if (twoPlayers && (playKind == kPlayEmail || playKind == kPlayNetwork))
            outcomeFlag = 1;
        ShowEndReport(false, false);
        return;
    }
    shell.Autosave(false);
    if (shell.HumanPlayers() == 1) {
        const bool hidCursor = shell.RedrawBothBuffers();
        shell.RunComputerTurn(1 - localSide, true);
        if (hidCursor)
            shell.ShowCursorAgain();
    }

    LeaveSetup();

    if (twoPlayers && playKind == kPlayEmail && !shell.WhoseMove()) {
        shell.SetWhoseMove(true);
        shell.HandOverTurn();
    }
    if (playKind == kPlayNetwork) {
        ShowPane(ordersPane, true);
        shell.SetNetworkState(kOrdersPhaseState);
        shell.SetTurnStartTime(shell.Ticks() - kTurnTimerLead);
        shell.SetTimerRunning(false);
    }
}

void Battle::LeaveSetup()
{
    gBattleShell->SeedSharedRandom();
    SelectUnit(nullptr);
    RemoveUnitsBecomingMap();
    PrepareFirstTurn();
    Battlefield* map = GetBattlefield();
    if (map)
        map->DeleteSightCache();
    ForEachUnit(UnitList(), [](Unit& unit) { unit.UpdateSpottedLevel(true, false); });

    // The hiding teams' start marks are made while the battle is still in set-up, so that each is
    // hidden from the enemy until one of his units finds it, as the marks dug in set-up are.
    AddStartMarks();
    inSetup = 0;
    if (map)
        map->ProcessStructureRemovals(false);
    ComputeSideScores(true, false, nullptr, nullptr, nullptr);
    events_->RemoveAll(true);
}

void Battle::RemoveUnitsBecomingMap()
{
    ObjectList& units = UnitList();
    std::vector<Unit*> leaving;
    for (int i = units.Count() - 1; i >= 0; --i) {
        auto* unit = static_cast<Unit*>(units.GetAt(i));
        // The computer's set-up has just planned with every unit of its side: a plan group must
        // not keep a unit that is about to be deleted.
        if (unit->ApplyToMap()) {
            ForgetUnitInPlans(unit);
            units.RemoveAt(i, false);
            leaving.push_back(unit);
        }
    }
    if (leaving.empty())
        return;
    // No unit may keep a link to one that became part of the map: a file can name such a unit as
    // a team's carrier or a gun's target. Every link to a unit still in the battle, on the map or
    // waiting in a group, stays.
    PointerList staying;
    staying.Initialize();
    staying.DisownItems();
    staying.AppendAllFrom(units);
    for (int side = 0; side < 2; ++side) {
        ObjectList& groups = UnitGroups(SideNumber(side));
        for (int g = 0; g < groups.Count(); ++g)
            staying.AppendAllFrom(static_cast<UnitGroup*>(groups.GetAt(g))->Units());
    }
    for (int i = 0; i < staying.Count(); ++i)
        static_cast<Unit*>(staying.GetAt(i))->DropStaleReferences(staying);
    for (Unit* unit : leaving)
        delete unit;
}

void Battle::EndTurnOrders(SideNumber localSide, bool keepView)
{
    BattleShell& shell = *gBattleShell;
    const int32_t playKind = shell.PlayKind();
    const bool twoPlayers = shell.HumanPlayers() == 2;
    if (endReportPane) {
        // The battle has ended: the report comes back instead of another turn. While the field
        // was shown its view pane was made anew over the report: the report goes back in front,
        // or the view would hide it and take its clicks.
        ShowBattlefield(false);
        if (Pane* parent = endReportPane->Parent()) {
            parent->RemoveChild(endReportPane);
            parent->AddChild(endReportPane);
        }
        endReportPane->SetVisible(true);
        endReportPane->Invalidate();
        return;
    }
    if (TestSurrender(localSide))
        return;
    if (twoPlayers && playKind == kPlayNetwork && TestSurrender(localSide.Other()))
        return;
    shell.Autosave(playKind == kPlayNetwork);
    // The first of two players has finished; against the computer nobody else gives orders.
    if (twoPlayers && !shell.WhoseMove() && playKind != kPlayNetwork) {
        shell.HandOverTurn();
        return;
    }
    if (playKind == kPlayNetwork) {
        ShowPane(ordersPane, false);
        if (!shell.NetReadyForNextPhase())
            return;
        shell.ClearNetworkFlags();
    }
    const bool hidCursor = shell.RedrawBothBuffers();
    bool ended = false;
    if (shell.HumanPlayers() == 1) {
        const SideNumber computerSide = localSide.Other();
        ended = TestSurrender(computerSide);
        if (!ended)
            shell.RunComputerTurn(computerSide.Value(), false);
    }
    if (!ended)
        RunActionPhase(true, keepView);
    if (hidCursor)
        shell.ShowCursorAgain();
    if (playKind == kPlayEmail)
        shell.HandOverTurn();
}

void Battle::DoneWithReplay()
{
    BattleShell& shell = *gBattleShell;
    const int32_t playKind = shell.PlayKind();
    const bool twoPlayers = shell.HumanPlayers() == 2;
    if (gApplication)
        gApplication->SetBusy(false);
    shell.CloseUnitInfoWindow();
    const int32_t endStep = ReplayEndStep(false);
    if (gReplayStep <= endStep) {
        // Whatever was not shown yet takes effect at once, without its sounds.
        gReplayStep = endStep + 1;
        gReplayFastStepping = true;
        playbackMode = kPlaying;
        ProcessReplayEffects();
        gReplayFastStepping = false;
    }
    ResetReplayCounters();
    Battlefield* map = GetBattlefield();
    if (twoPlayers && playKind == kPlayHotseat && shell.WhoseMove()) {
        // The other player watches the same minute next.
        HandleBattleCommand(kPaused);
        HandleBattleCommand(kRewind);
        shell.HandOverTurn();
        return;
    }
    if (twoPlayers && playKind == kPlayEmail && !shell.WhoseMove()) {
        if (map)
            map->ClearObjectLists(true);
        shell.HandOverTurn();
        return;
    }

    if (map)
        map->ClearObjectLists(false);
    shell.SeedSharedRandom();
    shell.SetScreenMode(0);
    RejoinLinkedUnits();
    // The replay leaves each unit's step counter at the step where the player stopped it: at once,
    // after a jump, or wherever the frame fell that ended it, late when a collapse's dust was still
    // settling. The spotting re-checks below are paced by that counter, so the new turn's counters
    // start from 0, as a rewind and the next minute set them, and the walk draws the same however
    // the replay was watched.
    ForEachUnit(UnitList(), [](Unit& unit) {
        unit.ClearTurnFields();
        unit.SaveTurnStartState();
    });
    effects_->RemoveAll(true);
    ShowPane(replayPane, false);
    ShowPane(ordersPane, true);
    shared_->RemoveAll(false);
    events_->RemoveAll(true);
    DeleteRejoinedUnits();

    ++currentTurn;
    // A battle the sides have worn out ends here too, and its report comes now rather than a
    // turn later. Both ways lead through one report, so the operation's battle number rises once.
    if (!IsOver())
        TestExhaustion();
    // Against the computer, two sides that both want to stop after the minute end the battle here
    // as well. Left to the idle step, the report would come all the same, but as the report of a
    // battle already counted: an operation would lose the battle's losses and fight it again.
    if (!IsOver() && !twoPlayers && sideState[kAxisSide] == 1 && sideState[kAlliedSide] == 1) {
        currentTurn = lastTurn + 1;
        inSetup = 0;
    }
    if (IsOver()) {
        if (twoPlayers && playKind == kPlayEmail) {
            outcomeFlag = 1;
            handOverPending = 1;
        }
        if (!endReport)
            ShowEndReport(false, false);
        return;
    }

    if (playKind == kPlayEmail)
        shell.SetWhoseMove(!shell.WhoseMove());
    BringInReinforcements();
    UpdateAllUnits();
    if (map)
        map->DeleteSightCache();
    ForEachUnit(UnitList(), [](Unit& unit) { unit.UpdateSpottedLevel(false, false); });
    // The fresh look at the enemy may have lost a unit the player picked while watching: the
    // orders phase must not go on showing what he can no longer see.
    ValidateSelection();
    ComputeSideScores(true, false, nullptr, nullptr, nullptr);
    ResetReplayCounters();

    if (playKind != kPlayNetwork)
        return;
    // The next minute's seed is drawn before the autosave, which carries it: a game resumed from
    // the autosave computes the minute the unbroken game would have, rather than starting it
    // again from the seed of the minute just played.
    if (shell.DrawsSeed())
        shell.SetSharedSeed(static_cast<uint16_t>(RandomInt(65535)));
    // A plain autosave: resumed from it, the next turn's orders are given anew.
    shell.Autosave(false);
    if (shell.TimeLimitOn()) {
        shell.SetTimerRunning(false);
        PullBackTurnTimer(shell);
    }
    shell.ClearTimeLimitWaiver();
    const int32_t state = shell.NetworkState();
    int32_t next = kOrdersPhaseState;
    for (const NextNetworkState& n : kNextNetworkStates) {
        if (n.from == state)
            next = n.to;
    }
    shell.SetNetworkState(next);
    if (state == kStateReadingPeerBattle)
        shell.ReadBattleFromPeer();
}

void Battle::ShowBattlefield(bool on)
{
    if (!controlPanel)
        return;
    if (on) {
        if (gApplication) {
            gApplication->SetDisplay3D(true);
            if (gApplication->IsDrawing3D())
                LoadGraphics(false);
        }
    } else {
        FreeGraphics();
    }
    controlPanel->SetVisible(on);
    if (Battlefield* map = GetBattlefield())
        map->InvalidateView();
    if (!on && gApplication)
        gApplication->SetDisplay3D(false);
}

void Battle::ResetReplayCounters()
{
    gReplayStartTicks = 0;
    gReplayPrevStep = -1;
    gReplayStep = -1;
    gReplayFastStepping = false;
    soundQueue_->RemoveAll(false);
}

void Battle::PrepareFirstTurn()
{
    ResetReplayCounters();
    ForEachUnit(UnitList(), [](Unit& unit) { unit.SaveTurnStartState(); });
}
