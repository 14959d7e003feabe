// Builds the game's pictures and sounds from their recipes.
//
//   contentgen picture NUMBER RECIPE PROGRAM_FOLDER --root DATA --fonts FONTS --index INDEX
//   contentgen sound NUMBER RECIPE PROGRAM_FOLDER --root DATA --index INDEX
//   contentgen sheet INDEX PROGRAM_FOLDER OUT.png --fonts FONTS [LAYOUT...]
//   contentgen icon SIZE RECIPE OUT.png --root DATA --fonts FONTS
//
// A picture goes to "Demo Data/BMP/N.bmp" and a sound to "Demo Data/WAV/" under the program
// folder. The same recipe always gives the same bytes. Each recipe is checked against the index
// (size, frames and kind; channels, length and looping), so a recipe that drifts from what the
// game expects fails the build. An icon is no picture of the game's and is in no index: its recipe
// is a square see-through texture painted at least as large as the icon, scaled down.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "ContactSheet.h"
#include "ContentIndex.h"
#include "Icon.h"
#include "Painter.h"
#include "Recipe.h"
#include "Synth.h"
#include "Writers.h"

namespace fs = std::filesystem;

namespace {

struct Options {
    std::vector<std::string> positional;
    fs::path root, fonts, index, depfile;
    // The output's name in the dependency file, as the build names it; the output's path when
    // not given.
    std::string depfileTarget;
};

bool ParseOptions(int argc, char** argv, Options& out)
{
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--root" || arg == "--fonts" || arg == "--index" || arg == "--depfile") && i + 1 < argc) {
            (arg == "--root"    ? out.root
             : arg == "--fonts" ? out.fonts
             : arg == "--index" ? out.index
                                : out.depfile) = argv[++i];
        } else if (arg == "--depfile-target" && i + 1 < argc) {
            out.depfileTarget = argv[++i];
        } else if (arg.rfind("--", 0) == 0) {
            return false;
        } else {
            out.positional.push_back(arg);
        }
    }
    return true;
}

int Fail(const std::string& message)
{
    std::fprintf(stderr, "contentgen: %s\n", message.c_str());
    return 1;
}

// Tells the build which files the output was made from, so that a change to any of them (an
// included palette or macro file too) remakes it.
bool WriteDepfile(const Options& o, const fs::path& output, const std::vector<fs::path>& inputs)
{
    const fs::path& depfile = o.depfile;
    if (depfile.empty())
        return true;
    auto escape = [](const std::string& path) {
        std::string out;
        for (char c : path) {
            if (c == ' ' || c == '#' || c == '\\')
                out += '\\';
            out += c;
        }
        return out;
    };
    std::error_code error;
    fs::create_directories(depfile.parent_path(), error);
    FILE* file = std::fopen(depfile.string().c_str(), "w");
    if (!file)
        return false;
    std::fprintf(file, "%s:", escape(o.depfileTarget.empty() ? output.string() : o.depfileTarget).c_str());
    for (const fs::path& input : inputs)
        std::fprintf(file, " \\\n  %s", escape(fs::absolute(input).lexically_normal().string()).c_str());
    std::fprintf(file, "\n");
    return std::fclose(file) == 0;
}

bool ParseNumber(const std::string& text, uint32_t& number)
{
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 10);
    number = static_cast<uint32_t>(v);
    return !text.empty() && *end == '\0' && v <= 99999;
}

int MakePicture(const Options& o)
{
    uint32_t number;
    if (o.positional.size() != 3 || !ParseNumber(o.positional[0], number))
        return Fail("picture NUMBER RECIPE PROGRAM_FOLDER --root DATA --fonts FONTS --index INDEX");
    ContentIndex index;
    std::string error;
    if (!ReadContentIndex(o.index.string(), index, error))
        return Fail(error);
    const IndexedPicture* expected = index.FindPicture(number);
    if (!expected)
        return Fail("picture " + std::to_string(number) + " is not in the index");
    Recipe recipe;
    PictureHeader header;
    std::vector<uint32_t> pixels;
    if (!LoadRecipe(o.positional[1], o.root, recipe, error) ||
        !PaintPicture(recipe, o.fonts, header, pixels, error))
        return Fail(error);
    if (header.width != expected->width || header.height != expected->height ||
        header.frames != expected->frames || header.kind != expected->kind)
        return Fail(o.positional[1] + ": the recipe makes " + std::to_string(header.width) + " x " +
                    std::to_string(header.height) + " " + header.kind + " in " +
                    std::to_string(header.frames) + " frames, which is not what the index expects");
    const fs::path out = fs::path(o.positional[2]) / PicturePath(number);
    if (!WriteBmp(out.string(), header.width, header.height, pixels) || !WriteDepfile(o, out, recipe.files))
        return Fail(out.string() + ": cannot be written");
    return 0;
}

int MakeSound(const Options& o)
{
    uint32_t number;
    if (o.positional.size() != 3 || !ParseNumber(o.positional[0], number))
        return Fail("sound NUMBER RECIPE PROGRAM_FOLDER --root DATA --index INDEX");
    ContentIndex index;
    std::string error;
    if (!ReadContentIndex(o.index.string(), index, error))
        return Fail(error);
    const IndexedSound* expected = index.FindSound(number);
    if (!expected)
        return Fail("sound " + std::to_string(number) + " is not in the index");
    Recipe recipe;
    SoundHeader header;
    std::vector<int16_t> samples;
    if (!LoadRecipe(o.positional[1], o.root, recipe, error) ||
        !SynthesiseSound(recipe, header, samples, error))
        return Fail(error);
    if (header.channels != expected->channels || header.loop != expected->loop ||
        header.lengthMs < expected->minMs || header.lengthMs > expected->maxMs)
        return Fail(o.positional[1] +
                    ": the recipe's channels, length or looping are not what the index expects");
    const fs::path out = fs::path(o.positional[2]) / SoundPath(number);
    if (!WriteWav(out.string(), header.channels, kSynthRate, samples) || !WriteDepfile(o, out, recipe.files))
        return Fail(out.string() + ": cannot be written");
    return 0;
}

int MakeIcon(const Options& o)
{
    uint32_t size;
    if (o.positional.size() != 3 || !ParseNumber(o.positional[0], size) || size < 16 || size > 1024)
        return Fail("icon SIZE RECIPE OUT.png --root DATA --fonts FONTS, the size 16 to 1024");
    Recipe recipe;
    PictureHeader header;
    std::vector<uint32_t> pixels;
    std::string error;
    if (!LoadRecipe(o.positional[1], o.root, recipe, error) ||
        !PaintPicture(recipe, o.fonts, header, pixels, error))
        return Fail(error);
    const int side = static_cast<int>(size);
    if (header.width != header.height || header.width < side || header.frames != 1 ||
        header.kind != "texture")
        return Fail(o.positional[1] + ": an icon is one square see-through texture at least " +
                    std::to_string(size) + " pixels wide");
    const std::vector<uint32_t> icon = ScaleToIcon(pixels, header.width, header.height, side);
    const fs::path out = o.positional[2];
    if (icon.empty() || !WritePngWithAlpha(out.string(), side, side, icon) ||
        !WriteDepfile(o, out, recipe.files))
        return Fail(out.string() + ": cannot be written");
    return 0;
}

int MakeSheet(const Options& o)
{
    if (o.positional.size() < 3)
        return Fail("sheet INDEX PROGRAM_FOLDER OUT.png --fonts FONTS [LAYOUT...]");
    ContentIndex index;
    std::string error;
    if (!ReadContentIndex(o.positional[0], index, error))
        return Fail(error);
    const std::vector<fs::path> layouts(o.positional.begin() + 3, o.positional.end());
    if (!MakeContactSheet(index, o.positional[1], layouts, o.fonts, o.positional[2], error))
        return Fail(error);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    if (argc < 2 || !ParseOptions(argc, argv, options))
        return Fail("picture | sound | sheet | icon, see the head of main.cpp");
    const std::string command = argv[1];
    if (command == "picture")
        return MakePicture(options);
    if (command == "sound")
        return MakeSound(options);
    if (command == "sheet")
        return MakeSheet(options);
    if (command == "icon")
        return MakeIcon(options);
    return Fail("unknown command " + command);
}
