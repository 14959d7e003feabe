#include "shell/Game.h"

Game* gGame = nullptr;

void Game::ResetCameraAngle()
{
    cameraAngleOption_ = 0;
    cameraStep_ = 1;
}
