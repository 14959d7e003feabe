// Builds the compiled-in models from their recipes.
//
//   modelgen OUT_FOLDER [--layouts TEXTURE_LAYOUTS] RECIPE...
//
// Each recipe is one family of models (vehicle models, crewed guns, soldier pieces, the sphere):
// its models are brought to the counts the recipe states, checked, and written as
// OUT_FOLDER/<family>.h and .cpp. The same recipes always give the same bytes.
#include <cstdio>
#include <string>
#include <vector>

#include "Emit.h"
#include "Family.h"
#include "TextureLayout.h"

using namespace modelgen;

namespace {

int Fail(const std::string& message)
{
    std::fprintf(stderr, "modelgen: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Fail("usage: modelgen OUT_FOLDER [--layouts TEXTURE_LAYOUTS] RECIPE...");
    const std::string folder = argv[1];
    int first = 2;
    TextureLayouts layouts;
    if (std::string(argv[2]) == "--layouts") {
        std::string error;
        if (argc < 4 || !ReadTextureLayouts(argv[3], layouts, error))
            return Fail(argc < 4 ? "--layouts needs a file" : error);
        first = 4;
    }
    for (int i = first; i < argc; ++i) {
        std::vector<Model> models;
        std::string error;
        if (!BuildFamily(argv[i], layouts, models, error))
            return Fail(error);
        if (!WriteFamily(folder, models.front().family, models, error))
            return Fail(error);
    }
    return 0;
}
