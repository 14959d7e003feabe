#include "Icon.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kSeeThrough = 0xFF00FF;

// The picture's texels under icon pixel i along an axis of length from, scaled to length to, with
// the share of each one that the icon pixel covers.
struct Span {
    int first = 0;
    std::vector<double> weights;
};

Span SpanOf(int i, int from, int to)
{
    const double scale = static_cast<double>(from) / to;
    const double start = i * scale, end = (i + 1) * scale;
    Span span;
    span.first = static_cast<int>(std::floor(start));
    const int last = std::min(from - 1, static_cast<int>(std::ceil(end)) - 1);
    for (int t = span.first; t <= last; ++t)
        span.weights.push_back(std::min<double>(end, t + 1) - std::max<double>(start, t));
    return span;
}

uint32_t Channel(double v)
{
    return static_cast<uint32_t>(std::clamp(std::lround(v), 0L, 255L));
}

} // namespace

std::vector<uint32_t> ScaleToIcon(const std::vector<uint32_t>& pixels, int width, int height, int size)
{
    if (size < 1 || width < size || height < size || pixels.size() != static_cast<size_t>(width) * height)
        return {};
    std::vector<uint32_t> icon(static_cast<size_t>(size) * size);
    for (int oy = 0; oy < size; ++oy) {
        const Span rows = SpanOf(oy, height, size);
        for (int ox = 0; ox < size; ++ox) {
            const Span columns = SpanOf(ox, width, size);
            double r = 0, g = 0, b = 0, covered = 0, total = 0;
            for (size_t j = 0; j < rows.weights.size(); ++j)
                for (size_t i = 0; i < columns.weights.size(); ++i) {
                    const double weight = rows.weights[j] * columns.weights[i];
                    total += weight;
                    const uint32_t p = pixels[static_cast<size_t>(rows.first + static_cast<int>(j)) * width +
                                              columns.first + static_cast<int>(i)];
                    if ((p & 0xFFFFFF) == kSeeThrough)
                        continue;
                    covered += weight;
                    r += weight * (p >> 16 & 0xFF);
                    g += weight * (p >> 8 & 0xFF);
                    b += weight * (p & 0xFF);
                }
            uint32_t& out = icon[static_cast<size_t>(oy) * size + ox];
            if (covered <= 0) {
                out = 0;
                continue;
            }
            out = Channel(255 * covered / total) << 24 | Channel(r / covered) << 16 |
                  Channel(g / covered) << 8 | Channel(b / covered);
        }
    }
    return icon;
}
