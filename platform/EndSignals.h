#pragma once

namespace platform {

// The system's requests to end the program (a kill, Ctrl-C, the terminal going away) arrive as an
// event, so that the game ends as it does when the player quits, keeping the settings. A second
// request before the first was taken ends the program at once, for a game that no longer listens.
void CatchEndSignals();
// Gives the three signals their ordinary effect again.
void ReleaseEndSignals();
// Takes a request that arrived; true once per request.
bool TakeEndRequest();

} // namespace platform
