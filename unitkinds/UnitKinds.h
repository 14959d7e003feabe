#pragma once

// Makes every unit kind known to the unit factory, so units read from a stream or made for a
// battle are of their real class. Called once the game data is there.
void RegisterUnitKinds();
