// Builds one shipped scenario at build time: reads its description, checks it, writes the scenario
// file through the game's own saved-game writer and a picture of its map.
//
//   scenariogen DESCRIPTION.txt SCENARIO-FILE [MAP-PICTURE.png]
#include <cstdio>

#include "ScenarioBuild.h"
#include "shell/Game.h"
#include "unitkinds/UnitKinds.h"
#include "units/GameDataTables.h"

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: scenariogen DESCRIPTION SCENARIO-FILE [MAP-PICTURE]\n");
        return 2;
    }
    if (!LoadGameDataTables()) {
        std::fprintf(stderr, "scenariogen: the game data cannot be unpacked\n");
        return 1;
    }
    RegisterUnitKinds();
    int result = 0;
    {
        Game game;
        ScenarioError error;
        if (!MakeScenario(argv[1], argv[2], argc == 4 ? argv[3] : "", error)) {
            std::fprintf(stderr, "%s\n", error.Text().c_str());
            result = 1;
        }
    }
    FreeGameDataTables();
    return result;
}
