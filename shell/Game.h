#pragma once
#include <cstdint>

#include "battle/GameContext.h"
#include "framework/ApplicationClient.h"
#include "framework/FileStream.h"
#include "framework/PString.h"
#include "shell/GameMessages.h"
#include "shell/GameOptions.h"
#include "units/SideTypes.h"

class BriefingTextPane;
class GameSelectionScreen;
class Pane;
class PopupMenu;
class RadioGroup;
class SavePane;
class SavedGameSummary;
class StreamedSound;
class StringLabel;
class TextField;
class TitlePane;
class WaitIndicator;

constexpr int kChatLineCount = 14;

// The game itself: its screens and dialogs, the options and preferences, the play settings and
// the commands of last resort. The Application drives it as its client.
class Game : public ApplicationClient, public GameContext {
  public:
    Game();
    ~Game() override;
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    // ---- The Application's hooks
    void LoadPreferences() override;
    void GetDisplaySettings(uint8_t* record) override;
    void SetDisplaySettings(const uint8_t* record) override;
    void SaveBeforeAbruptEnd() override;
    void OnDisplayReady() override;
    void OnDeactivate() override;
    void OnActivate() override;
    void HandleKey(uint8_t code, uint8_t flag, int extra) override;
    void HandleCommand(int32_t command) override;
    void OnFrame() override;
    void Idle() override;
    // Picks the detail levels from the display's memory (KB); with scale the amount is first
    // weighed by this machine's speed.
    void SetDetailLevel(int32_t speed, uint8_t scale) override;
    // The detail level (0 most to 5) and the model detail (0 to 2) for the amount, weighed by
    // the speed index when scale is set.
    static void ChooseDetailLevels(int32_t speed, bool scale, int32_t speedIndex, int32_t& level,
                                   int32_t& second);
    // Hooks nothing calls.
    void GetExtraText(PString& text) override;
    bool Hook17(int32_t value) override;
    bool Hook18(int32_t a, int32_t b, int32_t c) override;
    bool Hook19(int32_t value) override;
    bool Hook20(int32_t a, int32_t b) override;
    bool Hook21() override;
    void Hook22() override;

    // After the start picture: the main screen, then the game data.
    void Initialise();
    // Sets the screen mode, closing any alert; the battle mode needs a Battle.
    void SetScreenMode(int32_t mode);
    int32_t ScreenMode() const override { return screenMode_; }

    // ---- Screens (GameMainScreen.cpp)
    void ShowMainScreen(bool rebuild);
    Pane* MainScreen() const { return mainScreenPane_; }
    Pane* MainScreenBackground() const { return mainScreenBackground_; }
    StringLabel* CaptionPane() const { return captionPane_; }
    TitlePane* GetTitlePane() const { return titlePane_; }
    StreamedSound* TitleMusic() const { return titleMusic_; }
    void DeleteTitleMusic();
    // The list of battles and operations on disk, and the e-mail and network choice
    // (GameScreens.cpp).
    void ShowGameSelectionScreen();
    void ShowMultiplayerScreen();
    // The game-selection screen while it shows, else null.
    GameSelectionScreen* SelectionScreen() const;

    // ---- From a chosen scenario to the first orders (GameBriefing.cpp)
    // Reads the game from the file (which is closed and deleted) and goes on to its briefing, or
    // straight to the battle options; a refused file leads back to the main screen. A file read
    // from a folder names the save name (fileName as listed, or null for a game sent over the
    // network).
    void StartScenarioFromFile(FileStream* stream, const PString* fileName = nullptr);
    // Pages of the scenario's text for the side (2 the general text). asNextBattle shows the
    // general text first, then the side's; keepScreen keeps the screen's panes when redrawing.
    void ShowBriefing(int32_t side, bool asNextBattle, bool keepScreen, int32_t doneCommand, bool redraw);
    // The side, fog of war, computer set-up, experience bonus and play balance; skipped (straight
    // to the play mode) when the side is chosen already.
    void ShowBattleOptionsDialog();
    // Takes the battle options' choices, then offers one player, hotseat, e-mail and TCP/IP.
    void ShowPlayModeDialog();
    // Puts the chosen play mode into effect and draws the shared seed.
    bool ApplyPlayMode();
    // The time limits offered for a network turn, in minutes (0 none).
    static constexpr int32_t kTimeLimitCount = 10;
    static constexpr int32_t kTimeLimitMinutes[kTimeLimitCount] = {0, 1, 2, 3, 5, 7, 10, 15, 20, 30};
    // The percentages the play-balance choices stand for, Allied +200% to Axis +200%.
    static constexpr int32_t kPlayBalanceCount = 13;
    static constexpr int32_t kPlayBalancePercent[kPlayBalanceCount] = {200, 150, 100, 75,   50,   25,  0,
                                                                       -25, -50, -75, -100, -150, -200};
    // The battle options' pop-ups, while the dialog shows (null otherwise, or when left out).
    enum BattleOptionsChoice { kChoiceFogOfWar, kChoiceComputerSetup, kChoiceExperience, kChoicePlayBalance };
    PopupMenu* BattleOptionsPopup(int32_t choice) const { return optionPopups_[choice & 3]; }
    PopupMenu* TimeLimitPopup() const { return timeLimitPopup_; }
    RadioGroup* PlayModeGroup() const { return playModeGroup_; }
    Pane* DialogPane() const { return dialogPane_; }
    BriefingTextPane* BriefingPane() const { return briefingPane_; }
    void ForgetDialogPane(Pane* pane);
    void ForgetBriefingPane(BriefingTextPane* pane);
    const PString& SaveName() const { return saveName_; }
    bool GraphicsReload() const { return graphicsReload_ != 0; }

    // ---- The player's password before each orders phase
    // Goes straight on with one human player; with two the password dialog is asked for.
    void AskPlayerPassword();
    // True when the game may go on (always without a dialog): the side's mark is set and the 3-D
    // display is given back. A wrong password beeps and offers the way back to the main screen.
    bool CheckPlayerPassword();
    // The password dialog's field and cancel button while it shows, else null.
    TextField* PasswordField() const { return passwordField_; }
    Pane* PasswordCancelButton() const { return passwordCancel_; }

    // ---- Between the turns of two-player games (GameTurns.cpp)
    // Writes the game into "Autosave" in the saved-games folder (the operation's type when there
    // is one); with reloadMark the file reloads as a network turn's autosave. False when it could
    // not be written; the last autosave is then left as it was.
    bool Autosave(bool reloadMark);
    // True when the game on hand has been autosaved and that file is still there: only then may
    // the player be told to resume from it.
    bool AutosaveOfThisGameExists() const;
    // After a player's orders: on one machine the players swap (the briefing offered in the first
    // set-up); by e-mail the main screen asks for the turn file.
    void HandOverTurn();
    // The other player takes the machine: side, turn order, (on one machine) their own options,
    // then their password.
    void SwapPlayers();
    // No click waits, the mouse is let go, and any mode but the battle's or an alert's ends.
    void ResetBattleViewMode();
    // The box that asks for a file name (commands 91 save, 93 close); with emailSave the file is
    // the e-mail turn file in the "PBEM" folder, and closing the box ends the game on this machine.
    // The battle view is covered meanwhile.
    void ShowSavePane(bool emailSave);
    SavePane* SavePaneShown() const { return savePane_; }
    bool EmailSaveMark() const { return emailSave_ != 0; }
    void ForgetSavePane(SavePane* pane);
    bool BriefingOffered() const { return briefingOffered_ != 0; }
    void SetBriefingOffered(bool on) { briefingOffered_ = on ? 1 : 0; }
    // Reinforcements of the side arrived: a side played by a person is told at its next orders.
    void NoteReinforcements(int32_t side);
    bool ReinforcementNoticePending() const { return reinforcementNotice_ != 0; }
    bool ReturnedToMainScreen() const { return returnedToMainScreen_ != 0; }

    // ---- Alerts (GameAlerts.cpp)
    void ShowAlert(int32_t kind);
    Pane* OpenAlert() const { return alertWindow_; }
    // Whether the open alert is one that ends a network game (a refused version, a lost or silent
    // peer, an opponent who left): the link is closed or gone, so nothing more comes from the peer.
    bool NetworkAlertOpen() const;
    // Panes the Game keeps pointers to tell it when they go, however they are deleted.
    void ForgetAlertWindow(Pane* window);
    void ForgetTitlePane(TitlePane* pane);
    void ForgetMainScreen(Pane* pane);

    // ---- The wait window of long loads (GameWaitIndicator.cpp)
    // A framed window over everything with an animated wait line showing the text; it appears
    // once a long load has gone on for half a second.
    void ShowWaitIndicator(int32_t stringId);
    // Moves the animation on; long loads call it as they go.
    void StepWaitIndicator() override;
    void HideWaitIndicator();
    WaitIndicator* GetWaitIndicator() const { return waitIndicator_; }
    void ForgetWaitScreen(Pane* screen);

    // ---- Options (GameOptions.h gives the offsets)
    int8_t Option(int offset) const override { return options_[offset]; }
    void SetOption(int offset, int8_t value) { options_[offset] = value; }
    const int8_t* Options() const { return options_; }
    const int8_t* SecondPlayerOptions() const { return secondOptions_; }
    // Puts option 0 (sound) or 18 (gamma) into effect.
    void ApplyOption(int32_t option);
    // The display gamma the gamma option asks for.
    float GammaFromOption() const;

    // ---- Play settings
    int32_t LocalSide() const override { return localSide_; }
    // The player at this machine looks through his own side's camera and fog of war: a chosen
    // side (0 or 1) becomes the viewing side too; 2 (none chosen yet) leaves the view alone.
    void SetLocalSide(int32_t side);
    // 1 against the computer, 2 in hotseat, e-mail and network games.
    int32_t HumanPlayers() const override { return humanPlayers_; }
    void SetHumanPlayers(int32_t players) { humanPlayers_ = players; }
    int32_t PlayKind() const override { return playKind_; }
    void SetPlayKind(int32_t kind) { playKind_ = kind; }
    uint16_t SharedSeed() const { return sharedSeed_; }
    bool IsGameDataLoaded() const { return gameDataLoaded_ != 0; }

    // ---- The game-state stream (GameSavedStream.cpp): saved games, scenarios, the autosave,
    // e-mail turn files and the state a host uploads all carry it.
    // Writes the whole game; a stream opened as an e-mail turn file (mode 10) is addressed to the
    // opponent and carries the version text and the turn's events.
    void WriteSavedGame(FileStream& stream);
    // With a summary, reads only the file's plain head into it. Without, reads the whole game:
    // a new Battle and Operation and the play settings. On success the game that was current
    // before is deleted; a refused file (with its alert, none in summary mode) leaves it and the
    // play settings as they were, and nothing read is kept.
    bool ReadSavedGame(FileStream& stream, SavedGameSummary* summary = nullptr);
    // Reads an opened e-mail turn file (its armour already taken off) as the game to play by
    // e-mail; a refused file leaves the game on hand and a game on one machine for one player.
    bool ReadEmailTurn(FileStream& file);
    // Field values of the stream.
    static constexpr uint8_t kSavedGameVersion = 1;
    static constexpr uint8_t kSavedGameRevision = 4;
    static constexpr int32_t kPlainHeadReserved = 1024;
    static constexpr int32_t kExtensionReserved = 253;
    static constexpr int32_t kEmailReserved = 72;
    // A briefing text longer than this is taken as damage.
    static constexpr uint32_t kMaxBriefingBytes = 1u << 20;
    // Alert kind of a file that is cut short or damaged.
    static constexpr int32_t kAlertDamagedFile = 26;

    // Whose turn it is between two people on one machine or by e-mail; swaps with the local side.
    bool TurnOrderFlag() const { return turnOrderFlag_ != 0; }
    void SetTurnOrderFlag(bool on) { turnOrderFlag_ = on ? 1 : 0; }
    // Per side number, the stored digest of the player's password (empty: none), and whether the
    // side is asked for it (else for a new one).
    const PString& PasswordRecord(SideNumber side) const { return passwords_[side]; }
    void SetPasswordRecord(SideNumber side, const PString& digest) { passwords_[side].Assign(digest); }
    bool HasPasswordMark(SideNumber side) const { return hasPassword_[side] != 0; }
    void SetHasPasswordMark(SideNumber side, bool on) { hasPassword_[side] = on ? 1 : 0; }
    const PString& GameName() const { return gameName_; }
    void SetGameName(const PString& name) { gameName_.Assign(name); }
    // Milliseconds a network turn may last; 0 none.
    int32_t TurnTimeLimit() const { return turnTimeLimit_; }
    void SetTurnTimeLimit(int32_t ms) { turnTimeLimit_ = ms; }
    void SetSharedSeed(uint16_t seed) { sharedSeed_ = seed; }
    int32_t LoadedPlayKind() const { return loadedPlayKind_; }
    bool AutosaveReload() const { return autosaveReload_ != 0; }
    void SetAutosaveReload(bool on) { autosaveReload_ = on ? 1 : 0; }
    // The CRC-32 of the last e-mail turn file read: both machines seed from it.
    uint32_t EmailChecksum() const { return emailChecksum_; }
    // Clear on a machine that joined a network game: it takes the host's shared seed.
    bool IsHost() const { return hostFlag_ != 0; }
    void SetHost(bool host) { hostFlag_ = host ? 1 : 0; }
    // Set while a game is started from the game-selection list: the file's seed is taken.
    void SetStartingFromList(bool on) { startingFromList_ = on ? 1 : 0; }

    // ---- The battle view's settings
    // A new map starts with the camera looking straight along its heading, zoomed out.
    void ResetCameraAngle() override;
    int32_t CameraAngleOption() const { return options_[kViewCameraAngle]; }
    int32_t CameraStep() const { return options_[ZoomOption]; }
    void SetCameraAngleOption(int32_t value) { options_[kViewCameraAngle] = static_cast<int8_t>(value); }
    // The side whose camera and view the screen shows (0 or 1).
    int32_t ViewingSide() const override { return viewingSide_; }
    void SetViewingSide(int32_t side) { viewingSide_ = side & 1; }
    // 0 full model detail, 1 reduced, 2 least; picks how many looks the trees may take.
    int32_t ModelDetail() const override { return modelDetail_; }
    // The detail level handed to the Renderer, 0 (most) to 5.
    int32_t DetailLevel() const { return detailLevel_; }
    void SetModelDetail(int32_t detail) { modelDetail_ = detail; }

    // ---- TCP/IP play (GameNetwork.cpp, the panes in GameNetPanes.cpp)
    // True while the two machines of a network game exchange orders or turn data: the orders
    // may not change and the units are not shown.
    bool IsNetExchangeBusy() const override;
    int32_t NetworkState() const { return networkState_; }
    void SetNetworkState(int32_t state) { networkState_ = state; }
    // The host listens and waits; the guest asks for the address, then joins.
    void HostNetGame();
    void ShowWaitingForOpponent();
    void AskOpponentAddress();
    void JoinNetGame();
    void ShowOpponentComputing();
    // The report's continue in a TCP/IP operation that goes on: the host makes the next battle
    // and waits (state 2) for the guest's request to send it whole; the guest asks for it,
    // drops its battle and operation and waits (state 5). False when it does not apply.
    bool ContinueNetOperation();
    Pane* NetPane() const { return netPane_; }
    // Hidden while the minute is computed, shown again with the last report; no pane, nothing.
    void SetNetPaneVisible(bool visible);
    // The battle screen's view shown: its pane visible and its scene drawn (a battle screen
    // opened after a hand-over or a save must not stay covered).
    void ShowBattleView();
    // The port the host listens on and the guest connects to (7023; a test may host on 0, which
    // takes a free port, and join the one it got).
    void SetNetPort(uint32_t port) { netPort_ = port; }
    void ForgetNetPane(Pane* pane);
    // The link's handlers.
    void OnNetMessage(const uint8_t* bytes, int32_t length);
    void OnNetEvent(bool peerDied);
    // The end of orders asks: true only when the action phase may be computed now.
    bool NetReadyForNextPhase();
    void PrepareNetTurnData(bool wholeGame);
    void OnOrdersExchanged();
    // Merges the received file into the Battle (false when it was refused: the game ends).
    bool ReadBattleFromPeer(bool whole, bool flag);
    void ReloadOpponentGraphics();
    // The sender, the state checks and the turn time limit, every idle step in TCP/IP play.
    void NetworkIdleStep();
    // The idle step's notices while the orders panel shows: the offered briefing, arrived
    // reinforcements, the play balance.
    void ShowPendingNotice();
    // The idle step's end-of-battle check: a battle that is over while its orders phase shows
    // and no report, alert or dialog is up gets its report.
    void ShowReportOfEndedBattle();
    // The report's CONTINUE (120): the autosave of a finished game, the hand-over the other
    // player still waits for, the main screen after a battle or operation that is over, or the
    // operation's next battle.
    void ContinueAfterReport();
    // The turn timer: its reference (0 stopped) and the whole seconds left of the turn.
    int32_t TurnTimerReference() const { return turnTimerReference_; }
    void SetTurnTimerReference(int32_t ms) { turnTimerReference_ = ms; }
    int32_t TurnSecondsLeft() const;
    // The waiver of the time limit: this side's request (toggled by the battle view's key, which
    // tells the peer), the opponent's, and the third byte the battle view reads as the limit
    // ignored this turn. The third byte is the battle's timer-running flag: set when the orders
    // end while the timer still runs, and at the end of the battle, so that a turn whose timer
    // simply ran out its orders does not read "Timer Disabled" while the machines exchange it.
    // The timer stops when the peer's message finds both requests made; toggling answers the
    // request as it now stands.
    bool ToggleWaiverRequest();
    // Both requests end with the orders phase they were made in; an agreed waiver stays for the
    // turn.
    void ClearWaiverRequests() { waiverBytes_[0] = waiverBytes_[1] = 0; }
    // The agreed waiver ends after the turn's replay: the next turn runs under the limit again.
    void ClearTimeLimitWaiver() { waiverBytes_[2] = 0; }
    bool OwnWaiver() const { return waiverBytes_[0] != 0; }
    bool OpponentWaiver() const { return waiverBytes_[1] != 0; }
    bool TimeLimitWaived() const { return waiverBytes_[2] != 0; }
    void SetTimeLimitWaived(bool on) { waiverBytes_[2] = on ? 1 : 0; }
    // After the replay: the opponent's orders that came during it are merged.
    void MergeKeptOrders();
    // A message of one byte to the peer (five seconds for room).
    void SendPeerCode(uint8_t code);
    int32_t TransferProgress() const { return transferProgress_; }
    int32_t TransferTotal() const { return transferTotal_; }
    Pane* ProgressWindow() const { return progressWindow_; }
    void ForgetProgressWindow(Pane* pane);
    // The version number both machines of a game must share.
    static uint32_t NetVersionNumber();
    // A peer that broke the protocol: the link closes and the game ends with the lost-peer alert
    // (or the alert given).
    void FailNetGame(int32_t alert = 3);
    // Leaves a network game: the peer is told and the link closes.
    void LeaveNetGame();

    // Marks hidden in set-up show to the enemy only once one of its units sees them.
    bool RevealBySight() const override { return revealBySight_ != 0; }
    void SetRevealBySight(bool on) { revealBySight_ = on ? 1 : 0; }

    // Fog of war: 0 off (everything seen), 1 any contact identifies fully, 2 and up graded.
    int32_t FogOfWar() const override { return options_[kOptionFogOfWar]; }
    void SetFogOfWar(int32_t setting) { options_[kOptionFogOfWar] = static_cast<int8_t>(setting); }

    // Turning the camera swings it round the point it looks at instead of turning it in place
    // (the view-point-rotates option).
    bool OrbitCamera() const override { return options_[kOptionViewPointRotates] != 0; }
    void SetOrbitCamera(bool on) { options_[kOptionViewPointRotates] = on ? 1 : 0; }

    // ---- The battle view's radio chat (TCP/IP games): 14 lines, index 13 the newest, each with
    // its sender (a side, or 2 for a line of the game's own).
    int32_t ChatLineLimit() const { return chatLineLimit_; }
    void SetChatLineLimit(int32_t limit) { chatLineLimit_ = limit; }
    int32_t ChatWidth() const { return chatWidth_; }
    void SetChatWidth(int32_t width) { chatWidth_ = width; }
    const PString& ChatLine(int index) const { return chatLines_[index]; }
    int32_t ChatSender(int index) const { return chatSides_[index]; }
    // The text, wrapped to the chat's width (continuation lines indented), becomes the newest
    // line or lines; the oldest go.
    void AddChatLine(const char* text, int32_t sender);
    void ClearChatLines();
    // The battle view shows the chat lines: the battle has its chat and its view is up.
    bool IsChatShown() const;
    // The line that tells the player which key opens the radio input.
    void ShowRadioHint();
    // The chat's idle step at the Application's frame time now (ms): lines older than 90
    // seconds go.
    void ExpireChatLines(uint32_t now);

    // How long the quit command waits for its sound to be heard (ms).
    static constexpr uint32_t kQuitSoundWait = 1450;

  private:
    // Withdraws a surrender (105), asks for a cease-fire (107) or withdraws that (108) for the
    // local side; the unit panel's buttons follow.
    void ChangeOwnSideState(int32_t command);
    // The panel's surrender and cease-fire buttons ask first, when the battle allows the question.
    void AskToEndBattle(bool ceaseFire);
    void SurrenderConfirmed();
    // Saving (GameSaving.cpp): the save command's checks (90), the name checked against files
    // already there (91), the file written (92), the box closed (93) and shown again after the
    // overwrite question was answered no (100).
    void AskToSave();
    void CheckSaveName();
    void WriteSaveFile();
    void CloseSavePane();
    void ShowSavePaneAgain();
    // Sets the battle view's state (Battlefield::kView...) when a battle with a map is on hand.
    static void SetBattleViewState(int32_t state);
    // Loads an e-mail turn file chosen from the "PBEM" folder (74) and goes on to its briefing or
    // the orders.
    void LoadEmailTurnFile();
    // The saved-game type of the current game: the operation's when there is one.
    static const char* SavedGameTypeCode();
    // The name the save box offers: the save name, or, while that is still the battle's own, the
    // battle's name with its set-up or turn, so that the saved game is told from its battle in
    // the list.
    void OfferedSaveName(PString& out) const;
    // The battle screen's display-option keys (typed with Shift): false for any other key.
    bool HandleOptionKey(uint8_t code);
    // Writes the preferences file: 0 when it is written, else why not (the system's error number,
    // or -1 when there is none), which the terminal is told as well.
    int WritePreferencesFile();
    // Shows the alert of a file that could not be written (kAlertSaveFailed...), its second line
    // saying why from the system's error number.
    void ShowFileFailureAlert(int32_t kind, int error);
    // The autosave's failure, once nothing else is in front of the player.
    void ShowAutosaveFailure();
    // Tells the terminal why the preferences file could not be used, once per run.
    void ReportPreferencesProblem(int32_t textId, int (*problemOf)(const char*));
    void ResetPlayState();
    void BuildMainScreen();
    void AddMainScreenButtons();
    void ShowDisplayTooSmall();
    // Whether the current scenario's briefing is to be shown: it has the general or the local
    // side's text as asked, and its battle has not begun.
    bool BriefingWanted(bool general, bool localSide) const;
    // Whether the current scenario has the general or the local side's text as asked, whatever
    // the phase of its battle: the battle's own briefing button needs only that.
    bool HasBriefingText(bool general, bool localSide) const;
    // The save name after a file is loaded from a folder: its base name, or the game's name for
    // the autosave.
    void TakeSaveNameFrom(const PString& fileName);
    // Opens the dialog that asks the local side's password (a new one when the side has none).
    bool ShowPasswordDialog();
    // Deletes the briefing and everything on screen; the dialogs that follow start afresh.
    void CloseBriefing();
    // The battle screen for the local side's orders (with the replay of a received action phase
    // prepared), then the password.
    void BeginOrdersPhase();
    // Tells a connected peer that this side quits and closes the link.
    void SendQuitToPeer();
    // One message to the peer, waiting up to seconds for room.
    void SendNetCode(uint8_t code, uint32_t number, int32_t seconds);
    // Handles a well-formed message in the current state; false when it is to be handled again.
    bool HandleNetMessage(const struct GameMessage& message);
    // Appends a received chunk to the incoming file; false (and the game ended) beyond the cap.
    bool AppendIncoming(const uint8_t* bytes, int32_t length);
    // The incoming file decoded and ready to read from its start, or null (the game ended).
    FileStream* TakeDecodedIncoming();
    void NetworkSenderStep();
    // Ends the game as timed out when a transfer under way, in or out, has moved no byte for as
    // long as one record of the link may take, or, past that time, has moved fewer bytes than
    // the least pace allows for its whole duration; true when it did.
    bool CheckStalledTransfer();
    void CheckTurnTimeLimit();
    void StopTimerWhenBothWaive();
    // A peer that went before it answered the host's version was no game: what it may have
    // set goes, and the host waits for another.
    void ForgetStrayPeer();
    void OpenProgressWindow(int32_t total);
    void CloseProgressWindow();
    // The waiting pane's text line, and the pane gone.
    void ShowNetPaneText(int32_t stringId);
    void HideNetPane();

    // Network transfer state, cleared whenever the main screen shows.
    uint8_t hostFlag_ = 0;
    uint8_t computingSide_ = 0;
    uint8_t opponentLeft_ = 0;
    uint8_t waiverBytes_[3] = {};
    uint8_t uploadRequested_ = 0;
    int32_t networkState_ = 0;
    FileStream* outgoingFile_ = nullptr;
    FileStream* incomingFile_ = nullptr;
    int32_t bytesLeftToSend_ = 0;
    int32_t chunkLength_ = 0;
    uint16_t sharedSeed_ = 0;
    int32_t turnTimeLimit_ = 0;
    int32_t turnTimerReference_ = 0;
    PString255 chatLines_[kChatLineCount];
    int32_t chatSides_[kChatLineCount] = {};
    int32_t chatTimes_[kChatLineCount] = {};
    int32_t chatLineLimit_ = kChatLineCount;
    int32_t chatWidth_ = 0;
    uint8_t opponentFinished_ = 0;
    uint8_t graphicsReload_ = 0;
    int32_t transferProgress_ = 0;
    int32_t transferTotal_ = 0;
    uint32_t incomingBytes_ = 0;
    // The transfer's figures when it last moved, and when that was.
    uint32_t stallSeenIncoming_ = 0;
    int32_t stallSeenLeft_ = 0;
    const FileStream* stallSeenOutgoing_ = nullptr;
    uint32_t transferMovedAt_ = 0;
    // When the transfers under way began, and the bytes they have moved since.
    uint32_t transferStartedAt_ = 0;
    uint64_t transferMovedBytes_ = 0;
    // In state 13 the merged turn just sent is read back from here.
    FileStream* sentTurnFile_ = nullptr;
    // The received orders kept until the replay ends.
    FileStream* keptOrdersFile_ = nullptr;
    Pane* netPane_ = nullptr;
    Pane* progressWindow_ = nullptr;
    uint32_t netPort_ = kGamePort;
    TextField* addressFields_[4] = {nullptr, nullptr, nullptr, nullptr};

    // Play settings.
    int32_t localSide_ = 2;
    int32_t playKind_ = kPlayOneMachine;
    int32_t loadedPlayKind_ = 0;
    // The alert the last refused game file raised (-1 none): a screen rebuilt after the refusal
    // shows it again.
    int32_t refusedFileAlert_ = -1;
    PString31 saveName_;
    PString31 gameName_;
    uint8_t operationAdvanced_ = 0;
    int32_t humanPlayers_ = 0;
    uint8_t emailInstructionsPending_ = 0;
    uint8_t emailSave_ = 0;
    SavePane* savePane_ = nullptr;
    uint8_t briefingOffered_ = 0;
    uint8_t reinforcementNotice_ = 0;
    uint8_t returnedToMainScreen_ = 0;
    uint8_t turnOrderFlag_ = 0;
    // Per side number: the stored password value and whether the side has set one.
    PerSideNumber<PString63> passwords_;
    PerSideNumber<uint8_t> hasPassword_;
    uint8_t autosaveReload_ = 0;
    // Set when the game on hand wrote the autosave; cleared when another game is taken up.
    uint8_t autosaveWritten_ = 0;
    uint32_t emailChecksum_ = 0;
    uint8_t startingFromList_ = 0;

    // Screens.
    Pane* alertWindow_ = nullptr;
    int32_t alertKind_ = -1;
    // The system's error number of the failed write that the open alert tells about.
    int alertFailure_ = 0;
    // Why the last autosave failed (0: it did not), told once the player is back at the orders
    // or the main screen: the end of orders that wrote it goes straight on to the action phase.
    int autosaveFailure_ = 0;
    // The player was told at quitting that the settings could not be saved.
    uint8_t settingsFailureTold_ = 0;
    StringLabel* captionPane_ = nullptr;
    StreamedSound* titleMusic_ = nullptr;
    TitlePane* titlePane_ = nullptr;
    int32_t screenMode_ = kScreenModeNone;
    Pane* mainScreenPane_ = nullptr;
    Pane* mainScreenBackground_ = nullptr;
    TextField* passwordField_ = nullptr;
    Pane* passwordCancel_ = nullptr;
    uint8_t wasShowing3D_ = 0;
    uint8_t tookDisplayAway_ = 0;
    Pane* dialogPane_ = nullptr;
    BriefingTextPane* briefingPane_ = nullptr;
    PopupMenu* optionPopups_[4] = {nullptr, nullptr, nullptr, nullptr};
    PopupMenu* timeLimitPopup_ = nullptr;
    RadioGroup* playModeGroup_ = nullptr;
    Pane* waitScreen_ = nullptr;
    WaitIndicator* waitIndicator_ = nullptr;

    int8_t options_[kOptionsBlockSize] = {};
    int8_t secondOptions_[kOptionsBlockSize] = {};
    // Set once the preferences were read (or defaulted), so that only a Game that took the
    // player's settings writes them back.
    uint8_t preferencesLoaded_ = 0;
    uint8_t displayRecordRead_ = 0;
    uint8_t gameDataLoaded_ = 0;

    int32_t viewingSide_ = 0;
    int32_t modelDetail_ = 0;
    int32_t detailLevel_ = 0;
    uint8_t revealBySight_ = 0;
};

// The one Game, or null before it is made.
extern Game* gGame;
// The saved copy of the Application's display-settings record.
extern uint8_t gDisplaySettings[kDisplaySettingsSize];
// The preferences file's name and the four data folders' names, from the string resources.
extern PString63 gPreferencesFileName;
extern PString63 gScenariosFolderName;
extern PString63 gSavedGamesFolderName;
extern PString63 gPbemFolderName;
extern PString63 gQuickBattleMapsFolderName;
// 1 below 1,024 pixels wide (art 600 high), 2 from 1,024 (art 768 high); 0 before the main screen
// is first built.
extern int32_t gScreenLayoutMode;

// Makes the Game and runs it until the main loop ends.
void CreateGameAndRun();
