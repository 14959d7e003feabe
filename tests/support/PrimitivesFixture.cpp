/*
 * Sets up a renderer test with two textures made on the spot, an open frame and a record of the
 * device calls. The textures are written as bitmaps into a temporary program folder and loaded
 * from there; a listener then copies each reported call into one list, which the main and pick
 * queries filter by device. Screen positions are worked out from the renderer's own projection
 * fields, and the frame is flushed before its pixels are read or saved.
 */
#include "support/PrimitivesFixture.h"

#include "framework/Folders.h"
#include "support/BmpWriter.h"
#include "support/PngWriter.h"
#include "support/TempDir.h"

namespace {

// Cells whose column and row numbers add up to an odd number take the first colour: with cells of
// 8, pixel (8, 0) gets a and pixel (0, 0) gets b.
std::vector<uint32_t> Checker(int size, int cell, uint32_t a, uint32_t b)
{
    std::vector<uint32_t> pixels(size_t(size) * size);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[size_t(y) * size + x] = ((x / cell + y / cell) & 1) ? a : b;
    return pixels;
}

// A box of side 2 about the origin: its sides one strip of 8 triangles, its top and bottom fans.
struct BoxMesh {
    float sides[10][3], sideUv[10][2];
    float top[4][3], bottom[4][3], capUv[4][2];
    BoxMesh()
    {
        // The first corner comes again at the end so that the strip closes: 5 corners of 2 points
        // make 10 vertices, hence 8 triangles.
        const float ring[5][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
        for (int i = 0; i < 5; ++i) {
            for (int k = 0; k < 2; ++k) {
                float* p = sides[2 * i + k];
                p[0] = ring[i][0];
                p[1] = ring[i][1];
                p[2] = k ? -1.0f : 1.0f; // top then bottom: the outsides face out
                // Half a texture for each side, so u reaches 2.0 at the closing corner and the
                // texture has to repeat.
                sideUv[2 * i + k][0] = 0.5f * i;
                sideUv[2 * i + k][1] = k ? 0.5f : 0.0f;
            }
        }
        for (int i = 0; i < 4; ++i) {
            // The top takes the corners backwards and the bottom forwards, so that both wind
            // clockwise seen from their own outside.
            top[i][0] = ring[3 - i][0];
            top[i][1] = ring[3 - i][1];
            top[i][2] = 1.0f;
            bottom[i][0] = ring[i][0];
            bottom[i][1] = ring[i][1];
            bottom[i][2] = -1.0f;
            capUv[i][0] = ring[i][0] > 0 ? 1.0f : 0.0f;
            capUv[i][1] = ring[i][1] > 0 ? 1.0f : 0.0f;
        }
    }
};

} // namespace

// Draws the box turned to show three faces, at x across the view.
void DrawBox(Renderer& r, float x, bool partlyOutside, PictureResource* sideTexture, bool texturedCaps,
             PictureResource* capTexture)
{
    static const BoxMesh box;
    r.PushMatrix();
    r.Translate(x, 0, -7);
    r.RotateX(-60);
    r.RotateZ(30);
    r.SetTexture(sideTexture);
    // The count is of triangles, not vertices: 8 here for 10 points, 2 for a fan of 4.
    r.DrawTexturedStrip(partlyOutside, 8, &box.sides[0][0], &box.sideUv[0][0]);
    if (texturedCaps) {
        r.SetTexture(capTexture);
        r.DrawTexturedFan(partlyOutside, 2, &box.top[0][0], &box.capUv[0][0]);
        r.DrawTexturedFan(partlyOutside, 2, &box.bottom[0][0], &box.capUv[0][0]);
    } else {
        r.SetColor(0.9f, 0.3f, 0.2f);
        r.DrawFan(partlyOutside, 2, &box.top[0][0]);
        r.SetColor(0.2f, 0.3f, 0.9f);
        r.DrawFan(partlyOutside, 2, &box.bottom[0][0]);
        r.SetColor(0.3f, 0.7f, 0.3f);
        r.DrawStrip(partlyOutside, 8, &box.sides[0][0]);
    }
    r.PopMatrix();
}

// The base goes first because the renderer it provides is used below.
void PrimitivesFixture::SetUp()
{
    RendererFixture::SetUp();
    {
        TempDir dir;
        const auto folder = dir.Path() / "Demo Data" / "BMP";
        std::filesystem::create_directories(folder);
        WriteWholeFile((folder / "700.bmp").string(), MakeBmp24(64, 64, Checker(64, 8, 0xC08040, 0x305020)));
        std::vector<uint32_t> bands(64 * 64);
        // Vertical bands 16 pixels wide: column 5 gives 0 and the light colour, column 20 gives 1
        // and the blue one.
        for (int i = 0; i < 64 * 64; ++i)
            bands[i] = ((i % 64) / 16) % 2 ? 0x2050C0 : 0xE0E0A0;
        WriteWholeFile((folder / "701.bmp").string(), MakeBmp24(64, 64, bands));
        SetProgramFolder(dir.Path());
        checker = std::make_unique<PictureResource>();
        stripes = std::make_unique<PictureResource>();
        // The numbers are those of the files just written, so the load must come after the program
        // folder is switched.
        ASSERT_TRUE(checker->Load(2, 700, 0, 0));
        ASSERT_TRUE(stripes->Load(2, 701, 0, 0));
        // Put back before the temporary folder goes out of scope, so that later loads do not look
        // there.
        SetProgramFolder(KESTRIN_PROGRAM_DIR);
    }
    renderer().SetProjection(0, 0, 800, 600, 90, 1, 1000);
    // Set before the frame begins, so device calls reported from there on are recorded too; Forget
    // drops them.
    renderer().SetDeviceCallListener(Listen, this);
    ASSERT_TRUE(renderer().BeginFrame());
}

void PrimitivesFixture::TearDown()
{
    // The listener holds a pointer to this fixture, so it is taken off before anything is torn
    // down.
    renderer().SetDeviceCallListener(nullptr, nullptr);
    // DrawBox changes the colour and does not set it back itself.
    renderer().SetColor(1, 1, 1);
    checker.reset();
    stripes.reset();
    RendererFixture::TearDown();
}

void PrimitivesFixture::Listen(const Renderer::DeviceCall& call, void* context)
{
    // The vertices are copied out, as the record is read long after the call that lent the
    // pointers.
    RecordedCall r;
    r.device = call.device;
    r.kind = call.kind;
    if (call.colored)
        r.colored.assign(call.colored, call.colored + call.count);
    if (call.textured)
        r.textured.assign(call.textured, call.textured + call.count);
    static_cast<PrimitivesFixture*>(context)->calls.push_back(std::move(r));
}

// The eye looks down -z, so a point ahead has a negative z, and z must not be 0. With centre and
// half width 400 and a projection factor of 1, x = 1 at z = -2 lands at 600.
float PrimitivesFixture::ScreenX(float x, float z) const
{
    const Renderer& r = *gRenderer;
    return r.viewCentreX + x * r.xProjection / -z * r.viewHalfWidth;
}

// Subtracted, because y grows upwards in the view but downwards on the screen.
float PrimitivesFixture::ScreenY(float y, float z) const
{
    const Renderer& r = *gRenderer;
    return r.viewCentreY - y * r.yProjection / -z * r.viewHalfHeight;
}

std::vector<RecordedCall> PrimitivesFixture::MainCalls() const
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
        if (c.device == gApplication->GetD3DDevice())
            out.push_back(c);
    return out;
}

std::vector<RecordedCall> PrimitivesFixture::PickCalls() const
{
    std::vector<RecordedCall> out;
    for (const RecordedCall& c : calls)
        if (c.device == gRenderer->pickDevice.get())
            out.push_back(c);
    return out;
}

std::vector<uint16_t> PrimitivesFixture::Frame()
{
    device().Flush();
    const platform::Surface565& f = app().Frame();
    std::vector<uint16_t> out;
    // Copied row by row to leave out any padding the pitch adds, so pixel (x, y) is at y * width +
    // x.
    for (int y = 0; y < f.height; ++y)
        out.insert(out.end(), f.Row(y), f.Row(y) + f.width);
    return out;
}

bool PrimitivesFixture::SaveFrame(const char* name)
{
    device().Flush();
    const platform::Surface565& f = app().Frame();
    return WritePng565(name, f.pixels, f.width, f.height, f.pitch);
}
