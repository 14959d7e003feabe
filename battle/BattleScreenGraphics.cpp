#include "battle/Battle.h"

// The battle screen's 3-D graphics come with "Battle view pane and input, battle-screen keys,
// control panel and visibility".
bool Battle::LoadGraphics(bool)
{
    return true;
}
void Battle::ReleaseGraphics(bool) {}
void Battle::FreeGraphics() {}
