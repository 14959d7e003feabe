#include "Recipe.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace modelgen {

namespace {

constexpr double kPi = 3.14159265358979323846;
// The depth of a face picture's band of hair along its top, as a share of its height.
constexpr double kHairBand = 0.25;

struct Line {
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
    std::string runs; // what follows a colon: the run sequence a surface is tiled with
    int number = 0;
};

// A number of the recipe: sizes, counts and places alike lie far inside a million either way,
// and anything beyond (or not a number at all) is refused before it reaches whole-number work.
bool ToNumber(const std::string& text, double& out)
{
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return !text.empty() && end && *end == 0 && std::fabs(out) <= 1.0e6;
}

std::vector<double> NumberList(const std::string& text, bool& ok)
{
    std::vector<double> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        double value;
        if (!ToNumber(item, value)) {
            // The list is refused; what stands in its place is a number any use can take.
            ok = false;
            value = 0.0;
        }
        out.push_back(value);
    }
    return out;
}

Vtx Lerp(const Vtx& a, const Vtx& b, double t)
{
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t, a.u + (b.u - a.u) * t,
            a.v + (b.v - a.v) * t};
}

// A flat or twisted four-cornered patch; texture coordinates cover the unit square inset a little,
// so that a face never samples its neighbour's edge.
Patch Bilinear(Vtx c0, Vtx c1, Vtx c2, Vtx c3, double u0 = 0.02, double v0 = 0.02, double u1 = 0.98,
               double v1 = 0.98)
{
    return [=](double a, double b) {
        Vtx p = Lerp(Lerp(c0, c1, a), Lerp(c3, c2, a), b);
        p.u = u0 + (u1 - u0) * a;
        p.v = v0 + (v1 - v0) * b;
        return p;
    };
}

Vtx Point(double x, double y, double z)
{
    return {x, y, z, 0, 0};
}

// Maps (axis coordinate, profile p, profile q) to x, y, z for an axis letter.
Vtx Axial(char axis, double a, double p, double q)
{
    if (axis == 'x')
        return Point(a, p, q);
    if (axis == 'y')
        return Point(p, a, q);
    return Point(p, q, a);
}

Run PatchRun(RunKind kind, int triangles, Patch patch, bool refinable)
{
    Run run;
    run.kind = kind;
    run.triangles = triangles;
    run.patch = std::move(patch);
    run.refinable = refinable;
    return run;
}

// A closed convex outline as one run: a single triangle for three corners, else a fan from the first.
Run Polygon(const std::vector<Vtx>& corners)
{
    if (corners.size() == 4)
        return PatchRun(RunKind::Fan, 2, Bilinear(corners[0], corners[1], corners[2], corners[3]), true);
    Run run;
    run.kind = corners.size() == 3 ? RunKind::Triangle : RunKind::Fan;
    run.triangles = static_cast<int>(corners.size()) - 2;
    run.vertices = corners;
    // Planar texture coordinates over the outline's own box.
    double lo[3] = {1e9, 1e9, 1e9}, hi[3] = {-1e9, -1e9, -1e9};
    for (const Vtx& c : corners) {
        const double v[3] = {c.x, c.y, c.z};
        for (int k = 0; k < 3; ++k) {
            lo[k] = std::min(lo[k], v[k]);
            hi[k] = std::max(hi[k], v[k]);
        }
    }
    int flat = 0;
    for (int k = 1; k < 3; ++k)
        if (hi[k] - lo[k] < hi[flat] - lo[flat])
            flat = k;
    const int ua = flat == 0 ? 1 : 0, va = flat == 2 ? 1 : 2;
    for (Vtx& c : run.vertices) {
        const double v[3] = {c.x, c.y, c.z};
        c.u = 0.02 + 0.96 * (hi[ua] > lo[ua] ? (v[ua] - lo[ua]) / (hi[ua] - lo[ua]) : 0.5);
        c.v = 0.02 + 0.96 * (hi[va] > lo[va] ? (v[va] - lo[va]) / (hi[va] - lo[va]) : 0.5);
    }
    return run;
}

// The winding the game's renderer takes for a face seen from the front: clockwise as the eye
// sees it, so the right-handed normal of a face seen from outside points into the solid.
// Measures how a run's laid triangles face a centre: above zero when their right-handed normals
// point away from it.
double OutwardMeasure(const Run& run, const Vtx& centre)
{
    const std::vector<Vtx> v = run.Lay();
    double sum = 0;
    auto add = [&](const Vtx& a, const Vtx& b, const Vtx& c) {
        const double u[3] = {b.x - a.x, b.y - a.y, b.z - a.z}, w[3] = {c.x - a.x, c.y - a.y, c.z - a.z};
        const double n[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
        const double m[3] = {(a.x + b.x + c.x) / 3 - centre.x, (a.y + b.y + c.y) / 3 - centre.y,
                             (a.z + b.z + c.z) / 3 - centre.z};
        sum += n[0] * m[0] + n[1] * m[1] + n[2] * m[2];
    };
    if (run.kind == RunKind::Triangle && v.size() >= 3) {
        add(v[0], v[1], v[2]);
    } else if (run.kind == RunKind::Fan) {
        for (size_t i = 1; i + 1 < v.size(); ++i)
            add(v[0], v[i], v[i + 1]);
    } else {
        // The renderer turns every other triangle of a strip round so the strip keeps one winding.
        for (size_t t = 0; t + 2 < v.size(); ++t) {
            if (t % 2 == 0)
                add(v[t], v[t + 1], v[t + 2]);
            else
                add(v[t + 1], v[t], v[t + 2]);
        }
    }
    return sum;
}

// Turns a run of a solid so the renderer sees its outside: each face clockwise seen from outside
// the centre. A flat run through the centre is left as it was laid.
void FaceOutward(Run& run, const Vtx& centre)
{
    if (!(OutwardMeasure(run, centre) > 1e-9))
        return;
    if (run.patch) {
        // The patch read backwards along its first parameter: the same surface, turned over.
        Patch inner = run.patch;
        run.patch = [inner](double a, double b) { return inner(1 - a, b); };
    } else if (run.kind == RunKind::Fan && run.vertices.size() > 2) {
        std::reverse(run.vertices.begin() + 1, run.vertices.end());
    } else if (run.vertices.size() >= 3) {
        std::swap(run.vertices[1], run.vertices[2]);
    }
}

class Reader {
  public:
    Reader(std::vector<Model>& models, std::string& error) : models_(models), error_(error) {}
    bool Read(const std::string& path);

  private:
    // The middle of the solid the last shape bounds, when it bounds one.
    bool solid_ = false;
    Vtx solidCentre_;

    bool Fail(const Line& line, const std::string& message)
    {
        error_ = "line " + std::to_string(line.number) + ": " + message;
        return false;
    }
    bool Numbers(const Line& line, size_t from, size_t count, std::vector<double>& out);
    double Option(const Line& line, const std::string& key, double fallback);
    bool Statement(Line& line);
    bool Shape(Line& line, std::vector<Run>& out);
    bool Tile(const Line& line, const std::function<Vtx(double, double)>& surface, bool radial,
              std::vector<Run>& out);
    bool Track(const Line& line, std::vector<Run>& out);
    void Add(std::vector<Run>& made, int repeat, const double step[3], bool both);

    std::vector<Model>& models_;
    std::string& error_;
    Model* model_ = nullptr;
    Group* group_ = nullptr;
    bool full_ = false;
    std::string family_;
    // The side outline of the tracks: y of the rear and front ends, height of the top run, of the
    // rear end's low meeting point and of the front end's high one; texture repeats per run.
    double trackProfile_[6] = {0, 0, 0, 0, 0, 12};
    std::map<std::string, std::string> slotTextures_;
    std::vector<double> head_;
};

bool Reader::Numbers(const Line& line, size_t from, size_t count, std::vector<double>& out)
{
    out.clear();
    if (line.words.size() < from + count)
        return Fail(line, "expected " + std::to_string(count) + " numbers after '" + line.words[0] + "'");
    for (size_t i = from; i < from + count; ++i) {
        double value;
        if (!ToNumber(line.words[i], value))
            return Fail(line, "not a number: " + line.words[i]);
        out.push_back(value);
    }
    return true;
}

double Reader::Option(const Line& line, const std::string& key, double fallback)
{
    auto found = line.options.find(key);
    double value;
    return found != line.options.end() && ToNumber(found->second, value) ? value : fallback;
}

Line ParseLine(std::string text, int number)
{
    const size_t hash = text.find('#');
    if (hash != std::string::npos)
        text.resize(hash);
    Line line;
    line.number = number;
    const size_t colon = text.find(':');
    if (colon != std::string::npos) {
        line.runs = text.substr(colon + 1);
        text.resize(colon);
    }
    std::stringstream words(text);
    std::string word;
    while (words >> word) {
        const size_t equals = word.find('=');
        if (equals != std::string::npos && equals > 0 && !std::isdigit(static_cast<unsigned char>(word[0])) &&
            word[0] != '-')
            line.options[word.substr(0, equals)] = word.substr(equals + 1);
        else
            line.words.push_back(word);
    }
    return line;
}

bool Reader::Read(const std::string& path)
{
    std::ifstream in(path);
    if (!in) {
        error_ = "cannot read " + path;
        return false;
    }
    // "define NAME" ... "end" keeps lines that "use NAME" replays: parts that several models share.
    std::map<std::string, std::vector<std::pair<std::string, int>>> kept;
    std::string defining;
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        Line line = ParseLine(text, number);
        if (line.words.empty())
            continue;
        if (line.words[0] == "define" && line.words.size() == 2) {
            defining = line.words[1];
            kept[defining].clear();
            continue;
        }
        if (line.words[0] == "end" && !defining.empty()) {
            defining.clear();
            continue;
        }
        if (!defining.empty()) {
            kept[defining].emplace_back(text, number);
            continue;
        }
        if (line.words[0] == "use" && line.words.size() == 2) {
            auto found = kept.find(line.words[1]);
            if (found == kept.end())
                return Fail(line, "nothing defined as " + line.words[1]);
            for (auto& [keptText, keptNumber] : found->second) {
                Line replay = ParseLine(keptText, keptNumber);
                if (!Statement(replay))
                    return false;
            }
            continue;
        }
        if (!Statement(line))
            return false;
    }
    return true;
}

bool Reader::Statement(Line& line)
{
    const std::string& head = line.words[0];
    std::vector<double> n;
    if (head == "family") {
        if (line.words.size() != 2)
            return Fail(line, "family takes a name");
        family_ = line.words[1];
        return true;
    }
    if (head == "slot-texture") {
        // slot-texture SLOT|* FAMILY: the texture family of a slot's pictures, for the family's
        // models from here on.
        if (line.words.size() != 3)
            return Fail(line, "slot-texture takes a slot (or *) and a texture family");
        slotTextures_[line.words[1]] = line.words[2];
        return true;
    }
    if (head == "head") {
        // head CX CY CZ RX RY RZ: the head the family's headgear is worn on, for the models from here
        // on.
        if (!Numbers(line, 1, 6, n))
            return false;
        if (n[3] <= 0 || n[4] <= 0 || n[5] <= 0)
            return Fail(line, "a head needs half-axes above 0");
        head_ = n;
        return true;
    }
    if (head == "model") {
        if (line.words.size() < 2)
            return Fail(line, "model takes a name");
        models_.emplace_back();
        model_ = &models_.back();
        model_->family = family_;
        model_->name = line.words[1];
        model_->code = static_cast<int>(Option(line, "code", 0));
        model_->head = head_;
        group_ = nullptr;
        return true;
    }
    if (!model_)
        return Fail(line, "'" + head + "' before any model");
    if (head == "footprint" || head == "pivot" || head == "muzzle") {
        const size_t count = head == "footprint" ? 4 : 3;
        if (!Numbers(line, 1, count, n))
            return false;
        (head == "footprint" ? model_->footprint : head == "pivot" ? model_->pivot : model_->muzzle) = n;
        return true;
    }
    if (head == "hull-top") {
        // hull-top LOW HIGH: where this model's hull tops out, when not a tank's.
        if (!Numbers(line, 1, 2, n))
            return false;
        if (n[0] <= 0 || n[1] < n[0])
            return Fail(line, "a hull top needs 0 < LOW <= HIGH");
        model_->hullTopLow = n[0];
        model_->hullTopHigh = n[1];
        return true;
    }
    if (head == "hatch") {
        // hatch X Y Z RADIUS: a hatch ring (or an open top) where a crew position stands.
        if (!Numbers(line, 1, 4, n))
            return false;
        if (n[3] <= 0)
            return Fail(line, "a hatch needs a radius above 0");
        model_->hatches.insert(model_->hatches.end(), n.begin(), n.end());
        return true;
    }
    if (head == "fire-after") {
        if (!Numbers(line, 1, 1, n))
            return false;
        model_->fireAfter = static_cast<int>(n[0]);
        return true;
    }
    if (head == "expect") {
        model_->wantVertices = static_cast<int>(Option(line, "vertices", -1));
        model_->wantRuns = static_cast<int>(Option(line, "runs", -1));
        model_->wantFullRuns = static_cast<int>(Option(line, "full", -1));
        model_->wantSingles = static_cast<int>(Option(line, "singles", -1));
        model_->wantAllTriangles = static_cast<int>(Option(line, "all-triangles", -1));
        if (line.options.count("triangles")) {
            bool ok = true;
            std::vector<double> t = NumberList(line.options["triangles"], ok);
            if (!ok || t.size() != 2)
                return Fail(line, "triangles= takes always,full");
            model_->wantTriangles[0] = static_cast<int>(t[0]);
            model_->wantTriangles[1] = static_cast<int>(t[1]);
        }
        return true;
    }
    if (head == "barrel-written") {
        model_->barrelWritten = true;
        return true;
    }
    if (head == "worn-on-head" || head == "head-surface") {
        // worn-on-head [move X Y Z] [turn-x A] [turn-y A] [stretch X Y Z]...: the model is headgear,
        // placed on the declared head by these steps; head-surface likewise for the head itself.
        if (head_.empty())
            return Fail(line, "'" + head + "' before the family declares a head");
        model_->headRole = head == "worn-on-head" ? Model::HeadRole::Worn : Model::HeadRole::Surface;
        model_->headPlacement.clear();
        size_t i = 1;
        while (i < line.words.size()) {
            const std::string& step = line.words[i];
            PlaceStep placed;
            size_t count = 0;
            if (step == "move") {
                placed.kind = PlaceStep::Move;
                count = 3;
            } else if (step == "turn-x" || step == "turn-y") {
                placed.kind = step == "turn-x" ? PlaceStep::TurnX : PlaceStep::TurnY;
                count = 1;
            } else if (step == "stretch") {
                placed.kind = PlaceStep::Stretch;
                count = 3;
            } else {
                return Fail(line, "a placement step is move, turn-x, turn-y or stretch, not " + step);
            }
            if (!Numbers(line, i + 1, count, n))
                return false;
            placed.a = n[0];
            placed.b = count == 3 ? n[1] : 0;
            placed.c = count == 3 ? n[2] : 0;
            model_->headPlacement.push_back(placed);
            i += count + 1;
        }
        return true;
    }
    if (head == "hides-face") {
        // hides-face: headgear that may hide the face below the brow from a man in front.
        if (line.words.size() != 1)
            return Fail(line, "hides-face takes nothing");
        model_->hidesFace = true;
        return true;
    }
    if (head == "no-uvs") {
        model_->noUvs = true;
        return true;
    }
    if (head == "alt-uvs") {
        if (!Numbers(line, 1, 4, n))
            return false;
        model_->alt = true;
        model_->altDu = n[0];
        model_->altDv = n[1];
        model_->altSu = n[2];
        model_->altSv = n[3];
        return true;
    }
    if (head == "track-profile") {
        if (!Numbers(line, 1, 6, n))
            return false;
        for (int i = 0; i < 6; ++i)
            trackProfile_[i] = n[i];
        return true;
    }
    if (head == "sphere") {
        model_->sphereRadius = Option(line, "radius", 0);
        bool ok = true;
        for (double f : NumberList(line.options["fans"], ok))
            model_->sphereFans.push_back(static_cast<int>(f));
        if (!ok || model_->sphereRadius <= 0 || model_->sphereFans.empty())
            return Fail(line, "sphere takes radius= and fans=");
        return true;
    }
    if (head == "group") {
        if (line.words.size() != 3)
            return Fail(line, "group takes a phase and a slot");
        model_->groups.emplace_back();
        group_ = &model_->groups.back();
        group_->phase = line.words[1];
        group_->slot = std::atoi(line.words[2].c_str());
        group_->line = line.number;
        auto texture = slotTextures_.find(line.words[2]);
        if (texture == slotTextures_.end())
            texture = slotTextures_.find("*");
        if (texture != slotTextures_.end())
            group_->texture = texture->second;
        if (line.options.count("region"))
            group_->region = line.options["region"];
        const char* keys[2][3] = {{"runs", "triangles", "singles"},
                                  {"full-runs", "full-triangles", "full-singles"}};
        for (int b = 0; b < 2; ++b) {
            group_->wantRuns[b] = static_cast<int>(Option(line, keys[b][0], -1));
            group_->wantTriangles[b] = static_cast<int>(Option(line, keys[b][1], -1));
            group_->wantSingles[b] = static_cast<int>(Option(line, keys[b][2], -1));
        }
        full_ = false;
        return true;
    }
    if (!group_)
        return Fail(line, "'" + head + "' before any group");
    if (head == "full") {
        full_ = true;
        return true;
    }
    // Shapes, with optional repetition and mirroring across x = 0 in front.
    int repeat = 1;
    double step[3] = {0, 0, 0};
    bool both = false;
    while (!line.words.empty() && (line.words[0] == "both" || line.words[0] == "repeat")) {
        if (line.words[0] == "both") {
            both = true;
            line.words.erase(line.words.begin());
        } else {
            if (!Numbers(line, 1, 4, n))
                return false;
            repeat = static_cast<int>(n[0]);
            step[0] = n[1];
            step[1] = n[2];
            step[2] = n[3];
            line.words.erase(line.words.begin(), line.words.begin() + 5);
        }
    }
    if (line.words.empty())
        return Fail(line, "no shape");
    std::vector<Run> made;
    if (!Shape(line, made))
        return false;
    Add(made, repeat, step, both);
    return true;
}

void Reader::Add(std::vector<Run>& made, int repeat, const double step[3], bool both)
{
    std::vector<Run>& into = full_ ? group_->full : group_->always;
    for (int mirror = 0; mirror < (both ? 2 : 1); ++mirror) {
        for (int r = 0; r < repeat; ++r) {
            for (Run run : made) {
                const double dx = step[0] * r, dy = step[1] * r, dz = step[2] * r;
                auto move = [=](Vtx p) {
                    p.x += dx;
                    p.y += dy;
                    p.z += dz;
                    if (mirror)
                        p.x = -p.x;
                    return p;
                };
                if (run.patch) {
                    Patch inner = run.patch;
                    run.patch = [=](double a, double b) { return move(inner(a, b)); };
                }
                for (Vtx& v : run.vertices)
                    v = move(v);
                // Moved and mirrored with its solid: a mirror turns a face over.
                if (solid_)
                    FaceOutward(run, move(solidCentre_));
                if (mirror && run.trackSide >= 0)
                    run.trackSide = 1 - run.trackSide;
                run.fullDetailOnly = full_;
                into.push_back(run);
            }
        }
    }
}

// Tiles a surface with a stated run sequence ("fan 6 fan 2 strip 20 tri"), each run taking a
// share of the surface's first parameter in proportion to its triangles.
bool Reader::Tile(const Line& line, const std::function<Vtx(double, double)>& surface, bool radial,
                  std::vector<Run>& out)
{
    std::stringstream in(line.runs);
    std::vector<std::pair<RunKind, int>> sequence;
    std::string word;
    while (in >> word) {
        if (word == "tri") {
            sequence.emplace_back(RunKind::Triangle, 1);
            continue;
        }
        std::string count;
        if (!(in >> count))
            return Fail(line, "run '" + word + "' without a count");
        const int triangles = std::atoi(count.c_str());
        if (word == "fan" && triangles >= 1)
            sequence.emplace_back(RunKind::Fan, triangles);
        else if (word == "strip" && triangles >= 1)
            sequence.emplace_back(RunKind::Strip, triangles);
        else
            return Fail(line, "unknown run '" + word + " " + count + "'");
    }
    if (sequence.empty())
        return Fail(line, "a surface needs its runs after a colon");
    double total = 0;
    for (auto& [kind, count] : sequence)
        total += count;
    double at = 0;
    for (auto& [kind, count] : sequence) {
        const double s0 = at / total, s1 = (at + count) / total;
        at += count;
        Run run = PatchRun(
            kind, count, [=](double a, double b) { return surface(s0 + (s1 - s0) * a, b); }, false);
        run.radial = radial && kind == RunKind::Fan;
        out.push_back(run);
    }
    return true;
}

bool Reader::Track(const Line& line, std::vector<Run>& out)
{
    // track SIDE upper|lower TRIANGLES X0 X1
    if (line.words.size() != 6)
        return Fail(line, "track takes a side, upper or lower, a triangle count and two x");
    std::vector<double> n;
    if (!Numbers(line, 3, 3, n))
        return false;
    const bool upper = line.words[2] == "upper";
    const double y0 = trackProfile_[0], y1 = trackProfile_[1], top = trackProfile_[2];
    const double rearLow = trackProfile_[3], frontHigh = trackProfile_[4], repeats = trackProfile_[5];
    // The outline's corners: the upper run climbs from low on the rear end over the top to high on
    // the front end; the lower run goes down round the front, along the ground and up to the rear.
    const double lean = (top - rearLow) * 0.35, nose = frontHigh * 0.8;
    std::vector<std::pair<double, double>> path =
        upper ? std::vector<std::pair<double, double>>{{y0, rearLow},
                                                       {y0 + lean, top},
                                                       {y1 - lean, top},
                                                       {y1, frontHigh}}
              : std::vector<std::pair<double, double>>{
                    {y1, frontHigh}, {y1 - nose, 0}, {y0 + lean, 0}, {y0, rearLow}};
    std::vector<double> length{0};
    for (size_t i = 1; i < path.size(); ++i)
        length.push_back(length.back() +
                         std::hypot(path[i].first - path[i - 1].first, path[i].second - path[i - 1].second));
    const int triangles = static_cast<int>(n[0]);
    if (triangles % 2 && !line.options.count("fan"))
        return Fail(line, "a track run has an even triangle count");
    auto along = [=](double b) {
        const double want = length.back() * b;
        size_t k = 1;
        while (k + 1 < length.size() && length[k] < want)
            ++k;
        const double t = (want - length[k - 1]) / std::max(1e-12, length[k] - length[k - 1]);
        return std::make_pair(path[k - 1].first + (path[k].first - path[k - 1].first) * t,
                              path[k - 1].second + (path[k].second - path[k - 1].second) * t);
    };
    if (line.options.count("fan")) {
        // A track run drawn as one fan over the band: the same v along it, the hub at its start.
        const double x0 = n[1], x1 = n[2];
        Run run = PatchRun(
            RunKind::Fan, static_cast<int>(n[0]),
            [=](double a, double b) {
                const auto [y, z] = along(b);
                return Vtx{x0 + (x1 - x0) * a, y, z, a, repeats * (upper ? b : 1 - b)};
            },
            false);
        run.trackSide = line.words[1] == "+x" ? 1 : 0;
        run.trackUpper = upper ? 1 : 0;
        out.push_back(run);
        return true;
    }
    const int sections = triangles / 2 + 1;
    Run run;
    run.kind = RunKind::Strip;
    run.triangles = triangles;
    run.trackSide = line.words[1] == "+x" ? 1 : 0;
    run.trackUpper = upper ? 1 : 0;
    // Sections spaced evenly along the outline, the corners kept.
    for (int s = 0; s < sections; ++s) {
        const double want = length.back() * s / (sections - 1);
        size_t k = 1;
        while (k + 1 < length.size() && length[k] < want)
            ++k;
        const double t = (want - length[k - 1]) / std::max(1e-12, length[k] - length[k - 1]);
        const double y = path[k - 1].first + (path[k].first - path[k - 1].first) * t;
        const double z = path[k - 1].second + (path[k].second - path[k - 1].second) * t;
        // v grows toward +y along both runs: up along the upper run's path, down along the lower's.
        const double v = repeats * (upper ? want : length.back() - want) / length.back();
        run.vertices.push_back({n[1], y, z, 0, v});
        run.vertices.push_back({n[2], y, z, 1, v});
    }
    out.push_back(run);
    return true;
}

bool Reader::Shape(Line& line, std::vector<Run>& out)
{
    const std::string shape = line.words[0];
    solid_ = false;
    std::vector<double> n;
    const double u0 = 0.02, u1 = 0.98;
    double uv[4] = {u0, u0, u1, u1};
    if (line.options.count("uv")) {
        bool ok = true;
        std::vector<double> r = NumberList(line.options["uv"], ok);
        if (!ok || r.size() != 4)
            return Fail(line, "uv= takes u0,v0,u1,v1");
        for (int i = 0; i < 4; ++i)
            uv[i] = r[i];
    }
    auto textured = [uv](Vtx p, double s, double t) {
        p.u = uv[0] + (uv[2] - uv[0]) * s;
        p.v = uv[1] + (uv[3] - uv[1]) * t;
        return p;
    };
    if (shape == "track")
        return Track(line, out);
    if (shape == "box") {
        if (!Numbers(line, 1, 6, n))
            return false;
        const double x0 = n[0], x1 = n[1], y0 = n[2], y1 = n[3], z0 = n[4], z1 = n[5];
        solid_ = true;
        solidCentre_ = Point((x0 + x1) / 2, (y0 + y1) / 2, (z0 + z1) / 2);
        const std::string faces = line.options.count("faces") ? line.options["faces"] : "+x-x+y-y+z";
        auto face = [&](const char* name, Vtx a, Vtx b, Vtx c, Vtx d) {
            if (faces.find(name) != std::string::npos)
                out.push_back(PatchRun(RunKind::Fan, 2, Bilinear(a, b, c, d), true));
        };
        face("+x", Point(x1, y0, z0), Point(x1, y1, z0), Point(x1, y1, z1), Point(x1, y0, z1));
        face("-x", Point(x0, y1, z0), Point(x0, y0, z0), Point(x0, y0, z1), Point(x0, y1, z1));
        face("+y", Point(x1, y1, z0), Point(x0, y1, z0), Point(x0, y1, z1), Point(x1, y1, z1));
        face("-y", Point(x0, y0, z0), Point(x1, y0, z0), Point(x1, y0, z1), Point(x0, y0, z1));
        face("+z", Point(x0, y0, z1), Point(x1, y0, z1), Point(x1, y1, z1), Point(x0, y1, z1));
        face("-z", Point(x0, y1, z0), Point(x1, y1, z0), Point(x1, y0, z0), Point(x0, y0, z0));
        return true;
    }
    if (shape == "prism") {
        // prism AXIS A0 A1 p q p q ...: the outline across the axis, drawn out from A0 to A1.
        if (line.words.size() < 10 || (line.words.size() - 4) % 2)
            return Fail(line, "prism takes an axis, two ends and at least three outline points");
        const char axis = line.words[1][0];
        if (!Numbers(line, 2, line.words.size() - 2, n))
            return false;
        const double a0 = n[0], a1 = n[1], taper = Option(line, "taper", 1);
        const int caps = static_cast<int>(Option(line, "caps", 3));
        const bool sides = Option(line, "sides", 1) != 0;
        std::vector<std::pair<double, double>> outline;
        double cp = 0, cq = 0;
        for (size_t i = 2; i + 1 < n.size(); i += 2) {
            outline.emplace_back(n[i], n[i + 1]);
            cp += n[i];
            cq += n[i + 1];
        }
        cp /= outline.size();
        cq /= outline.size();
        solid_ = true;
        solidCentre_ = Axial(axis, (a0 + a1) / 2, cp, cq);
        const double shiftP = Option(line, "shift-p", 0), shiftQ = Option(line, "shift-q", 0);
        auto far = [&](std::pair<double, double> pq) {
            return Axial(axis, a1, cp + (pq.first - cp) * taper + shiftP,
                         cq + (pq.second - cq) * taper + shiftQ);
        };
        const size_t k = outline.size();
        if (sides) {
            for (size_t i = 0; i < k; ++i) {
                const auto& p = outline[i];
                const auto& q = outline[(i + 1) % k];
                out.push_back(PatchRun(RunKind::Fan, 2,
                                       Bilinear(Axial(axis, a0, p.first, p.second),
                                                Axial(axis, a0, q.first, q.second), far(q), far(p)),
                                       true));
            }
        }
        if (k - 2 > 9 && caps)
            return Fail(line, "a prism's cap fan would have more than 9 triangles");
        if (caps & 1) {
            std::vector<Vtx> c;
            for (auto& pq : outline)
                c.push_back(Axial(axis, a0, pq.first, pq.second));
            out.push_back(Polygon(c));
        }
        if (caps & 2) {
            std::vector<Vtx> c;
            for (auto& pq : outline)
                c.push_back(far(pq));
            out.push_back(Polygon(c));
        }
        return true;
    }
    if (shape == "cyl") {
        // cyl AXIS C1 C2 A0 A1 R0 R1 SIDES: a tube across the axis, caps as polygons.
        if (line.words.size() != 9)
            return Fail(line, "cyl takes an axis, a centre, two ends, two radii and a side count");
        const char axis = line.words[1][0];
        if (!Numbers(line, 2, 7, n))
            return false;
        const int k = static_cast<int>(n[6]);
        const int caps = static_cast<int>(Option(line, "caps", 3));
        const double turn = Option(line, "turn", 0) * kPi / 180, squash = Option(line, "squash", 1);
        if (k < 3 || (caps && k - 2 > 9))
            return Fail(line, "a cylinder has 3 to 11 sides");
        const double shiftP = Option(line, "shift-p", 0), shiftQ = Option(line, "shift-q", 0);
        solid_ = true;
        solidCentre_ = Axial(axis, (n[2] + n[3]) / 2, n[0] + shiftP / 2, n[1] + shiftQ / 2);
        auto at = [&](int i, double a, double r) {
            const double angle = turn + 2 * kPi * i / k;
            const double t = n[3] != n[2] ? (a - n[2]) / (n[3] - n[2]) : 0;
            return Axial(axis, a, n[0] + shiftP * t + r * std::cos(angle),
                         n[1] + shiftQ * t + r * squash * std::sin(angle));
        };
        if (!line.runs.empty()) {
            // The side tiled with the stated runs, once round, or over arc= degrees from turn= (an
            // open shell such as a box without its bottom: with four corners on the ellipse, a
            // strip of six over 270 degrees is three flat faces).
            const std::vector<double> c = n;
            const double sweep = Option(line, "arc", 360) * kPi / 180;
            // upright-uv=1 on a shell lying across the body: the picture stands as on an upright
            // tube, its first half on the front and its second half on the back, each read from +x
            // round, v running from the shell's lower edge to its top.
            const bool upright = Option(line, "upright-uv", 0) != 0;
            const double sinLow = std::min(std::sin(turn), std::sin(turn + sweep));
            // The top is the highest corner of the strip (one strip of N triangles has N / 2 + 1
            // corners along the turn).
            double sinHigh = 1;
            if (upright) {
                std::istringstream words(line.runs);
                std::string kind;
                int triangles = 0;
                if (words >> kind >> triangles && kind == "strip" && triangles >= 2) {
                    sinHigh = sinLow;
                    for (int k = 0; k <= triangles / 2; ++k)
                        sinHigh = std::max(sinHigh, std::sin(turn + sweep * k / (triangles / 2)));
                }
            }
            auto side = [=](double s, double t) {
                const double angle = turn + sweep * s, r = c[4] + (c[5] - c[4]) * t;
                Vtx p = Axial(axis, c[2] + (c[3] - c[2]) * t, c[0] + shiftP * t + r * std::cos(angle),
                              c[1] + shiftQ * t + r * squash * std::sin(angle));
                if (upright) {
                    const double across = s > 0.5 ? 0.5 + 0.5 * t : 0.5 * (1 - t);
                    const double up = (std::sin(angle) - sinLow) / std::max(1e-9, sinHigh - sinLow);
                    p.u = uv[0] + (uv[2] - uv[0]) * across;
                    p.v = uv[1] + (uv[3] - uv[1]) * up;
                    return p;
                }
                return textured(p, s, t);
            };
            return Tile(line, side, false, out);
        }
        if (Option(line, "sides", 1) != 0)
            for (int i = 0; i < k; ++i)
                out.push_back(PatchRun(RunKind::Fan, 2,
                                       Bilinear(at(i, n[2], n[4]), at(i + 1, n[2], n[4]),
                                                at(i + 1, n[3], n[5]), at(i, n[3], n[5])),
                                       true));
        for (int end = 0; end < 2; ++end) {
            if (!(caps & (1 << end)) || (end ? n[5] : n[4]) <= 0)
                continue;
            std::vector<Vtx> c;
            for (int i = 0; i < k; ++i)
                c.push_back(at(i, end ? n[3] : n[2], end ? n[5] : n[4]));
            out.push_back(Polygon(c));
        }
        return true;
    }
    if (shape == "cone" || shape == "disc") {
        // cone AXIS C1 C2 A0 A1 R [ANGLE0 ANGLE1]: a ring at A0 and the apex at A1 (a disc when
        // they are equal), tiled by fans from the apex.
        if (line.words.size() != 7 && line.words.size() != 9)
            return Fail(line, "cone takes an axis, a centre, two ends, a radius and optionally two angles");
        const char axis = line.words[1][0];
        if (!Numbers(line, 2, line.words.size() - 2, n))
            return false;
        const double g0 = (n.size() > 5 ? n[5] : 0) * kPi / 180, g1 = (n.size() > 5 ? n[6] : 360) * kPi / 180;
        const double squash = Option(line, "squash", 1);
        solid_ = true;
        solidCentre_ = Axial(axis, (n[2] + n[3]) / 2, n[0], n[1]);
        auto surface = [=](double s, double t) {
            const double angle = g0 + (g1 - g0) * s;
            const double r = n[4] * (1 - t);
            Vtx p = Axial(axis, n[2] + (n[3] - n[2]) * t, n[0] + r * std::cos(angle),
                          n[1] + r * squash * std::sin(angle));
            return textured(p, 0.5 + 0.48 * (1 - t) * std::cos(angle),
                            0.5 + 0.48 * (1 - t) * std::sin(angle));
        };
        if (line.runs.empty())
            line.runs = "fan " + std::to_string(static_cast<int>(Option(line, "n", 6)));
        return Tile(line, surface, true, out);
    }
    if (shape == "tube") {
        // tube CX CY Z0 Z1 RX0 RY0 RX1 RY1 ANGLE0 ANGLE1 [front=Z] (upright, elliptic, open); with
        // front=Z the lower edge stays at Z0 round the back half and rises to Z at the front (+y), as
        // a helmet's rim sits at the brow and comes down over the ears to the nape.
        if (!Numbers(line, 1, 10, n))
            return false;
        solid_ = true;
        solidCentre_ = Point(n[0], n[1], (n[2] + n[3]) / 2);
        const double front = Option(line, "front", n[2]);
        auto surface = [=](double s, double t) {
            const double angle = (n[8] + (n[9] - n[8]) * s) * kPi / 180;
            const double rx = n[4] + (n[6] - n[4]) * t, ry = n[5] + (n[7] - n[5]) * t;
            const double low = n[2] + (front - n[2]) * std::max(0.0, std::sin(angle));
            return textured(
                Point(n[0] + rx * std::cos(angle), n[1] + ry * std::sin(angle), low + (n[3] - low) * t), s,
                t);
        };
        return Tile(line, surface, false, out);
    }
    if (shape == "shell") {
        // shell CX CY CZ RX RY RZ ANGLE0 ANGLE1 POLAR0 POLAR1 (part of an ellipsoid)
        if (!Numbers(line, 1, 10, n))
            return false;
        solid_ = true;
        solidCentre_ = Point(n[0], n[1], n[2]);
        // planar=1 maps the texture straight onto x and y (a face seen from the front); round=1
        // wraps it round the head instead (a face facing -z): the picture's middle at the front,
        // its side columns at the ears and its top rows (the hair) over the back, so that the
        // sides show the picture's sides rather than one column drawn out into streaks; radial=1
        // gathers each fan's hub at the far polar end (a crown).
        const bool planar = Option(line, "planar", 0) != 0;
        const bool round = Option(line, "round", 0) != 0;
        auto surface = [=](double s, double t) {
            const double angle = (n[6] + (n[7] - n[6]) * s) * kPi / 180;
            const double polar = (n[8] + (n[9] - n[8]) * t) * kPi / 180;
            Vtx p = Point(n[0] + n[3] * std::sin(polar) * std::cos(angle),
                          n[1] + n[4] * std::sin(polar) * std::sin(angle), n[2] + n[5] * std::cos(polar));
            const double down = 0.5 - 0.5 * (p.y - n[1]) / n[4];
            if (round) {
                // Round from the front, a quarter turn to each ear; behind the ears the hair. The
                // picture is read from its bottom row up, so its band of hair lies at the top of v.
                // The back of the head takes that band across the picture's width again, from each
                // ear to the middle of the nape, its rows running down with the head, so the hair
                // keeps its grain there instead of one texel row, near the chin, drawn out over the
                // whole back.
                const double around = std::atan2((p.x - n[0]) / n[3], -(p.z - n[2]) / n[5]);
                const double side = std::clamp(around / (kPi / 2), -1.0, 1.0);
                const double back =
                    std::clamp((std::fabs(around) - kPi * 100 / 180) / (kPi * 40 / 180), 0.0, 1.0);
                const double w = back * back * (3 - 2 * back);
                const double behind =
                    std::copysign(std::max(0.0, kPi - std::fabs(around)) / (kPi / 2), around);
                const double hairU = 0.5 + 0.44 * std::clamp(behind, -1.0, 1.0);
                const double hairV = 1 - kHairBand * (0.15 + 0.7 * (1 - std::clamp(down, 0.0, 1.0)));
                const double u = 0.5 + 0.44 * side;
                return textured(p, u + (hairU - u) * w, down + (hairV - down) * w);
            }
            if (!planar)
                return textured(p, s, t);
            return textured(p, 0.5 + 0.5 * (p.x - n[0]) / n[3], down);
        };
        return Tile(line, surface, Option(line, "radial", 0) != 0, out);
    }
    if (shape == "sheet" || shape == "quad") {
        if (!Numbers(line, 1, 12, n))
            return false;
        const Vtx c0 = Point(n[0], n[1], n[2]), c1 = Point(n[3], n[4], n[5]), c2 = Point(n[6], n[7], n[8]),
                  c3 = Point(n[9], n[10], n[11]);
        if (shape == "quad") {
            out.push_back(
                PatchRun(RunKind::Fan, 2, Bilinear(c0, c1, c2, c3, uv[0], uv[1], uv[2], uv[3]), true));
            return true;
        }
        return Tile(line, Bilinear(c0, c1, c2, c3, uv[0], uv[1], uv[2], uv[3]), false, out);
    }
    if (shape == "tri") {
        if (!Numbers(line, 1, 9, n))
            return false;
        out.push_back(Polygon({Point(n[0], n[1], n[2]), Point(n[3], n[4], n[5]), Point(n[6], n[7], n[8])}));
        return true;
    }
    if (shape == "fan") {
        // fan x y z ...: an outline given point by point, the first point the hub.
        if (line.words.size() < 13 || (line.words.size() - 1) % 3)
            return Fail(line, "fan takes at least four points");
        if (!Numbers(line, 1, line.words.size() - 1, n))
            return false;
        std::vector<Vtx> c;
        for (size_t i = 0; i < n.size(); i += 3)
            c.push_back(Point(n[i], n[i + 1], n[i + 2]));
        out.push_back(Polygon(c));
        return true;
    }
    return Fail(line, "unknown shape '" + shape + "'");
}

} // namespace

bool ReadRecipe(const std::string& path, std::vector<Model>& models, std::string& error)
{
    Reader reader(models, error);
    if (!reader.Read(path)) {
        error = path + ": " + error;
        return false;
    }
    return true;
}

} // namespace modelgen
