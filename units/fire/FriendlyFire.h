#pragma once

class Unit;

// Fire that falls this near an unarmoured friend (metres, each way) would strike it.
inline constexpr float kFriendlyFireRadius = 20.0f;

// Whether a friend of the firer that fire at the point would strike stands there: infantry or an
// unarmoured vehicle of its side, present and not captured, nearer than the radius. False without
// a battle.
bool FriendNear(Unit& firer, float px, float py);
