#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

#include "ContentIndex.h"
#include "ModelTablesFixture.h"
#include "framework/BmpReader.h"
#include "framework/PicturePixels.h"
#include "models/VehicleModelCodes.h"
#include "units/GameDataTables.h"

using namespace modeltest;

namespace {

// The built pictures, read once.
const BmpImage& Picture(int number)
{
    static std::map<int, BmpImage> cache;
    auto found = cache.find(number);
    if (found == cache.end()) {
        BmpImage image;
        const std::string path =
            std::string(KESTRIN_PROGRAM_DIR) + "/Demo Data/BMP/" + std::to_string(number) + ".bmp";
        EXPECT_EQ(ReadBmpFile(path.c_str(), image), BmpResult::Ok) << path;
        found = cache.emplace(number, std::move(image)).first;
    }
    return found->second;
}

bool SeeThrough(const BmpImage& image, float u, float v)
{
    if (image.width == 0)
        return true;
    // Coordinates repeat (the tracks' v runs over many lengths of the picture).
    auto wrap = [](float t, int size) {
        const int i = static_cast<int>(std::floor(t * size));
        return ((i % size) + size) % size;
    };
    return RgbToTexel555(image.At(wrap(u, image.width), wrap(v, image.height))) == kTexelMagenta;
}

// Every vertex of every run, and the middle of each run, lands on a painted texel of the picture
// its slot wears. Picture 0 means the slot has none and the run is not looked at.
void ExpectOpaque(const MeshModel& m, const std::function<int(const MeshRun&)>& pictureOf)
{
    ASSERT_NE(m.uvs, nullptr) << m.name;
    for (int i = 0; i < m.runCount; ++i) {
        const MeshRun& r = m.runs[i];
        const int number = pictureOf(r);
        if (r.phase == Phase::Untextured || number <= 0)
            continue;
        const BmpImage& image = Picture(number);
        const float* uvSets[2] = {m.uvs, m.altUvs};
        for (const float* uvs : uvSets) {
            if (!uvs)
                continue;
            float mu = 0, mv = 0;
            const int count = r.triangles + 2;
            for (int k = 0; k < count; ++k) {
                const float u = uvs[2 * (r.first + k)], v = uvs[2 * (r.first + k) + 1];
                mu += u / count;
                mv += v / count;
                EXPECT_FALSE(SeeThrough(image, u, v)) << m.name << " run " << i << " vertex " << k << " at ("
                                                      << u << ", " << v << ") in picture " << number;
            }
            EXPECT_FALSE(SeeThrough(image, mu, mv)) << m.name << " run " << i << " in picture " << number;
        }
    }
}

struct Tables {
    Tables() { loaded = LoadGameDataTables(); }
    ~Tables() { FreeGameDataTables(); }
    bool loaded;
};

// Each vehicle model wears the pictures of the part row of every code that draws it: slot 0 the
// track picture of each season, slots 1 to 16 the row's part pictures and their winter variants.
TEST(ModelTextures, VehicleRunsSampleOpaqueTexelsOfTheirRowsPictures)
{
    Tables tables;
    ASSERT_TRUE(tables.loaded);
    for (int code = 0; code < gVehiclePartTable.Count(); ++code) {
        const VehiclePartRecord& row = gVehiclePartTable.Row(code);
        if (row.PartPicture(0) == 0)
            continue;
        const MeshModel& m = geometry::VehicleModelForCode(code);
        for (int season = 0; season < 3; ++season)
            for (int winter = 0; winter < 2; ++winter)
                ExpectOpaque(m, [&](const MeshRun& r) {
                    if (r.slot == 0)
                        return row.seasonTexture == 8
                                   ? 0
                                   : static_cast<int>(4020 + 3 * row.seasonTexture + season);
                    const int number = r.slot >= 1 && r.slot <= 16 ? row.PartPicture(r.slot - 1) : 0;
                    return number > 0 && winter && number < 10000 && number / 100 == 71 ? number + 50000
                                                                                        : number;
                });
    }
}

// The guns' slots share the vehicle parts' layout; the soldier pieces wear the figure pictures of
// every period's looks, and the faces every face picture.
TEST(ModelTextures, GunAndSoldierRunsSampleOpaqueTexels)
{
    Tables tables;
    ASSERT_TRUE(tables.loaded);
    for (int i = 0; i < geometry::gCrewedGunsAllCount; ++i)
        ExpectOpaque(*geometry::gCrewedGunsAll[i], [](const MeshRun&) { return 7100; });
    for (int p = 0; p < gUnitPeriodTable.Count(); ++p) {
        const UnitPeriodRecord& period = gUnitPeriodTable.Row(p);
        for (int entry = 0; entry < 12; ++entry) {
            const int16_t codes[6] = {period.Uniform0(entry), period.Uniform1(entry), period.Uniform2(entry),
                                      period.Uniform3(entry), period.Uniform4(entry), period.Uniform5(entry)};
            for (int snow = 0; snow < 2; ++snow)
                for (int i = 0; i < geometry::gSoldierPiecesAllCount; ++i) {
                    const MeshModel& m = *geometry::gSoldierPiecesAll[i];
                    if (!m.uvs)
                        continue;
                    ExpectOpaque(m, [&](const MeshRun& r) {
                        if (r.slot < 0)
                            return 5100 + entry;
                        const int code = r.slot < 6 ? codes[r.slot] : -1;
                        return code < 0 ? 0 : (snow ? 59000 : 9000) + code;
                    });
                }
        }
    }
}

// Every picture the game data names, and the fixed face pictures, is one the content builds.
TEST(ModelTextures, EveryPictureTheDataNamesIsInTheContentIndex)
{
    Tables tables;
    ASSERT_TRUE(tables.loaded);
    ContentIndex index;
    std::string error;
    ASSERT_TRUE(ReadContentIndex(KESTRIN_CONTENT_INDEX, index, error)) << error;
    auto expectTexture = [&](int number, const std::string& what) {
        const IndexedPicture* p = index.FindPicture(static_cast<uint32_t>(number));
        EXPECT_NE(p, nullptr) << what << ": picture " << number;
        if (p) {
            EXPECT_EQ(p->kind, "texture") << number;
        }
    };
    for (int code = 0; code < gVehiclePartTable.Count(); ++code) {
        const VehiclePartRecord& row = gVehiclePartTable.Row(code);
        const std::string what = "part row " + std::to_string(code);
        if (row.seasonTexture != 8 && row.PartPicture(0) != 0)
            for (int season = 0; season < 3; ++season)
                expectTexture(static_cast<int>(4020 + 3 * row.seasonTexture + season), what);
        for (int k = 0; k < 16; ++k)
            if (row.PartPicture(k) != 0)
                expectTexture(row.PartPicture(k), what);
    }
    for (int p = 0; p < gUnitPeriodTable.Count(); ++p)
        for (int entry = 0; entry < 12; ++entry) {
            const UnitPeriodRecord& period = gUnitPeriodTable.Row(p);
            for (int16_t code : {period.Uniform0(entry), period.Uniform1(entry), period.Uniform2(entry),
                                 period.Uniform3(entry), period.Uniform4(entry), period.Uniform5(entry)})
                if (code >= 0) {
                    expectTexture(9000 + code, "period " + std::to_string(p));
                    expectTexture(59000 + code, "period " + std::to_string(p) + " on snow");
                }
        }
    for (int face = 0; face < 14; ++face)
        expectTexture(5100 + face, "face slot " + std::to_string(face));
}

} // namespace
