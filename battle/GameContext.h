#pragma once
#include <cstdint>

#include "battle/OptionBytes.h"
#include "units/SideTypes.h"

// Screen modes: no modal state, the battle screen with its map taking input, an alert open.
constexpr int32_t kScreenModeNone = 0;
constexpr int32_t kScreenModeBattle = 8;
constexpr int32_t kScreenModeAlert = 13;

// Play kinds: one machine (hotseat with two human players), e-mail turns, TCP/IP.
constexpr int32_t kPlayOneMachine = 0;
constexpr int32_t kPlayEmail = 1;
constexpr int32_t kPlayNetwork = 2;

// What the battle's rules read of the game around them, and the two small things they ask of it.
// The rules never see the screens: the Game implements this and installs itself for its life.
// With none installed (the tools, tests of the rules alone) every caller falls back to what a
// one-player game seen by side 0 with its options at zero would answer.
class GameContext {
  public:
    // The side whose eyes the battlefield is drawn and spotted through.
    virtual int32_t ViewingSide() const = 0;
    SideNumber ViewedSide() const { return SideNumber(ViewingSide() & 1); }
    // The side this machine plays in e-mail and TCP/IP play.
    virtual int32_t LocalSide() const = 0;
    // A byte of the options record or the view bytes, by position.
    virtual int8_t Option(int offset) const = 0;
    virtual int32_t FogOfWar() const = 0;
    virtual bool RevealBySight() const = 0;
    virtual bool OrbitCamera() const = 0;
    virtual int32_t ModelDetail() const = 0;
    virtual int32_t ScreenMode() const = 0;
    virtual int32_t HumanPlayers() const = 0;
    virtual int32_t PlayKind() const = 0;
    // Whether a TCP/IP exchange of turn data is still under way.
    virtual bool IsNetExchangeBusy() const = 0;

    // The camera's angle back to the player's setting, after a jump of the view.
    virtual void ResetCameraAngle() = 0;
    // Moves the wait indicator on during a long piece of work.
    virtual void StepWaitIndicator() = 0;

  protected:
    ~GameContext() = default;
};

// The game around the rules, or null when none is.
extern GameContext* gGameContext;
