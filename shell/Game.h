#pragma once
#include <cstdint>

#include "framework/ApplicationClient.h"

// The game itself: screens, options, the play modes. The Application drives it as its client.
class Game : public ApplicationClient {
  public:
    Game() = default;

    // A new map starts with the camera looking straight along its heading, turning in unit steps.
    void ResetCameraAngle();
    int32_t CameraAngleOption() const { return cameraAngleOption_; }
    int32_t CameraStep() const { return cameraStep_; }
    void SetCameraAngleOption(int32_t value) { cameraAngleOption_ = value; }

    // The side of the player at this machine (0 or 1).
    int32_t LocalSide() const { return localSide_; }
    void SetLocalSide(int32_t side) { localSide_ = side; }

    // 1 against the computer, 2 in hotseat, e-mail and network games.
    int32_t HumanPlayers() const { return humanPlayers_; }
    void SetHumanPlayers(int32_t players) { humanPlayers_ = players; }

    // The side whose camera and view the screen shows (0 or 1).
    int32_t ViewingSide() const { return viewingSide_; }
    void SetViewingSide(int32_t side) { viewingSide_ = side & 1; }

    // 0 full model detail, 1 reduced, 2 least; picks how many looks the trees may take.
    int32_t ModelDetail() const { return modelDetail_; }
    void SetModelDetail(int32_t detail) { modelDetail_ = detail; }

    // Fog of war: 0 off (everything seen), 1 any contact identifies fully, 2 and up graded.
    int32_t FogOfWar() const { return fogOfWar_; }
    void SetFogOfWar(int32_t setting) { fogOfWar_ = setting; }

    // True while the two machines of a network game exchange orders or turn data.
    bool IsNetExchangeBusy() const { return netExchangeBusy_; }
    void SetNetExchangeBusy(bool busy) { netExchangeBusy_ = busy; }

    // Marks hidden in set-up show to the enemy only once one of its units sees them.
    bool RevealBySight() const { return revealBySight_ != 0; }
    void SetRevealBySight(bool on) { revealBySight_ = on ? 1 : 0; }

    // Turning the camera swings it round the point it looks at instead of turning it in place.
    bool OrbitCamera() const { return orbitCamera_ != 0; }
    void SetOrbitCamera(bool on) { orbitCamera_ = on ? 1 : 0; }

  private:
    uint8_t orbitCamera_ = 0;
    bool netExchangeBusy_ = false;
    int32_t cameraAngleOption_ = 0;
    int32_t cameraStep_ = 1;
    int32_t localSide_ = 0;
    int32_t humanPlayers_ = 1;
    int32_t viewingSide_ = 0;
    int32_t modelDetail_ = 0;
    uint8_t revealBySight_ = 0;
    int32_t fogOfWar_ = 3;
};

// The one Game, or null before it is made (and in headless tests that need none).
extern Game* gGame;
