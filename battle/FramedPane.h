#pragma once
#include <cstdint>

class Pane;

// A dark-grey box for short messages and progress, 400 x 160 (624 wide), centred in the parent
// and framed by picture tiles. The parent owns it.
Pane* CreateFramedPane(Pane* parent, bool wide);

// Frames a pane the caller has placed (a box of its own class) the same way and fills it with the
// box's grey, which colour receives for the panes laid on it.
void AddFrameTiles(Pane* box, uint16_t& colour);
