#pragma once
#include <cstdint>
#include <vector>

#include "framework/PString.h"
#include "units/SideTypes.h"

class BattleEvent;
class Battlefield;
class Pane;
class ProgressBarPane;
class RootObject;
class Unit;

// Everything the battle asks of the game shell and the computer opponent: the play mode and its
// fields, the options carried with the battle, the hand-over, autosave and network steps, the
// sounds, and the screens, menus, panel and data sheet it opens. The battle reaches the shell only
// through gBattleShell, so a test can stand in for the shell and watch what the battle asks. The
// default answers through the Game (gGame) and, where no Game exists, keeps what a battle reads
// itself (whose move, the seed, the passwords, the screen mode, the network state and the turn
// timer), so that a battle runs without one.
class BattleShell {
  public:
    BattleShell() = default;
    virtual ~BattleShell();
    BattleShell(const BattleShell&) = delete;
    BattleShell& operator=(const BattleShell&) = delete;

    // 1 against the computer, 2 between two people.
    virtual int32_t HumanPlayers() const;
    // 0 hotseat (one machine), 1 e-mail, 2 TCP/IP.
    virtual int32_t PlayKind() const;
    // 0 or 1, 2 for neither (watching or not yet chosen).
    virtual int32_t LocalSide() const;
    // The computer's turn sees the battle as the side it plans.
    virtual void SetLocalSide(int32_t side);
    // False while the first of two players moves: the Game's turn-order flag, which the players'
    // swap and the e-mail turn files turn over.
    virtual bool WhoseMove() const;
    virtual void SetWhoseMove(bool set);

    // The side whose view the screen shows.
    virtual int32_t ViewingSide() const;
    // The same as a side number: what that side sees and hears is what the screen plays, for a
    // watcher who plays neither side too.
    SideNumber ViewedSide() const { return SideNumber(ViewingSide() & 1); }

    // The option that travels with the battle (the fog of war, 0..3).
    virtual int32_t BattleOption() const;
    // The player's choice for the computer's set-up: 1 free to place its units, 0 the scenario's.
    virtual int32_t ComputerSetupOption() const;
    virtual void SetBattleOption(int32_t value);

    // The shared random seed, and whether this machine draws it anew each turn.
    virtual uint16_t SharedSeed() const;
    virtual void SetSharedSeed(uint16_t seed);
    virtual bool DrawsSeed() const;
    // In TCP/IP play seeds the simulation's generator from the shared seed, so that both machines
    // draw alike; in any other play the generator runs on, and each turn draws numbers of its own.
    void SeedSharedRandom();

    // The stored password value of a side (the local side's is sent to the peer at set-up).
    // By side number: the side's stored password value.
    virtual void GetPassword(SideNumber side, PString& out) const;
    virtual void SetPassword(SideNumber side, const PString& value);
    // The processor speed index of this machine, and the one the peer reported.
    virtual uint32_t SpeedIndex() const;
    virtual void SetPeerSpeedIndex(uint32_t index) { peerSpeedIndex_ = index; }
    uint32_t PeerSpeedIndex() const { return peerSpeedIndex_; }
    // The computer opponent takes over units of its side that just arrived.
    virtual void ComputerTakesArrivals(const std::vector<Unit*>& units);

    // The orders menu applies an order to the Battle's selected unit.
    virtual void ApplyMenuOrder(int32_t order);
    // A row's order code reaches the open in-battle menu.
    virtual void MenuItemChosen(int32_t code);
    // Asks whether the vehicle's main gun takes on a soft target; the answer reaches the vehicle's
    // engage flag (VehicleUnit::SetEngageFlag).
    virtual void AskMainGunEngagement(Unit* vehicle);
    // The battle panel shows the selection and the scores again.
    virtual void UpdatePanel();
    // The panel's summary shows each side's share.
    virtual void ShowScoreBars(float share0, float share1);
    // The unit information panel in the control panel's left part (null for none); the Battle
    // keeps it as its status panel.
    virtual RootObject* CreateUnitInfoPanel(Pane* controlPanel);
    // The panel's buttons follow a new selection.
    virtual void UpdatePanelButtons();
    // --- While the minute is computed (it blocks the main loop). ---
    // The progress pane's room in pixels (its bar's longest), and its value shown with a frame
    // drawn; the frame also lets the window system see the program alive (its events wait in the
    // queue, a quit too).
    virtual int32_t ProgressMaximum() const;
    virtual void ShowProgress(int32_t value);
    // The camera moved and one frame is drawn, before the computation starts.
    virtual void DrawFrame();
    // The computing state on: the Game's network pane hidden, the battlefield's scene kept as it
    // was last drawn (not drawn again), the cursor hidden and the progress pane shown; off: the
    // progress pane gone, the scene drawn again and the cursor back.
    virtual void SetComputing(bool on);
    // The progress pane while the minute is computed, else null.
    ProgressBarPane* Progress() const { return progress_; }
    // Network time every 40 steps of the computation.
    virtual void NetIdle();
    // How many battle sounds the sound manager can voice at once.
    virtual int32_t VoiceLimit() const;
    // Loads the replay's sounds ahead: numbers and play-always flags in replay order.
    virtual void PreloadSounds(const std::vector<uint32_t>& numbers, const std::vector<uint8_t>& playAlways);
    // The battle screen shows the replay; with controls the replay pane is shown.
    virtual void EnterReplay(bool showControls);
    // --- The turn's road. ---
    // The game's screen mode (8 the battle screen).
    virtual int32_t ScreenMode() const;
    virtual void SetScreenMode(int32_t mode);
    virtual void ShowAlert(int32_t kind);
    // Reinforcements of the side came onto the map; its player hears of it at the next orders.
    virtual void NoteReinforcements(int32_t side);
    // Gives the turn to the other player (hotseat and e-mail).
    virtual void HandOverTurn();
    // Writes the autosave; the network flag is set while it runs in TCP/IP play.
    virtual void Autosave(bool networkFlag);
    // The computer opponent plays the side's turn: its set-up, or its orders.
    virtual void RunComputerTurn(int32_t side, bool setup);
    // In TCP/IP play: whether the peer is ready for the next phase (false: the command comes
    // again later), the two flags of the hand-shake, the network state, and the peer's battle
    // data waiting to be read. Network state 14: this machine computes for its TCP/IP peer.
    virtual bool NetReadyForNextPhase();
    // The two requests of the orders phase that end with it: this player's and the opponent's
    // wish to ignore the time limit.
    virtual void ClearNetworkFlags();
    // After the replay: a waiver of the time limit that both players agreed ends with its turn.
    virtual void ClearTimeLimitWaiver();
    virtual int32_t NetworkState() const;
    virtual void SetNetworkState(int32_t state);
    virtual void ReadBattleFromPeer();
    virtual void ResetBattleViewMode();
    // The per-turn time limit: whether it is on, the tick count at which the turn began (0 for
    // none) and whether its timer runs.
    virtual bool TimeLimitOn() const;
    virtual uint32_t TurnStartTime() const;
    virtual void SetTurnStartTime(uint32_t ticks);
    // Whether the turn's timer still ran when its orders ended (the Game's third waiver byte, which
    // the battle view reads as the limit not ignored this turn).
    virtual bool TimerRunning() const;
    // The TCP/IP turn's time limit in milliseconds, 0 for none.
    virtual int32_t TurnTimeLimit() const;
    // Whole seconds left of the turn: the limit plus the lead, less the time since the timer
    // started, rounded up; 0 once run out or before the timer started.
    int32_t SecondsRemaining() const;
    // This turn's time limit is ignored, and who asked for it.
    virtual bool TimeLimitIgnored() const;
    virtual bool IgnoreRequestedHere() const;
    virtual bool IgnoreRequestedByOpponent() const;
    // The Game's request byte for a side whose scenario flag the battle view found raised.
    virtual void RaiseSideRequest(SideNumber side) { sideRequest_[side] = 1; }
    bool SideRequest(SideNumber side) const { return sideRequest_[side] != 0; }
    // The Game's autosave-reload flag: the game was resumed from an autosave written while this
    // turn's orders were already given, so none may be given again (without clearing the flag).
    virtual bool AutosaveReloadPending() const;
    virtual void SetTimerRunning(bool running);
    // The Game's autosave-reload flag, taken: asking clears it, so the next turn takes orders.
    virtual bool TakeAutosaveReloadFlag();
    // Draws both display buffers again; true when that hid the cursor, which ShowCursorAgain
    // brings back.
    virtual bool RedrawBothBuffers();
    virtual void ShowCursorAgain();
    // The battle screen's unit information window and the unit data sheet's detail view.
    virtual void CloseUnitInfoWindow();
    virtual void ToggleDataSheetDetail();
    // Milliseconds of the game's clock.
    virtual uint32_t Ticks() const;

    // --- The replay and the end of the battle. ---
    // Plays a battle sound at its place on the map (or following its unit).
    virtual void PlayBattleSound(const BattleEvent& event, Battlefield* map);
    // The Game's TCP/IP network pane is shown again (after the last report); a one-byte message
    // goes to the peer.
    virtual void ShowNetworkPane();
    virtual void SendPeerMessage(int32_t code);
    // The radio chat's line that tells the player which key opens the radio input (TCP/IP play).
    virtual void ShowRadioHint();

    // --- The battle screen. ---
    // Whether the opponent's set-up is what the screen shows.
    virtual bool IsOpponentsTurnShown() const;
    // Group selections leave passengers out (the passengers option).
    virtual bool LeavesPassengersOut() const { return true; }
    // A game command (65 and up) through the Game.
    virtual void GameCommand(int32_t command);
    // The main screen again, built anew.
    virtual void ShowMainScreen();
    // The sound option (2: full sound with the ambient loop).
    virtual int32_t SoundOption() const;
    // The wait window of long loads, its animation and its end.
    virtual void ShowWaitIndicator(int32_t stringId);
    virtual void StepWaitIndicator();
    virtual void HideWaitIndicator();
    // The battle view is shown: its pane visible and its scene drawn.
    virtual void ShowBattleView();
    // Views the finished battle from the other side ("Player passwords, keyboard commands,
    // autosave, turn hand-over and player swap" fills it).
    virtual void SwapPlayers();
    // The TCP/IP pause request; toggling answers the new state.
    virtual bool TogglePauseRequest();
    // A game message to the peer, waiting up to five seconds for room on the link.
    virtual void NetSendMessage(const uint8_t* bytes, int32_t length);

  private:
    bool whoseMove_ = false;
    bool timeLimitOn_ = false;
    bool timerRunning_ = false;
    bool pauseRequest_ = false;
    PerSideNumber<uint8_t> sideRequest_;
    int32_t screenMode_ = 0;
    int32_t networkState_ = 0;
    uint32_t turnStartTime_ = 0;
    uint16_t sharedSeed_ = 0;
    uint32_t peerSpeedIndex_ = 0;
    // Per side number, without a Game.
    PerSideNumber<PString63> passwords_;
    ProgressBarPane* progress_ = nullptr;
};

// The shell the battle talks to; never null.
extern BattleShell* gBattleShell;
