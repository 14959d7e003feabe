#pragma once
#include <cstdint>
#include <string>

// The seed a scenario file carries (after the plain head, the play settings and the game name):
// starting a battle from the game-selection list seeds the generator with it. 0 when the file
// cannot be opened. Shared by the tests and the benchmarks that start battles as the list does.
uint16_t SeedOf(const std::string& path);
