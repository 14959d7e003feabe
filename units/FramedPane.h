#pragma once

class Pane;

// A dark-grey box for short messages and progress, 400 x 160 (624 wide), centred in the parent
// and framed by picture tiles. The parent owns it.
Pane* CreateFramedPane(Pane* parent, bool wide);
