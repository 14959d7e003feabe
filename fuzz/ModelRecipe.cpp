// Model recipes and the texture layouts are text a person edits: whatever they say, the model
// generator reads them, balances and checks the models and writes their tables, or refuses them
// with a message, and never faults or hangs. The first byte picks the file: a model recipe (read
// with the shipped layouts) or the texture layouts (every region of each family looked up).
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Emit.h"
#include "Family.h"
#include "TextureLayout.h"
#include "fuzz/FuzzFiles.h"

using namespace modelgen;

namespace {
const TextureLayouts& ShippedLayouts()
{
    static const TextureLayouts layouts = [] {
        TextureLayouts read;
        std::string error;
        FuzzCheck(ReadTextureLayouts(KESTRIN_MODEL_RECIPES "/texture_layouts.txt", read, error));
        return read;
    }();
    return layouts;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool layoutsFile = (data[0] & 1) != 0;
    static const std::string path = PrivateFuzzPath("models.txt");
    static const std::string folder = PrivateFuzzPath("");
    if (!WriteFuzzFile(path, data + 1, size - 1))
        return 0;
    std::string error;
    if (layoutsFile) {
        TextureLayouts layouts;
        if (!ReadTextureLayouts(path, layouts, error)) {
            FuzzCheck(!error.empty());
            return 0;
        }
        for (const auto& [family, layout] : layouts)
            for (const TextureRegion& region : layout.regions) {
                double box[4];
                if (RegionBox(layouts, family, region.name, box, error)) {
                    for (double value : box)
                        FuzzCheck(value >= 0.0 && value <= 1.0);
                }
            }
        return 0;
    }
    std::vector<Model> models;
    if (!BuildFamily(path, ShippedLayouts(), models, error)) {
        FuzzCheck(!error.empty());
        return 0;
    }
    FuzzCheck(!models.empty());
    if (models.front().family.find('/') == std::string::npos && !models.front().family.empty())
        WriteFamily(folder, models.front().family, models, error);
    return 0;
}
