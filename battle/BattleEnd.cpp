#include "battle/Battle.h"

// The surrender and cease-fire tests, the exhaustion test and the end report come with "Replay
// playback, end of battle with outcome and report, and the operation"; until then a battle ends
// only when its turns are used up.
bool Battle::TestSurrender(int32_t)
{
    return false;
}
void Battle::TestExhaustion() {}
void Battle::ShowEndReport(bool, bool) {}
