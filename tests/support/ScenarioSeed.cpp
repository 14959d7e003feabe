#include "support/ScenarioSeed.h"

#include "framework/FileStream.h"

uint16_t SeedOf(const std::string& path)
{
    FileStream in;
    if (!in.OpenPath(path.c_str(), false, 5))
        return 0;
    // The plain head (versions, in-play flag, turns, unit count, the two forces, the title, the
    // reserved bytes), then the four play settings.
    in.Skip(3 + 4 + 4 + 2 + 2);
    in.Skip(in.ReadUInt8());
    in.Skip(1024 + 4);
    // The two passwords and the game name.
    for (int i = 0; i < 3; ++i)
        in.Skip(in.ReadUInt8());
    // The computer player's saved plans are absent from a scenario: only their flag.
    in.Skip(1);
    const uint16_t seed = in.ReadUInt16();
    in.Close();
    return seed;
}
