#pragma once
#include <filesystem>
#include <string>
#include <vector>

// Coverage of a line of text, 0..1 per pixel, with room around it for shadows and outlines.
struct TextMask {
    int width = 0;
    int height = 0;
    int baseline = 0; // row of the baseline
    int penStart = 0; // column where the pen started
    int advance = 0;  // pixels from the pen's start to its end
    std::vector<float> coverage;

    float At(int x, int y) const
    {
        return x < 0 || y < 0 || x >= width || y >= height ? 0.0f
                                                           : coverage[static_cast<size_t>(y) * width + x];
    }
};

// Renders text (UTF-8) in a face from the font folder ("sans", "sans-bold", "serif-bold",
// "narrow-bold", "mono", or a file name without ".ttf") at a pixel size, with extra pixels between
// letters. False with a message when the face cannot be read.
// The longest side of a text mask, in pixels: far beyond any picture's.
constexpr int kMostTextMaskSide = 4096;
// The most padding round the words a shadow, an outline or a glow may ask for, in pixels.
constexpr int kMostTextPadding = 256;
// The most an outline or a glow may grow the letters, in pixels.
constexpr int kMostTextGrowth = 16;

bool RenderTextMask(const std::filesystem::path& fontFolder, const std::string& face, float size,
                    float tracking, const std::string& text, int padding, TextMask& out, std::string& error);

// Spreads coverage: a box blur of the radius, three times (close to a Gaussian).
void BlurMask(TextMask& mask, int radius);
// Grows the shape by radius pixels (for outlines).
void DilateMask(TextMask& mask, float radius);
