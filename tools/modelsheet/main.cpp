// Draws every compiled-in model through the game's renderer onto one picture for people to judge.
//
//   modelsheet OUT.png PROGRAM_FOLDER
//
// Each model is shown from three sides with its number and counts: the vehicle models at both
// details, the part rows that dress a model in other pictures, the distant shapes, both guns, the
// placeholder and the sized model, soldiers of the seven levels standing as their joint frames put
// them together with each headgear and leg-wear, and the sphere. Each run wears the picture its texture slot
// holds in the game (the part rows' pictures for the vehicles, the German look's figure pictures and a face
// for the soldiers) and is drawn through the renderer's textured strips, fans and triangles; a slot without a
// picture is shaded in a flat colour.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "framework/Application.h"
#include "framework/Folders.h"
#include "framework/PString.h"
#include "framework/PictureResource.h"
#include "models/VehicleModelCodes.h"
#include "models/geometry/CrewedGuns.h"
#include "models/geometry/SoldierPieces.h"
#include "models/geometry/SphereMesh.h"
#include "models/geometry/VehicleModels.h"
#include "platform/Display.h"
#include "render/Renderer.h"
#include "support/PngWriter.h"
#include "units/GameDataTables.h"

using geometry::MeshModel;
using geometry::MeshRun;
using geometry::Phase;
using geometry::RunKind;

namespace {

constexpr int kCellWidth = 220, kCellHeight = 180, kColumns = 6;
constexpr float kPi = 3.14159265f;
// Eye depth that maps to the far end of the depth buffer in the current cell.
float gDepthSpan = 100.0f;

struct Colour {
    float r, g, b;
};

// How a model is drawn in the sheet: its base colour and whether full-detail runs are left out.
struct Style {
    Colour base{0.55f, 0.5f, 0.4f};
    bool lowDetail = false;
    // Picture number of each texture slot -1 to 16 (index slot + 1); 0 for none.
    std::vector<int> pictures = std::vector<int>(18, 0);
};

// The loaded pictures, kept for the whole sheet.
PictureResource* Texture(int number)
{
    static std::vector<std::pair<int, PictureResource*>> loaded;
    for (auto& [n, picture] : loaded)
        if (n == number)
            return picture;
    auto* picture = new PictureResource;
    if (number <= 0 || !picture->Load(2, static_cast<uint32_t>(number), 0, 0)) {
        if (number > 0)
            std::fprintf(stderr, "modelsheet: picture %d cannot be loaded\n", number);
        delete picture;
        picture = nullptr;
    }
    loaded.emplace_back(number, picture);
    return picture;
}

class Sheet {
  public:
    explicit Sheet(int cells) : rows_((cells + kColumns - 1) / kColumns), pixels_(Width() * Height(), 0x2104)
    {
    }
    int Width() const { return kColumns * kCellWidth; }
    int Height() const { return rows_ * kCellHeight; }

    // One cell: the drawing runs in a frame whose camera looks at centre from the given side.
    void Cell(const std::string& title, const std::string& counts, float centre[3], float radius,
              float azimuth, float elevation, const std::function<void()>& draw);
    bool Write(const char* path) const
    {
        return WritePng565(path, pixels_.data(), Width(), Height(), Width());
    }

  private:
    int rows_, next_ = 0;
    std::vector<uint16_t> pixels_;
};

Renderer& R()
{
    return *gRenderer;
}

uint32_t Pack(Colour c, float shade)
{
    auto channel = [&](float v) {
        return static_cast<uint32_t>(std::clamp(v * shade, 0.0f, 1.0f) * 255.0f + 0.5f);
    };
    return 0xFF000000u | channel(c.r) << 16 | channel(c.g) << 8 | channel(c.b);
}

// One triangle through the current matrix, lit from the upper left of the eye, both sides alike.
void Triangle(const float* a, const float* b, const float* c, Colour colour)
{
    const float* corners[3] = {a, b, c};
    float eye[3][3];
    platform::ColorVertex v[3];
    for (int k = 0; k < 3; ++k) {
        float x = corners[k][0], y = corners[k][1], z = corners[k][2];
        R().TransformPoint(x, y, z);
        if (z <= 0.001f)
            return;
        eye[k][0] = x;
        eye[k][1] = y;
        eye[k][2] = z;
        float sx = corners[k][0], sy = corners[k][1];
        R().ProjectPoint(&sx, &sy, corners[k][2], false);
        v[k] = {sx, sy, std::min(0.999f, z / gDepthSpan), 1.0f / z, 0};
    }
    const float u[3] = {eye[1][0] - eye[0][0], eye[1][1] - eye[0][1], eye[1][2] - eye[0][2]};
    const float w[3] = {eye[2][0] - eye[0][0], eye[2][1] - eye[0][1], eye[2][2] - eye[0][2]};
    float n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length <= 0)
        return;
    const float light = std::fabs((-0.4f * n[0] + 0.6f * n[1] - 0.7f * n[2]) / length / 1.0050f);
    const uint32_t packed = Pack(colour, 0.45f + 0.65f * light);
    for (auto& vertex : v)
        vertex.color = packed;
    gApplication->GetD3DDevice()->Draw(platform::PrimitiveKind::TriangleList, v, 3);
}

Colour SlotColour(const Style& style, int slot, Phase phase)
{
    if (phase == Phase::Untextured)
        return {0.08f, 0.07f, 0.07f};
    if (slot < 0)
        return style.base;
    if (slot == 0 && style.base.r > 0)
        return {0.25f, 0.24f, 0.22f};
    const float tint = 0.85f + 0.03f * static_cast<float>(slot % 6);
    return {style.base.r * tint, style.base.g * tint, style.base.b * (2.0f - tint)};
}

// One run's triangles in one colour (a single-triangle run holds just its three corners).
void DrawRun(const MeshModel& m, const MeshRun& r, Colour colour)
{
    const float* p = m.positions + 3 * r.first;
    for (int t = 0; t < r.triangles; ++t) {
        if (r.kind == RunKind::Fan)
            Triangle(p, p + 3 * (t + 1), p + 3 * (t + 2), colour);
        else if (r.kind == RunKind::Strip)
            Triangle(p + 3 * t, p + 3 * (t + 1), p + 3 * (t + 2), colour);
        else
            Triangle(p, p + 3, p + 6, colour);
    }
}

// One run in its slot's picture through the renderer's own textured primitives, as the game
// draws it; false when the slot has no picture.
bool DrawTexturedRun(const MeshModel& m, const MeshRun& r, const Style& style, const float* uvs)
{
    const int slot = r.slot + 1;
    PictureResource* picture =
        r.phase == Phase::Untextured || !uvs || slot < 0 || slot >= static_cast<int>(style.pictures.size())
            ? nullptr
            : Texture(style.pictures[static_cast<size_t>(slot)]);
    if (!picture)
        return false;
    // The flat-shaded runs go to the device directly and take the texture stage away, so the
    // stage is set here each time rather than left to the renderer's memory of it.
    platform::Device3D* device = gApplication->GetD3DDevice();
    R().SetTexture(picture);
    device->SetTexture(picture->GetTexture());
    device->SetColorSource(platform::ColorSource::Texel);
    device->SetAlphaSource(platform::AlphaSource::Texel);
    const float* p = m.positions + 3 * r.first;
    const float* t = uvs + 2 * r.first;
    if (r.kind == RunKind::Fan)
        R().DrawTexturedFan(true, r.triangles, p, t);
    else if (r.kind == RunKind::Strip)
        R().DrawTexturedStrip(true, r.triangles, p, t);
    else
        R().DrawTriangleArrays(p, t);
    device->SetTexture(nullptr);
    device->SetColorSource(platform::ColorSource::Vertex);
    device->SetAlphaSource(platform::AlphaSource::Vertex);
    return true;
}

// Every run of a model (or of one phase) in the current matrix.
void DrawRuns(const MeshModel& m, const Style& style, int from = 0, int to = -1)
{
    if (to < 0)
        to = m.runCount;
    for (int i = from; i < to; ++i) {
        const MeshRun& r = m.runs[i];
        if (style.lowDetail && r.fullDetailOnly)
            continue;
        if (DrawTexturedRun(m, r, style, m.uvs))
            continue;
        const Colour colour = SlotColour(style, r.slot, r.phase);
        DrawRun(m, r, colour);
    }
}

// A vehicle's runs in its drawing sequence: hull, then the turret turned, the gun raised.
void DrawVehicle(const MeshModel& m, const Style& style, float turret, float elevation)
{
    int i = 0;
    auto phase = [&](Phase p) {
        const int from = i;
        while (i < m.runCount && m.runs[i].phase == p)
            ++i;
        DrawRuns(m, style, from, i);
    };
    phase(Phase::Untextured);
    phase(Phase::Hull);
    R().PushMatrix();
    R().RotateZ(turret);
    phase(Phase::Turret);
    R().Translate(m.pivot[0], m.pivot[1], m.pivot[2]);
    R().RotateX(elevation);
    R().Translate(-m.pivot[0], -m.pivot[1], -m.pivot[2]);
    phase(Phase::Gun);
    phase(Phase::Barrel);
    phase(Phase::Fixed);
    phase(Phase::Elevating);
    R().PopMatrix();
}

// The placeholder gun as the game puts it together: its runs in their flat colours, the second half
// mirrored across x, then the barrel tilted down.
void DrawGenericGun(const MeshModel& m)
{
    const Colour colours[13] = {{0.2f, 0.2f, 0.2f},    {0.2f, 0.2f, 0.2f},    {0.2f, 0.2f, 0.2f},
                                {0.12f, 0.14f, 0.09f}, {0.12f, 0.14f, 0.09f}, {0.12f, 0.14f, 0.09f},
                                {0.12f, 0.14f, 0.09f}, {0.11f, 0.11f, 0.11f}, {0.3f, 0.3f, 0.26f},
                                {0.3f, 0.3f, 0.26f},   {0.14f, 0.17f, 0.12f}, {0.02f, 0.02f, 0.02f},
                                {0.02f, 0.02f, 0.02f}};
    if (m.runCount != 13)
        return;
    for (int i = 0; i < 10; ++i)
        DrawRun(m, m.runs[i], colours[i]);
    R().PushMatrix();
    R().MirrorAxes(true, false, false);
    for (int i : {3, 7, 8, 9})
        DrawRun(m, m.runs[i], colours[i]);
    R().PopMatrix();
    R().PushMatrix();
    R().RotateX(-13);
    for (int i = 10; i < 13; ++i)
        DrawRun(m, m.runs[i], colours[i]);
    R().PopMatrix();
}

void Sheet::Cell(const std::string& title, const std::string& counts, float centre[3], float radius,
                 float azimuth, float elevation, const std::function<void()>& draw)
{
    platform::Device3D& device = *gApplication->GetD3DDevice();
    device.ClearColor({0, 0, kCellWidth, kCellHeight}, gApplication->MakePixel(196, 204, 208));
    device.ClearDepth({0, 0, kCellWidth, kCellHeight}, 1.0f);
    R().SetProjection(0, 0, kCellWidth, kCellHeight, 40.0f, radius * 0.05f, radius * 50.0f);
    const float a = azimuth * kPi / 180, e = elevation * kPi / 180, distance = radius * 2.9f;
    R().LoadIdentity();
    R().LookAt(centre[0] + distance * std::cos(e) * std::sin(a),
               centre[1] + distance * std::cos(e) * std::cos(a), centre[2] + distance * std::sin(e),
               centre[0], centre[1], centre[2], 0, 0, 1);
    gDepthSpan = distance * 3;
    draw();
    device.Flush();
    R().DrawText(PStringN<63>(title.c_str()), 4, 14, 2, 0, 0, 0, 0);
    R().DrawText(PStringN<63>(counts.c_str()), 4, kCellHeight - 6, 2, 2, 20, 20, 60);
    R().DrawQueuedLabels();
    device.Flush();
    const platform::Surface565& frame = gApplication->Frame();
    const int x0 = (next_ % kColumns) * kCellWidth, y0 = (next_ / kColumns) * kCellHeight;
    for (int y = 0; y < kCellHeight; ++y)
        for (int x = 0; x < kCellWidth; ++x)
            pixels_[(y0 + y) * Width() + x0 + x] = (x == 0 || y == 0) ? 0x4208 : frame.Row(y)[x];
    ++next_;
}

MeshModel& Piece(const char* name)
{
    for (int i = 0; i < geometry::gSoldierPiecesAllCount; ++i)
        if (std::string(geometry::gSoldierPiecesAll[i]->name) == name)
            return *geometry::gSoldierPiecesAll[i];
    std::fprintf(stderr, "modelsheet: no piece %s\n", name);
    std::exit(1);
}

const Colour kUniform{0.40f, 0.42f, 0.30f}, kFace{0.85f, 0.66f, 0.55f}, kHelmet{0.36f, 0.40f, 0.32f},
    kBoots{0.22f, 0.17f, 0.12f};

// The German look of 1944: the six figure pictures by slot and the first face.
const Style& SoldierStyle()
{
    static const Style style = [] {
        Style s;
        s.pictures[0] = 5100;
        for (int k = 0; k < 6; ++k)
            s.pictures[static_cast<size_t>(k + 1)] = 9000 + k;
        return s;
    }();
    return style;
}

void DrawPiece(const char* name, Colour colour)
{
    const MeshModel& m = Piece(name);
    for (int i = 0; i < m.runCount; ++i)
        if (!DrawTexturedRun(m, m.runs[i], SoldierStyle(), m.uvs))
            DrawRun(m, m.runs[i], colour);
}

// The headgear of the finest two levels on its placement.
void DrawHeadgear(int model, int level)
{
    R().PushMatrix();
    switch (model) {
    case 10:
        R().TranslateY(2);
        R().ScaleX(0.93f);
        break;
    case 5:
        R().TranslateYZ(3.5f, 133.4f);
        break;
    case 0:
        R().Translate(0.9f, 0.5f, 132.7f);
        R().RotateXY(3, 11);
        R().Scale(1.13f, 0.76f, 0.88f);
        break;
    case 4:
        R().TranslateYZ(1.37f, 133.4f);
        R().ScaleY(1.01f);
        break;
    case 7:
    case 8:
    case 9:
        R().TranslateZ(133.4f);
        break;
    case 3:
        R().TranslateYZ(2.2f, 133.5f);
        break;
    case 1:
        if (level == 0) {
            R().TranslateY(1);
            R().ScaleY(0.95f);
        }
        break;
    case 2:
        if (level == 0) {
            R().Scale(0.9f, 1, 1.015f);
            R().TranslateYZ(1.1f, -1.2f);
        }
        break;
    default:
        if (level == 0)
            R().ScaleX(0.92f);
    }
    const char* names[] = {"Headgear0", "Headgear1", "Headgear2",        "Headgear3",
                           "Headgear4", "Headgear5", "HeadgearStandard", "Headgear7",
                           "Headgear8", "Headgear9", "Headgear10"};
    const bool known = model >= 0 && model <= 10 && model != 6;
    if (level == 1 && (model == 1 || model == 2 || !known))
        DrawPiece(model == 1 ? "L1Headgear1" : model == 2 ? "L1Headgear2" : "L1HeadgearStandard", kHelmet);
    else
        DrawPiece(known ? names[model] : "HeadgearStandard", kHelmet);
    R().PopMatrix();
}

// A soldier standing at rest, put together joint by joint as the figure renderers do.
void DrawSoldier(int level, int headgear, int legwear)
{
    const bool fine = level <= 1;
    R().PushMatrix();
    if (level == 0) {
        R().PushMatrix();
        R().TranslateYZ(-1, 62.5f);
        R().ScaleX(1.08f);
        for (int half = 0; half < 2; ++half) {
            for (const char* name : {"L0TorsoSidePanel", "L0TorsoCentre", "L0TorsoShoulder",
                                     "L0TorsoSidePanelLeft", "L0TorsoFlank"})
                DrawPiece(name, kUniform);
            R().RotateZ(180);
        }
        R().PopMatrix();
    } else if (level == 1) {
        DrawPiece("L1Torso", kUniform);
        DrawPiece("L1Flank", kUniform);
    } else {
        DrawPiece("L2Torso", kUniform);
        DrawPiece("L2Flank", kUniform);
    }
    // Head.
    R().PushMatrix();
    if (level == 0)
        R().TranslateZ(-1.5f);
    if (fine)
        DrawHeadgear(headgear, level);
    else if (level == 2)
        DrawPiece(headgear == 0 || headgear == 4 || headgear == 5 || headgear == 10 ? "L2HeadgearRound"
                  : headgear == 1 || headgear == 3                                  ? "L2HeadgearCap"
                  : headgear == 2                                                   ? "L2Headgear2"
                                                                                    : "L2HeadgearStandard",
                  kHelmet);
    else if (level < 6)
        DrawPiece("L3Headgear", kHelmet);
    if (level == 0) {
        R().PushMatrix();
        R().TranslateYZ(6, 129);
        R().Scale(1780, 1870, 1780);
        R().RotateX(90);
        DrawPiece("L0Face", kFace);
        R().PopMatrix();
    } else {
        DrawPiece(level == 1 ? "L1Face" : level == 2 ? "L2Face" : "L3Face", kFace);
    }
    R().PopMatrix();
    // Arms at levels 0 to 3.
    if (level <= 3) {
        const char* upper = level == 0   ? "L0UpperArm"
                            : level == 1 ? "L1UpperArm"
                            : level == 2 ? "L2UpperArm"
                                         : "L3UpperArm";
        const char* fore = level == 0   ? "L0Forearm"
                           : level == 1 ? "L1Forearm"
                           : level == 2 ? "L2Forearm"
                                        : "L3Forearm";
        for (int side = 0; side < 2; ++side) {
            R().PushMatrix();
            if (side)
                R().MirrorAxes(true, false, false);
            if (level == 0)
                R().Translate(side ? -15.5f : -16.7f, -1.1f, 110.4f);
            else
                R().TranslateXZ(side ? -15.5f : -18.5f, level == 1 ? 113.4f : 116.4f);
            R().RotateZX(-10, 0);
            if (level == 0)
                R().TranslateYZ(side ? -0.4f : -1.2f, 3);
            DrawPiece(upper, kUniform);
            R().PushMatrix();
            R().TranslateXZ(4.45f, -20);
            R().RotateX(20);
            if (side)
                R().MirrorAxes(true, false, false);
            DrawPiece(fore, kUniform);
            R().PopMatrix();
            R().PopMatrix();
        }
    }
    // Legs.
    if (level <= 5) {
        for (int side = 0; side < 2; ++side) {
            R().PushMatrix();
            if (side)
                R().MirrorAxes(true, false, false);
            if (level == 0)
                R().Translate(-7.5f, -1.5f, 70);
            else if (level == 1)
                R().Translate(-7.5f, -0.75f, 70);
            else
                R().TranslateXZ(-7.5f, 70);
            if (level == 5) {
                DrawPiece("L3Thigh", kUniform);
                R().PopMatrix();
                continue;
            }
            DrawPiece(level == 0   ? "L0Thigh"
                      : level == 1 ? "L1Thigh"
                      : level == 2 ? "L2Thigh"
                                   : "L3Thigh",
                      kUniform);
            R().PushMatrix();
            if (level <= 1)
                R().TranslateXZ(side ? 1.3f : -1.3f, -29.5f);
            else
                R().TranslateZ(-29.5f);
            if (side)
                R().MirrorAxes(true, false, false);
            if (level <= 1) {
                DrawPiece(level == 0 ? "L0KneeCap" : "L1KneeCap", kUniform);
                const std::string prefix = level == 0 ? "L0" : "L1";
                const std::string shin = prefix + (legwear == 12   ? "Shin12"
                                                   : legwear == 13 ? "Shin13"
                                                                   : "Shin");
                DrawPiece(shin.c_str(), legwear == 12 ? kUniform : kBoots);
                DrawPiece(level == 0 ? "L0Foot" : "L1Foot", kBoots);
                if (level == 0 && legwear == 12)
                    DrawPiece("L0Shin12Cap", kUniform);
            } else {
                DrawPiece(level == 2 ? "L2Shin" : "L3Shin", kBoots);
                DrawPiece(level == 2 ? "L2Foot" : "L3Foot", kBoots);
            }
            R().PopMatrix();
            R().PopMatrix();
        }
    }
    R().PopMatrix();
}

int Triangles(const MeshModel& m, bool lowDetail)
{
    int n = 0;
    for (int i = 0; i < m.runCount; ++i)
        if (!lowDetail || !m.runs[i].fullDetailOnly)
            n += m.runs[i].triangles;
    return n;
}

int Runs(const MeshModel& m, bool lowDetail)
{
    int n = 0;
    for (int i = 0; i < m.runCount; ++i)
        n += !lowDetail || !m.runs[i].fullDetailOnly;
    return n;
}

struct Entry {
    std::string title, counts;
    float centre[3], radius;
    std::function<void()> draw;
    int views = 3;
};

const float kViews[3][2] = {{35, 22}, {90, 6}, {215, 40}};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: modelsheet OUT.png PROGRAM_FOLDER\n");
        return 1;
    }
    SetProgramFolder(argv[2]);
    gApplication = new Application;
    platform::DisplayOptions options;
    options.headless = true;
    options.windowWidth = 800;
    options.windowHeight = 600;
    if (!gApplication->CreateMainWindow(options) || !gApplication->StartRenderer()) {
        std::fprintf(stderr, "modelsheet: no 3-D display\n");
        return 1;
    }
    gApplication->SetDrawing3D(true);
    if (!LoadGameDataTables()) {
        std::fprintf(stderr, "modelsheet: the game data cannot be loaded\n");
        return 1;
    }
    R().backFaceCulling = false;

    std::vector<Entry> entries;
    const Colour german{0.62f, 0.55f, 0.36f}, allied{0.36f, 0.38f, 0.26f};
    for (int i = 0; i < geometry::gVehicleModelsAllCount; ++i) {
        const MeshModel& m = *geometry::gVehicleModelsAll[i];
        const bool turreted = m.footprint[0] != 0 || m.code == 225;
        for (int low = 0; low < (turreted && m.code != 225 ? 2 : 1); ++low) {
            Style style;
            style.base = (m.code == 102 || m.code == 36) ? german : allied;
            style.lowDetail = low;
            if (m.code > 0 && m.code < gVehiclePartTable.Count()) {
                const VehiclePartRecord& row = gVehiclePartTable.Row(m.code);
                if (row.seasonTexture != 8)
                    style.pictures[1] = static_cast<int>(4020 + 3 * row.seasonTexture);
                for (int k = 0; k < 16; ++k)
                    style.pictures[static_cast<size_t>(k + 2)] = row.PartPicture(k);
            }
            char counts[96];
            std::snprintf(counts, sizeof counts, "%d runs, %d triangles%s", Runs(m, low), Triangles(m, low),
                          low ? " (low detail)" : "");
            const MeshModel* model = &m;
            entries.push_back({std::string(m.name) + (m.code ? " (" + std::to_string(m.code) + ")" : ""),
                               counts,
                               {0, 0, 0.04f},
                               0.13f,
                               [model, style] { DrawVehicle(*model, style, 20, 8); }});
        }
    }
    // Part rows that dress another code's model in pictures of their own (a long-gunned Sherman's
    // row on the wide-turreted model, among others): each once, at full detail.
    for (int code = 2; code < gVehiclePartTable.Count(); ++code) {
        const MeshModel& m = geometry::VehicleModelForCode(code);
        if (m.code == code || m.code <= 1 || m.code >= gVehiclePartTable.Count())
            continue;
        const VehiclePartRecord& row = gVehiclePartTable.Row(code);
        const VehiclePartRecord& own = gVehiclePartTable.Row(m.code);
        if (row.PartPicture(0) == 0 || row.PartPicture(0) == own.PartPicture(0))
            continue;
        Style style;
        style.base = allied;
        if (row.seasonTexture != 8)
            style.pictures[1] = static_cast<int>(4020 + 3 * row.seasonTexture);
        for (int k = 0; k < 16; ++k)
            style.pictures[static_cast<size_t>(k + 2)] = row.PartPicture(k);
        const MeshModel* model = &m;
        entries.push_back({"part row " + std::to_string(code) + " on " + m.name,
                           "pictures " + std::to_string(row.PartPicture(0)) + " on",
                           {0, 0, 0.04f},
                           0.13f,
                           [model, style] { DrawVehicle(*model, style, 20, 8); }});
    }
    for (int i = 0; i < geometry::gCrewedGunsAllCount; ++i) {
        const MeshModel& m = *geometry::gCrewedGunsAll[i];
        const bool figureUnits = m.pivot[0] == 0 && m.pivot[1] == 0 && m.pivot[2] == 0;
        Style style;
        style.base = i == 0 ? german : allied;
        // The gun sets share the vehicle parts' layout; the sheet shows them in the German parts.
        for (int k = 0; k < 18; ++k)
            style.pictures[static_cast<size_t>(k)] = 7100 + std::clamp(k - 2, 0, 15);
        char counts[96];
        std::snprintf(counts, sizeof counts, "%d vertices, %d runs, %d triangles", m.vertexCount, m.runCount,
                      Triangles(m, false));
        const MeshModel* model = &m;
        const bool placeholder = std::string(m.name) == "GenericGun";
        entries.push_back({m.name,
                           counts,
                           {0, figureUnits ? 10.0f : -0.02f, figureUnits ? 20.0f : 0.02f},
                           figureUnits ? 80.0f : 0.08f,
                           [model, style, placeholder] {
                               if (placeholder)
                                   DrawGenericGun(*model);
                               else
                                   DrawVehicle(*model, style, 0, 10);
                           }});
    }
    const int budgets[7] = {0, 0, 0, 0, 36, 24, 14};
    for (int level = 0; level <= 6; ++level) {
        char counts[64];
        if (budgets[level])
            std::snprintf(counts, sizeof counts, "%d triangles", budgets[level]);
        else
            std::snprintf(counts, sizeof counts, "standing at rest");
        entries.push_back({"Soldier level " + std::to_string(level), counts, {0, 0, 72}, 80, [level] {
                               DrawSoldier(level, -1, 0);
                           }});
    }
    const int headgear[] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10};
    for (int h : headgear) {
        const MeshModel& m = Piece(h < 0 ? "HeadgearStandard" : ("Headgear" + std::to_string(h)).c_str());
        char counts[64];
        std::snprintf(counts, sizeof counts, "%d runs, %d triangles", m.runCount, Triangles(m, false));
        entries.push_back({h < 0 ? std::string("Headgear standard") : "Headgear " + std::to_string(h),
                           counts,
                           {0, 0, 124},
                           22,
                           [h] { DrawSoldier(0, h, 0); },
                           2});
    }
    for (int legwear : {0, 12, 13}) {
        entries.push_back({"Leg-wear " + std::string(legwear ? std::to_string(legwear) : "standard"),
                           "level 0",
                           {0, 0, 20},
                           26,
                           [legwear] { DrawSoldier(0, -1, legwear); },
                           1});
    }
    {
        Style style;
        style.base = {0.95f, 0.6f, 0.2f};
        entries.push_back({"Sphere", "374 vertices, 65 fans, 2 triangles", {0, 0, 0}, 0.03f, [style] {
                               DrawRuns(geometry::gSphere, style);
                           }});
    }
    int cells = 0;
    for (const Entry& e : entries)
        cells += e.views;
    Sheet sheet(cells);
    for (Entry& e : entries)
        for (int v = 0; v < e.views; ++v)
            sheet.Cell(e.title, e.counts, e.centre, e.radius, kViews[v][0], kViews[v][1], e.draw);
    const bool written = sheet.Write(argv[1]);
    FreeGameDataTables();
    Application* app = gApplication;
    DeleteAndNull(app);
    gApplication = nullptr;
    if (!written) {
        std::fprintf(stderr, "modelsheet: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
