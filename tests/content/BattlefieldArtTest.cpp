// The battlefield's pictures judged as a person would: ground in muted colours that keep the men
// standing out, crops that are crops, far country that matches the map, skies with land along the
// horizon, and uniforms in their nations' colours with belts and hands.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BuildProgramFolder.h"
#include "framework/BmpReader.h"

namespace {

using BattlefieldArt = BuildProgramFolder;

struct Colour {
    double r = 0, g = 0, b = 0;
    double Saturation() const
    {
        const double high = std::max({r, g, b}), low = std::min({r, g, b});
        return high > 0 ? (high - low) / high : 0;
    }
    double Light() const { return 0.3 * r + 0.59 * g + 0.11 * b; }
};

bool SeeThrough(uint32_t rgb)
{
    return (rgb & 0xFFFFFF) == 0xFF00FF;
}

// The mean of the picture's drawn texels in rows top to bottom - 1 (all rows by default).
Colour Mean(const BmpImage& image, int top = 0, int bottom = -1)
{
    if (bottom < 0)
        bottom = image.height;
    Colour sum;
    int count = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = 0; x < image.width; ++x) {
            const uint32_t rgb = image.At(x, y);
            if (SeeThrough(rgb))
                continue;
            sum.r += rgb >> 16 & 0xFF;
            sum.g += rgb >> 8 & 0xFF;
            sum.b += rgb & 0xFF;
            ++count;
        }
    if (count > 0) {
        sum.r /= count;
        sum.g /= count;
        sum.b /= count;
    }
    return sum;
}

Colour MeanOf(uint32_t first, uint32_t last)
{
    Colour sum;
    for (uint32_t n = first; n <= last; ++n) {
        const Colour c = Mean(ReadBuiltPicture(n));
        sum.r += c.r;
        sum.g += c.g;
        sum.b += c.b;
    }
    const double count = last - first + 1.0;
    return {sum.r / count, sum.g / count, sum.b / count};
}

TEST_F(BattlefieldArt, GroundIsMutedSoThatMenAndVehiclesStandOut)
{
    // Summer, autumn and mud: no kind of ground is a saturated green or brown.
    for (uint32_t n = 1600; n < 1660; ++n)
        EXPECT_LE(Mean(ReadBuiltPicture(n)).Saturation(), 0.45) << "ground picture " << n;
}

TEST_F(BattlefieldArt, StandingCropIsStrawNotFlowers)
{
    // Every drawn texel of the wheat is a straw, gold or brown: red over green over blue.
    for (uint32_t n : {2110u, 2111u}) {
        const BmpImage image = ReadBuiltPicture(n);
        int drawn = 0, off = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t rgb = image.At(x, y);
                if (SeeThrough(rgb))
                    continue;
                const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
                ++drawn;
                off += !(r + 2 >= g && g + 2 >= b);
            }
        EXPECT_GT(drawn, image.width * image.height / 4) << n << " is too sparse to read as a crop";
        EXPECT_EQ(off, 0) << n;
    }
}

TEST_F(BattlefieldArt, StandingCropIsAScreenOfStalksNotACard)
{
    // The wheat's picture is stretched four times as wide as it is high and stood up in crossed
    // pairs: a row that is mostly drawn reads as a wall of card. Below the ears every row is at
    // most half drawn, with the field showing through many gaps between its stalks.
    for (uint32_t n : {2110u, 2111u}) {
        const BmpImage image = ReadBuiltPicture(n);
        for (int y = image.height / 4; y < image.height; ++y) {
            int drawn = 0, gaps = 0;
            bool inGap = false, seenStalk = false;
            for (int x = 0; x < image.width; ++x) {
                const bool clear = SeeThrough(image.At(x, y));
                drawn += !clear;
                if (clear && seenStalk && !inGap)
                    ++gaps;
                inGap = clear;
                seenStalk |= !clear;
            }
            EXPECT_LE(drawn, image.width / 2) << n << " row " << y;
            EXPECT_GE(gaps, 5) << n << " row " << y;
        }
    }
}

TEST_F(BattlefieldArt, RipeWheatFieldsAreWheatInside)
{
    // Tile 34 is the whole cell of ripe wheat, the inside of every summer field: it covers the
    // cell and is the colour of the field's edge tiles, not a patterned marsh.
    const BmpImage inside = ReadBuiltPicture(3034);
    int holes = 0;
    for (int y = 0; y < inside.height; ++y)
        for (int x = 0; x < inside.width; ++x)
            holes += SeeThrough(inside.At(x, y));
    EXPECT_EQ(holes, 0);
    const Colour field = Mean(inside), edge = MeanOf(3035, 3039);
    EXPECT_NEAR(field.r, edge.r, 6.0);
    EXPECT_NEAR(field.g, edge.g, 6.0);
    EXPECT_NEAR(field.b, edge.b, 6.0);
    EXPECT_GT(field.r, field.b + 40) << "ripe wheat is gold";
}

TEST_F(BattlefieldArt, WinterWoodsHaveAWholeFloor)
{
    // Tile 53 is the inside of every wood in winter: it covers its cell, so the snow beneath shows
    // through nowhere, in the colours of the winter wood's edge tiles.
    const BmpImage inside = ReadBuiltPicture(3053);
    int holes = 0;
    for (int y = 0; y < inside.height; ++y)
        for (int x = 0; x < inside.width; ++x)
            holes += SeeThrough(inside.At(x, y));
    EXPECT_EQ(holes, 0);
    const Colour floor = Mean(inside), edge = MeanOf(3054, 3058);
    EXPECT_NEAR(floor.r, edge.r, 8.0);
    EXPECT_NEAR(floor.g, edge.g, 8.0);
    EXPECT_NEAR(floor.b, edge.b, 8.0);
}

TEST_F(BattlefieldArt, DistantGroundRunsOnFromTheMapsGround)
{
    // Beyond the edge, the country is the colour the map's summer and autumn ground has on the
    // whole, and in winter a pale land like the snow look's, a little darker for the haze.
    const Colour summer = MeanOf(1600, 1619), autumn = MeanOf(1620, 1639);
    const Colour ground{(summer.r + autumn.r) / 2, (summer.g + autumn.g) / 2, (summer.b + autumn.b) / 2};
    const Colour far = Mean(ReadBuiltPicture(1560));
    EXPECT_NEAR(far.r, ground.r, 8.0);
    EXPECT_NEAR(far.g, ground.g, 8.0);
    EXPECT_NEAR(far.b, ground.b, 8.0);
    const Colour snowLook = MeanOf(1660, 1679), winterFar = Mean(ReadBuiltPicture(1580));
    const double snow = snowLook.Light(), winter = winterFar.Light();
    EXPECT_LT(winter, snow);
    EXPECT_GT(winter, snow - 40);
    // Close enough in every channel that the snowy map's edge does not show against it as the end
    // of the world, and white with the snow's cold blue cast rather than a neutral grey.
    EXPECT_NEAR(winterFar.r, snowLook.r, 8.0);
    EXPECT_NEAR(winterFar.g, snowLook.g, 8.0);
    EXPECT_NEAR(winterFar.b, snowLook.b, 8.0);
    EXPECT_GE(winterFar.b, winterFar.r + 6.0);
}

TEST_F(BattlefieldArt, WinterDistantGroundHasHedgesAndWoodsButNoBlotches)
{
    // From the highest view an eighth of the picture is a few hundred metres: no such stretch is
    // much darker than the whole, as a large dark wood would be that marks every repeat. The
    // hedges and woods are there all the same, as many small dark marks through the snow.
    const BmpImage image = ReadBuiltPicture(1580);
    ASSERT_GE(image.width, 64);
    ASSERT_EQ(image.width, image.height);
    const int n = image.width, side = n / 8;
    std::vector<double> light(static_cast<size_t>(n) * n);
    double mean = 0;
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const uint32_t rgb = image.At(x, y);
            const double l = Colour{static_cast<double>(rgb >> 16 & 0xFF),
                                    static_cast<double>(rgb >> 8 & 0xFF), static_cast<double>(rgb & 0xFF)}
                                 .Light();
            light[static_cast<size_t>(y) * n + x] = l;
            mean += l;
        }
    mean /= static_cast<double>(n) * n;
    double darkest = 255;
    for (int by = 0; by < n; by += 2)
        for (int bx = 0; bx < n; bx += 2) {
            double sum = 0;
            for (int y = by; y < by + side; ++y)
                for (int x = bx; x < bx + side; ++x)
                    sum += light[static_cast<size_t>(y % n) * n + x % n];
            darkest = std::min(darkest, sum / (side * side));
        }
    EXPECT_LT(mean - darkest, 25.0) << "a dark blotch " << side << " texels across";
    int marks = 0;
    for (double l : light)
        marks += l < mean - 30;
    EXPECT_GT(marks, n * n / 16) << "hedges and woods";
}

TEST_F(BattlefieldArt, DistantGroundRepeatsWithoutAGrid)
{
    // The picture is laid edge to edge round the map; seen from the highest view a hedge running
    // straight across it, or one corner much lighter than another, would draw the repeats as a
    // grid of squares. No row or column is a dark line over more than 5/8 of its length, and no
    // sixteenth of the picture is much lighter or darker than another.
    for (uint32_t n : {1560u, 1580u}) {
        const BmpImage image = ReadBuiltPicture(n);
        ASSERT_GE(image.width, 64);
        ASSERT_EQ(image.height, image.width);
        const int size = image.width, quarter = size / 4;
        auto light = [&image, size](int x, int y) {
            const uint32_t rgb = image.At((x + size) % size, (y + size) % size);
            return Colour{static_cast<double>(rgb >> 16 & 0xFF), static_cast<double>(rgb >> 8 & 0xFF),
                          static_cast<double>(rgb & 0xFF)}
                .Light();
        };
        for (int line = 0; line < size; ++line) {
            int across = 0, down = 0;
            for (int i = 0; i < size; ++i) {
                across += light(i, line) < std::min(light(i, line - 1), light(i, line + 1)) - 1.5;
                down += light(line, i) < std::min(light(line - 1, i), light(line + 1, i)) - 1.5;
            }
            EXPECT_LE(across, size * 5 / 8) << "picture " << n << " row " << line;
            EXPECT_LE(down, size * 5 / 8) << "picture " << n << " column " << line;
        }
        double lightest = 0, darkest = 255;
        for (int by = 0; by < size; by += quarter)
            for (int bx = 0; bx < size; bx += quarter) {
                double sum = 0;
                for (int y = by; y < by + quarter; ++y)
                    for (int x = bx; x < bx + quarter; ++x)
                        sum += light(x, y);
                lightest = std::max(lightest, sum / (quarter * quarter));
                darkest = std::min(darkest, sum / (quarter * quarter));
            }
        EXPECT_LT(lightest - darkest, 20.0) << "picture " << n;
    }
}

TEST_F(BattlefieldArt, SeeThroughPicturesHaveNoPinkFringe)
{
    // A shape's edge blended into the see-through key colour draws a pink ring round it on the
    // battlefield (round every crater, every man's shadow, the wire, the markers, a tower's finial): each
    // texel is the key itself or the shape's own colour, never a mix of the two.
    for (uint32_t n : {1211u, 1221u, 1251u, 1252u, 1253u, 5150u, 6075u, 6575u, 10040u, 10049u}) {
        const BmpImage image = ReadBuiltPicture(n);
        int keyed = 0, pink = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x) {
                const uint32_t rgb = image.At(x, y);
                if (SeeThrough(rgb)) {
                    ++keyed;
                    continue;
                }
                const int r = rgb >> 16 & 0xFF, g = rgb >> 8 & 0xFF, b = rgb & 0xFF;
                pink += b > g + 24 && r > g + 24;
            }
        EXPECT_GT(keyed, 0) << "picture " << n << " is see-through round its shape";
        EXPECT_EQ(pink, 0) << "picture " << n;
    }
}

TEST_F(BattlefieldArt, SkiesShowLandAlongTheHorizon)
{
    // The panels' bottom rows, at the horizon, hold far hills and woods: darker than the sky just
    // above them, by day and at dusk alike.
    for (uint32_t set : {1400u, 1406u, 1412u})
        for (uint32_t look : {0u, 1u, 2u, 5u})
            for (uint32_t panel : {0u, 20u, 40u}) {
                const uint32_t n = set + panel + look;
                const BmpImage image = ReadBuiltPicture(n);
                const double land = Mean(image, image.height - 4).Light();
                const double sky = Mean(image, image.height - 24, image.height - 16).Light();
                EXPECT_LT(land, sky - 12) << "sky picture " << n;
            }
}

TEST_F(BattlefieldArt, UniformsWearTheirNationsColoursWithBeltsAndHands)
{
    struct Look {
        uint32_t first;
        bool snow;
    };
    for (const Look look : {Look{9000, false}, Look{9010, false}, Look{59000, true}, Look{59010, true}}) {
        // The figure reads its pictures from the bottom row up: the hips lie along a torso
        // picture's top, the hand along a sleeve's. The belt runs round the hips, darker (or, on
        // a white smock, plainly other) than the cloth above it.
        const BmpImage torso = ReadBuiltPicture(look.first);
        const double belt = Mean(torso, 7, 10).Light(), chest = Mean(torso, 24, 40).Light();
        EXPECT_GT(std::abs(chest - belt), 10.0) << look.first;
        // Each sleeve ends in a hand: skin, warm and lighter than blue.
        for (uint32_t arm : {look.first + 4, look.first + 5}) {
            const Colour hand = Mean(ReadBuiltPicture(arm), 2, 11);
            EXPECT_GT(hand.r, hand.g) << arm;
            EXPECT_GT(hand.r - hand.b, 40.0) << arm;
        }
        if (look.snow) {
            EXPECT_GT(Mean(torso, 24, 40).Light(), 150.0) << look.first;
            continue;
        }
        const Colour cloth = Mean(torso, 24, 40);
        EXPECT_LT(cloth.Saturation(), 0.35) << look.first;
    }
    // Field grey leans to green-grey, olive drab to a warm brownish olive.
    const Colour grey = Mean(ReadBuiltPicture(9003), 34, 64), olive = Mean(ReadBuiltPicture(9013), 34, 64);
    EXPECT_GE(grey.g, grey.r - 2);
    EXPECT_LT(grey.Saturation(), 0.25);
    EXPECT_GT(olive.r, olive.b + 15);
    EXPECT_GT(olive.Saturation(), grey.Saturation());
}

// The mean lightness of a block of a picture's texels: columns x0 to x1 - 1, rows y0 to y1 - 1.
double BlockLight(const BmpImage& image, int x0, int x1, int y0, int y1)
{
    double sum = 0;
    int count = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const uint32_t rgb = image.At(x, y);
            sum += 0.3 * (rgb >> 16 & 0xFF) + 0.59 * (rgb >> 8 & 0xFF) + 0.11 * (rgb & 0xFF);
            ++count;
        }
    return count ? sum / count : 0;
}

TEST_F(BattlefieldArt, SoldiersCarryAPackOnTheirBacks)
{
    // The back is the torso picture's right half, read from the bottom row up: the pack lies
    // between the shoulder blades (rows 40 to 57 from the top) and stands out from the cloth of
    // the back below it, above the tool hung from the belt.
    for (uint32_t n : {9000u, 9010u, 59000u, 59010u}) {
        const BmpImage torso = ReadBuiltPicture(n);
        ASSERT_EQ(torso.width, 32) << n;
        ASSERT_EQ(torso.height, 64) << n;
        const double pack = BlockLight(torso, 19, 29, 42, 53), back = BlockLight(torso, 19, 29, 30, 38);
        EXPECT_GT(std::abs(pack - back), 12.0) << "torso " << n;
    }
}

// How a soft shape's outline reads: the light of its edge texels (drawn texels with a see-through
// neighbour, or on the picture's border) against the light of all its drawn texels, and how far
// the outline is broken up: specks and holes (texels of which three sides or more touch the other
// kind, drawn or see-through; a shape cut out along one line has next to none), over the
// perimeter of a disc of the same drawn area.
// Also how wide the edge is: the texels with both drawn and see-through texels among their eight
// neighbours, over the same perimeter (a cut along one line is about two texels wide).
struct Outline {
    double edgeLight = 0, bodyLight = 0, scatter = 0, width = 0, share = 0;
};

Outline OutlineOf(const BmpImage& image)
{
    Outline o;
    int edges = 0, drawn = 0, scattered = 0, mixed = 0;
    const auto open = [&](int x, int y) {
        return x < 0 || y < 0 || x >= image.width || y >= image.height || SeeThrough(image.At(x, y));
    };
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x) {
            const bool self = open(x, y);
            int around = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    around += open(x + dx, y + dy);
            mixed += around > 0 && around < 9;
            const int other = (open(x - 1, y) != self) + (open(x + 1, y) != self) + (open(x, y - 1) != self) +
                              (open(x, y + 1) != self);
            scattered += other >= 3;
            if (self)
                continue;
            const uint32_t rgb = image.At(x, y);
            const double light = 0.3 * (rgb >> 16 & 0xFF) + 0.59 * (rgb >> 8 & 0xFF) + 0.11 * (rgb & 0xFF);
            ++drawn;
            o.bodyLight += light;
            if (other > 0) {
                ++edges;
                o.edgeLight += light;
            }
        }
    if (drawn == 0 || edges == 0)
        return o;
    o.bodyLight /= drawn;
    o.edgeLight /= edges;
    const double perimeter = 2.0 * std::sqrt(3.14159265358979 * drawn);
    o.scatter = scattered / perimeter;
    o.width = mixed / perimeter;
    o.share = static_cast<double>(drawn) / (image.width * image.height);
    return o;
}

TEST_F(BattlefieldArt, SmokeHasADenseBodyAndANarrowSoftEdgeWithoutALightRim)
{
    // Every picture drawn as smoke: the blast frames, the muzzle puff, the ground smoke and the
    // columns. A smoke puff cut out along one line shows as a flat disc with a hard rim when it is
    // seen close up; its outline must instead break up into specks and holes that the filter
    // softens, but within a texel or two, since a wide scatter reads as a thin, speckled cloud. Its
    // edge must be no lighter than its body. The ground smoke is a haze, and keeps its wide fade.
    std::vector<uint32_t> smoke;
    for (uint32_t n = 5340; n <= 5359; ++n)
        smoke.push_back(n);
    for (uint32_t n : {5361u, 5362u, 5371u, 5372u, 5373u})
        smoke.push_back(n);
    for (uint32_t n : smoke) {
        const Outline o = OutlineOf(ReadBuiltPicture(n));
        EXPECT_GT(o.scatter, 0.03) << "smoke picture " << n << " has a hard outline";
        if (n != 5362) {
            EXPECT_LE(o.width, 3.3) << "smoke picture " << n << " has a wide, speckled edge";
        }
        EXPECT_LE(o.edgeLight, o.bodyLight + 2.0) << "smoke picture " << n << " has a light rim";
    }
    // A column's puffs overlap into one body: each fills most of its square.
    for (uint32_t n : {5371u, 5372u, 5373u})
        EXPECT_GE(OutlineOf(ReadBuiltPicture(n)).share, 0.5) << "smoke column " << n << " is thin";
}

TEST_F(BattlefieldArt, TracerGlowsOnEverySideOfItsStreak)
{
    // The streak's model wraps the picture's height round its four sides, a quarter of the rows to
    // each, and reads the front half of its body from columns 16 to 31 and its nose from the rest:
    // whichever side faces the eye, every texel it shows there is drawn and bright.
    for (uint32_t n : {5300u, 5301u}) {
        const BmpImage streak = ReadBuiltPicture(n);
        ASSERT_EQ(streak.width, 64) << n;
        ASSERT_EQ(streak.height, 16) << n;
        for (int side = 0; side < 4; ++side) {
            int dim = 0;
            for (int y = 4 * side; y < 4 * side + 4; ++y)
                for (int x = 16; x < 64; ++x) {
                    const uint32_t rgb = streak.At(x, y);
                    const double light =
                        0.3 * (rgb >> 16 & 0xFF) + 0.59 * (rgb >> 8 & 0xFF) + 0.11 * (rgb & 0xFF);
                    dim += SeeThrough(rgb) || light < 100.0;
                }
            EXPECT_EQ(dim, 0) << "streak " << n << ", side " << side;
        }
    }
}

} // namespace

namespace {

Colour ColumnColour(const BmpImage& image, int x, int top, int bottom)
{
    Colour sum;
    for (int y = top; y < bottom; ++y) {
        const uint32_t rgb = image.At(x, y);
        sum.r += rgb >> 16 & 0xFF;
        sum.g += rgb >> 8 & 0xFF;
        sum.b += rgb & 0xFF;
    }
    const double n = bottom - top;
    return {sum.r / n, sum.g / n, sum.b / n};
}

} // namespace

TEST_F(BattlefieldArt, TapesAreMarkingsOnTheGroundNotTubes)
{
    // The tapes are drawn opaque: each style's band must carry the look across its width in colour
    // alone. Its own colour lies along the ridge (the right-hand column) and it thins into the
    // grass's colour toward the outer edge, evenly, with no sheen or shading rising anywhere
    // between; no style glares.
    const BmpImage atlas = ReadBuiltPicture(2020);
    ASSERT_EQ(atlas.width, 64);
    ASSERT_EQ(atlas.height, 256);
    const Colour grass = MeanOf(1600, 1609);
    const auto distance = [](const Colour& a, const Colour& b) {
        return std::sqrt((a.r - b.r) * (a.r - b.r) + (a.g - b.g) * (a.g - b.g) + (a.b - b.b) * (a.b - b.b));
    };
    for (int style = 0; style < 28; ++style) {
        const int bottom = 256 - 8 * style, top = bottom - 8;
        const Colour ridge = ColumnColour(atlas, 63, top, bottom);
        const Colour edge = ColumnColour(atlas, 0, top, bottom);
        EXPECT_LT(distance(edge, grass), 0.5 * distance(ridge, grass))
            << "style " << style << " keeps its colour to the edge";
        EXPECT_LE(ridge.Light(), 205.0) << "style " << style << " glares";
        for (int x = 1; x < 63; ++x) {
            const double light = ColumnColour(atlas, x, top, bottom).Light();
            EXPECT_LE(light, std::max(ridge.Light(), edge.Light()) + 2.0)
                << "style " << style << " shines at " << x;
            EXPECT_GE(light, std::min(ridge.Light(), edge.Light()) - 2.0)
                << "style " << style << " is shaded at " << x;
        }
    }
}

TEST_F(BattlefieldArt, HeldWeaponsShowTheirOutlineNotASlab)
{
    // Each small arm's picture is laid along the whole weapon, muzzle at the left: it must be the
    // weapon's outline with the air round it see-through, and the long arms deepen from a thin
    // barrel at the muzzle to the stock at the butt.
    const auto drawnIn = [](const BmpImage& image, int x0, int x1) {
        int n = 0;
        for (int y = 0; y < image.height; ++y)
            for (int x = x0; x < x1; ++x)
                n += !SeeThrough(image.At(x, y));
        return n;
    };
    for (uint32_t n = 5201; n <= 5206; ++n) {
        const BmpImage image = ReadBuiltPicture(n);
        const int all = image.width * image.height, drawn = drawnIn(image, 0, image.width);
        EXPECT_GE(all - drawn, all / 3) << n << " is a slab";
        EXPECT_GE(drawn, all / 8) << n << " is too thin to see";
    }
    for (uint32_t n : {5201u, 5203u}) {
        const BmpImage image = ReadBuiltPicture(n);
        EXPECT_GT(drawnIn(image, image.width - 8, image.width), 2 * drawnIn(image, 0, 8)) << n;
    }
    // Over the stock, every arm shows the second picture: it must not fill the outline in again.
    const BmpImage sling = ReadBuiltPicture(5200);
    EXPECT_LE(drawnIn(sling, 0, sling.width), sling.width * sling.height / 6);
}
