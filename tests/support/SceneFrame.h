#pragma once
#include <cstdint>
#include <vector>

class Battlefield;

// The battlefield's scene as the battle view draws it (ground, units, effects and sky), drawn into
// the application's frame and copied out row by row, width x height pixels.
std::vector<uint16_t> DrawSceneFrame(Battlefield& map);

// Where a map point shows on the screen for the current battlefield's camera as it stands; false
// when it is behind the eye or off a screen of the size given.
bool ScreenOfMapPoint(float x, float y, float z, int width, int height, int& sx, int& sy);
