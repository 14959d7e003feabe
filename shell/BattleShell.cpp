#include "battle/BattleShell.h"

#include "battle/Battle.h"
#include "battle/BattleEvent.h"
#include "battle/ProgressBarPane.h"

#include "framework/Application.h"
#include "framework/FramePacer.h"
#include "framework/Random.h"
#include "framework/SoundManager.h"
#include "framework/Timing.h"
#include "map/Battlefield.h"
#include "platform/Events.h"
#include "shell/Game.h"
#include "shell/KeyHelpWindow.h"
#include "shell/NetworkLink.h"
#include "shell/UnitDataSheet.h"
#include "shell/UnitInfoPanel.h"
#include "units/Unit.h"

namespace {
BattleShell gDefaultShell;
// Paces the progress pane's frames; one minute is computed at a time.
FramePacer gProgressPacer;
} // namespace

BattleShell* gBattleShell = &gDefaultShell;

BattleShell::~BattleShell()
{
    delete progress_;
}

int32_t BattleShell::HumanPlayers() const
{
    return gGame ? gGame->HumanPlayers() : 1;
}

int32_t BattleShell::PlayKind() const
{
    return gGame ? gGame->PlayKind() : kPlayOneMachine;
}

int32_t BattleShell::LocalSide() const
{
    return gGame ? gGame->LocalSide() : 0;
}

void BattleShell::SetLocalSide(int32_t side)
{
    if (gGame)
        gGame->SetLocalSide(side);
}

bool BattleShell::WhoseMove() const
{
    return gGame ? gGame->TurnOrderFlag() : whoseMove_;
}

void BattleShell::SetWhoseMove(bool set)
{
    if (gGame)
        gGame->SetTurnOrderFlag(set);
    else
        whoseMove_ = set;
}

void BattleShell::RunComputerTurn(int32_t side, bool)
{
    if (gBattle)
        gBattle->RunComputerTurn(side);
}

void BattleShell::ComputerTakesArrivals(const std::vector<Unit*>& units)
{
    if (gBattle)
        gBattle->AddReinforcementGroup(units);
}

int32_t BattleShell::BattleOption() const
{
    return gGame ? gGame->FogOfWar() : 0;
}

int32_t BattleShell::ComputerSetupOption() const
{
    return gGame ? gGame->Option(kOptionComputerSetup) : 0;
}

void BattleShell::SetBattleOption(int32_t value)
{
    if (gGame)
        gGame->SetFogOfWar(value);
}

uint16_t BattleShell::SharedSeed() const
{
    return gGame ? gGame->SharedSeed() : sharedSeed_;
}

void BattleShell::SetSharedSeed(uint16_t seed)
{
    sharedSeed_ = seed;
    if (gGame)
        gGame->SetSharedSeed(seed);
}

bool BattleShell::DrawsSeed() const
{
    // Only the TCP/IP host draws it; without a Game nobody does.
    return gGame && gGame->PlayKind() == kPlayNetwork && gGame->IsHost();
}

bool BattleShell::NetReadyForNextPhase()
{
    return gGame ? gGame->NetReadyForNextPhase() : true;
}

int32_t BattleShell::NetworkState() const
{
    return gGame ? gGame->NetworkState() : networkState_;
}

void BattleShell::SetNetworkState(int32_t state)
{
    networkState_ = state;
    if (gGame)
        gGame->SetNetworkState(state);
}

void BattleShell::ReadBattleFromPeer()
{
    if (gGame)
        gGame->MergeKeptOrders();
}

bool BattleShell::TimeLimitOn() const
{
    return gGame ? gGame->TurnTimeLimit() != 0 : timeLimitOn_;
}

uint32_t BattleShell::TurnStartTime() const
{
    return gGame ? static_cast<uint32_t>(gGame->TurnTimerReference()) : turnStartTime_;
}

void BattleShell::SetTurnStartTime(uint32_t ticks)
{
    turnStartTime_ = ticks;
    if (gGame)
        gGame->SetTurnTimerReference(static_cast<int32_t>(ticks));
}

int32_t BattleShell::TurnTimeLimit() const
{
    return gGame ? gGame->TurnTimeLimit() : 0;
}

bool BattleShell::TimerRunning() const
{
    return gGame ? gGame->TimeLimitWaived() : timerRunning_;
}

void BattleShell::SetTimerRunning(bool running)
{
    timerRunning_ = running;
    if (gGame)
        gGame->SetTimeLimitWaived(running);
}

bool BattleShell::TimeLimitIgnored() const
{
    return gGame && gGame->TimeLimitWaived();
}

bool BattleShell::IgnoreRequestedHere() const
{
    return gGame && gGame->OwnWaiver();
}

bool BattleShell::IgnoreRequestedByOpponent() const
{
    return gGame && gGame->OpponentWaiver();
}

void BattleShell::SendPeerMessage(int32_t code)
{
    if (gGame)
        gGame->SendPeerCode(static_cast<uint8_t>(code));
}

void BattleShell::ShowRadioHint()
{
    if (gGame)
        gGame->ShowRadioHint();
}

bool BattleShell::TogglePauseRequest()
{
    if (gGame)
        return gGame->ToggleWaiverRequest();
    pauseRequest_ = !pauseRequest_;
    return pauseRequest_;
}

void BattleShell::SeedSharedRandom()
{
    if (PlayKind() == kPlayNetwork)
        SeedRandom(SharedSeed());
}

void BattleShell::GetPassword(SideNumber side, PString& out) const
{
    out.Assign(gGame ? gGame->PasswordRecord(side) : passwords_[side]);
}

void BattleShell::SetPassword(SideNumber side, const PString& value)
{
    if (gGame)
        gGame->SetPasswordRecord(side, value);
    else
        passwords_[side].Assign(value);
}

void BattleShell::HandOverTurn()
{
    if (gGame)
        gGame->HandOverTurn();
}

void BattleShell::Autosave(bool networkFlag)
{
    if (gGame)
        gGame->Autosave(networkFlag);
}

void BattleShell::ResetBattleViewMode()
{
    if (gGame)
        gGame->ResetBattleViewMode();
}

void BattleShell::SwapPlayers()
{
    if (gGame)
        gGame->SwapPlayers();
}

uint32_t BattleShell::SpeedIndex() const
{
    return gApplication ? static_cast<uint32_t>(gApplication->CpuSpeed()) : 0;
}

int32_t BattleShell::ViewingSide() const
{
    return gGame ? gGame->ViewingSide() : 0;
}

int32_t BattleShell::ProgressMaximum() const
{
    if (progress_)
        return progress_->Maximum();
    return gApplication ? ProgressBarPane::MaximumForScreen(gApplication->ScreenWidth()) : 200;
}

// A frame costs far more than the steps between two values of the bar, so the first value of a
// minute and the full bar are always drawn and the others only when about a tenth of a second has
// passed since the last frame; the values between wait in the pane for the next frame.
void BattleShell::ShowProgress(int32_t value)
{
    if (progress_)
        progress_->SetValue(value);
    if (value >= ProgressMaximum()) {
        gProgressPacer.Presented();
        DrawFrame();
        return;
    }
    if (gProgressPacer.Due())
        DrawFrame();
}

void BattleShell::SetComputing(bool on)
{
    Battlefield* map = gBattle ? gBattle->GetBattlefield() : nullptr;
    if (on) {
        gProgressPacer.Restart();
        if (gGame)
            gGame->SetNetPaneVisible(false);
        // Both pages hold the scene drawn just before: only the panes over it change.
        if (map)
            map->SetViewState(Battlefield::kViewNoScene);
        if (gApplication) {
            gApplication->ShowCursor(false);
            if (!progress_ && gApplication->RootPane()) {
                progress_ = new ProgressBarPane;
                progress_->PlaceForScreen(gApplication->RootPane(), gApplication->ScreenWidth(),
                                          gApplication->ScreenHeight());
            }
        }
        if (progress_)
            progress_->SetVisible(true);
        return;
    }
    if (progress_) {
        ProgressBarPane* pane = progress_;
        progress_ = nullptr;
        delete pane;
    }
    if (map)
        map->SetViewState(Battlefield::kViewDrawn);
    if (gApplication)
        gApplication->ShowCursor(true);
}

void BattleShell::ClearNetworkFlags()
{
    if (gGame)
        gGame->ClearWaiverRequests();
}

void BattleShell::ClearTimeLimitWaiver()
{
    if (gGame)
        gGame->ClearTimeLimitWaiver();
}

bool BattleShell::RedrawBothBuffers()
{
    return gApplication && gApplication->RedrawBothBuffers();
}

void BattleShell::ShowCursorAgain()
{
    if (gApplication)
        gApplication->ShowCursor(true);
}

void BattleShell::ShowNetworkPane()
{
    if (gGame)
        gGame->SetNetPaneVisible(true);
}

void BattleShell::ShowBattleView()
{
    if (gGame)
        gGame->ShowBattleView();
}

void BattleShell::DrawFrame()
{
    if (!gApplication)
        return;
    gApplication->DrawFrame();
    platform::PumpEvents();
}

int32_t BattleShell::VoiceLimit() const
{
    // A machine without sound output thins as the smallest output would, so that the event list
    // it may send to a peer does not depend on its own sound card.
    const int32_t channels = gSoundManager ? gSoundManager->ThreeDChannelCount() : 0;
    return channels > 0 ? channels : 8;
}

void BattleShell::PreloadSounds(const std::vector<uint32_t>& numbers, const std::vector<uint8_t>& playAlways)
{
    if (gSoundManager && !numbers.empty())
        gSoundManager->PreloadSounds(static_cast<int32_t>(numbers.size()), numbers.data(), playAlways.data());
}

void BattleShell::EnterReplay(bool)
{
    if (gGame)
        gGame->SetScreenMode(kScreenModeBattle);
}

int32_t BattleShell::ScreenMode() const
{
    return gGame ? gGame->ScreenMode() : screenMode_;
}

void BattleShell::SetScreenMode(int32_t mode)
{
    if (gGame)
        gGame->SetScreenMode(mode);
    else
        screenMode_ = mode;
}

void BattleShell::ShowAlert(int32_t kind)
{
    if (gGame)
        gGame->ShowAlert(kind);
}

void BattleShell::NoteReinforcements(int32_t side)
{
    if (gGame)
        gGame->NoteReinforcements(side);
}

bool BattleShell::AutosaveReloadPending() const
{
    return gGame && gGame->AutosaveReload();
}

bool BattleShell::TakeAutosaveReloadFlag()
{
    if (!gGame)
        return false;
    const bool reload = gGame->AutosaveReload();
    gGame->SetAutosaveReload(false);
    return reload;
}

uint32_t BattleShell::Ticks() const
{
    return TickCount();
}

void BattleShell::PlayBattleSound(const BattleEvent& event, Battlefield* map)
{
    if (map && event.soundNumber != 0)
        map->PlayBattleSound(event);
}

void BattleShell::GameCommand(int32_t command)
{
    if (gGame)
        gGame->HandleCommand(command);
}

void BattleShell::ShowMainScreen()
{
    if (gGame)
        gGame->ShowMainScreen(true);
}

int32_t BattleShell::SoundOption() const
{
    return gGame ? gGame->Option(kOptionSound) : 0;
}

void BattleShell::ShowWaitIndicator(int32_t stringId)
{
    if (gGame)
        gGame->ShowWaitIndicator(stringId);
}

void BattleShell::StepWaitIndicator()
{
    if (gGame)
        gGame->StepWaitIndicator();
}

void BattleShell::HideWaitIndicator()
{
    if (gGame)
        gGame->HideWaitIndicator();
}

int32_t BattleShell::SecondsRemaining() const
{
    if (TurnStartTime() == 0)
        return 0;
    // The limit counts from 75 s after the turn timer's start.
    const int64_t left =
        static_cast<int64_t>(TurnTimeLimit()) + 75000 - static_cast<int64_t>(Ticks() - TurnStartTime());
    return left <= 0 ? 0 : static_cast<int32_t>((left + 999) / 1000);
}

void BattleShell::NetIdle()
{
    ::NetIdle();
}

void BattleShell::NetSendMessage(const uint8_t* bytes, int32_t length)
{
    ::NetSendMessage(bytes, length, 5);
}

namespace {

UnitInfoPanel* BattleInfoPanel()
{
    return gBattle ? dynamic_cast<UnitInfoPanel*>(gBattle->statusPanel) : nullptr;
}

} // namespace

void BattleShell::UpdatePanel()
{
    if (UnitInfoPanel* panel = BattleInfoPanel())
        panel->Update();
}

void BattleShell::ShowScoreBars(float share0, float share1)
{
    if (UnitInfoPanel* panel = BattleInfoPanel())
        panel->SetSideShares(share0, share1);
}

RootObject* BattleShell::CreateUnitInfoPanel(Pane* controlPanel)
{
    auto* panel = new UnitInfoPanel;
    if (gBattle)
        gBattle->statusPanel = panel;
    panel->Init(controlPanel);
    return panel;
}

void BattleShell::UpdatePanelButtons()
{
    if (UnitInfoPanel* panel = BattleInfoPanel())
        panel->UpdateButtonVisibility();
}

bool BattleShell::IsOpponentsTurnShown() const
{
    return ::IsOpponentsTurnShown();
}

void BattleShell::ApplyMenuOrder(int32_t order)
{
    if (Battlefield* map = Battlefield::Current())
        map->ApplyMenuOrder(order, 0);
}

void BattleShell::MenuItemChosen(int32_t code)
{
    if (Battlefield* map = Battlefield::Current())
        map->MenuItemChosen(code);
}

void BattleShell::AskMainGunEngagement(Unit* vehicle)
{
    Battlefield* map = Battlefield::Current();
    // Only the player's own vehicles ask, and never while the minute is computed.
    if (map && vehicle && vehicle->IsLocalPlayers() && gBattle && !gBattle->computing)
        map->OpenYesNoMenu(vehicle);
}

void BattleShell::CloseUnitInfoWindow()
{
    if (Battlefield* map = Battlefield::Current())
        map->CloseUnitInfoWindow();
}

void BattleShell::ToggleDataSheetDetail()
{
    Battlefield* map = Battlefield::Current();
    if (UnitDataSheet* sheet = map ? map->DataSheet() : nullptr)
        sheet->ToggleDetail();
}
