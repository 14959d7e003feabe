// A content recipe is text a person edits: whatever it says, the content generator reads it (with
// the shipped style files it may include) and paints the picture or synthesises the sound, or
// refuses it with a message that names the file and the line, and never faults or hangs. The
// first byte picks a picture or a sound. Pictures above a quarter megapixel and sounds above a
// few seconds are only read: painting them is the build's own work and proves nothing more.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "Painter.h"
#include "Recipe.h"
#include "Synth.h"
#include "fuzz/FuzzFiles.h"

namespace {
constexpr double kMostPixelsPainted = 512.0 * 512.0;
constexpr double kLongestSoundMs = 3000.0;

// "file:line: what", the line a number.
bool NamesFileAndLine(const std::string& error)
{
    const size_t colon = error.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    size_t at = colon + 1;
    const size_t digits = at;
    while (at < error.size() && error[at] >= '0' && error[at] <= '9')
        ++at;
    return at > digits && at < error.size() && (error[at] == ':' || error[at] == ' ');
}

void CheckRefusal(const std::string& error)
{
    if (!NamesFileAndLine(error))
        std::fprintf(stderr, "Refused without a file and line: %s\n", error.c_str());
    FuzzCheck(NamesFileAndLine(error));
}

double Value(const std::vector<std::string>& words, size_t index)
{
    if (index >= words.size())
        return 0.0;
    char* end = nullptr;
    const double value = std::strtod(words[index].c_str(), &end);
    return end && *end == '\0' ? value : 1e12;
}

// Whether the recipe asks for little enough work to do for every input.
bool SmallEnough(const Recipe& recipe)
{
    for (const RecipeLine& line : recipe.lines) {
        const std::string& op = line.words[0];
        if (op == "size" && Value(line.words, 1) * Value(line.words, 2) > kMostPixelsPainted)
            return false;
        if (op == "length" && Value(line.words, 1) > kLongestSoundMs)
            return false;
    }
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const bool picture = (data[0] & 1) == 0;
    static const std::string path = PrivateFuzzPath("recipe.txt");
    if (!WriteFuzzFile(path, data + 1, size - 1))
        return 0;

    Recipe recipe;
    std::string error;
    if (!LoadRecipe(path, KESTRIN_CONTENT_ROOT, recipe, error)) {
        CheckRefusal(error);
        return 0;
    }
    FuzzCheck(error.empty());
    for (const RecipeLine& line : recipe.lines)
        FuzzCheck(!line.words.empty());
    if (!SmallEnough(recipe))
        return 0;

    bool made = false;
    if (picture) {
        PictureHeader header;
        std::vector<uint32_t> pixels;
        made = PaintPicture(recipe, KESTRIN_FONT_FOLDER, header, pixels, error);
        if (made)
            FuzzCheck(pixels.size() ==
                      static_cast<size_t>(header.width) * static_cast<size_t>(header.height));
    } else {
        SoundHeader header;
        std::vector<int16_t> samples;
        made = SynthesiseSound(recipe, header, samples, error);
        if (made)
            FuzzCheck(header.channels == 1 || header.channels == 2);
    }
    if (!made)
        CheckRefusal(error);
    return 0;
}
