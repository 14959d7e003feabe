#pragma once
#include <cstdint>

class Battlefield;

// What the battle view would show, folded into one number: the same number as at the last frame
// drawn means a new frame would look the same. 0 means the scene moves by itself (the replay
// runs, the camera glides or shakes, smoke drifts, rain falls, trees sway in the wind) and every
// frame is drawn.
uint64_t BattleSceneSignature(const Battlefield& map);

// The view pane notes the signature of each frame it draws, and asks whether the scene has
// changed since; a view first shown, or one whose scene moves by itself, always has.
void NoteBattleSceneDrawn(const Battlefield& map, uint32_t now);
bool BattleSceneChanged(const Battlefield& map, uint32_t now);
// For the main loop: true while a battle view is up that asks for its own frames.
bool BattleViewDrawsOnRequest();
