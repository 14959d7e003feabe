#pragma once
#include <cstdio>

// The program's switches, all for developers and tests: the game itself takes no options.
struct DevSwitches {
    bool windowed = false;
    bool headless = false;
    bool demo = false;
    bool help = false;
    long frames = -1;
};

// False on a switch the program does not know or a --frames without a count of frames.
bool ParseDevSwitches(int argc, const char* const* argv, DevSwitches& out);

// The switches and what each does, one per line.
void PrintUsage(std::FILE* to);
