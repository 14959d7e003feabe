#include "Emit.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace modelgen {

namespace {

std::string Float(double value)
{
    char text[32];
    const float f = static_cast<float>(value);
    std::snprintf(text, sizeof text, "%.9g", f == 0.0f ? 0.0f : f);
    std::string out = text;
    if (out.find_first_of(".e") == std::string::npos)
        out += ".0";
    return out + "f";
}

const char* PhaseName(const std::string& phase)
{
    if (phase == "untextured")
        return "Untextured";
    if (phase == "hull")
        return "Hull";
    if (phase == "turret")
        return "Turret";
    if (phase == "gun")
        return "Gun";
    if (phase == "barrel")
        return "Barrel";
    if (phase == "fixed")
        return "Fixed";
    if (phase == "elevating")
        return "Elevating";
    return "Piece";
}

// Writes only when the text differs, so that an unchanged family does not rebuild the library.
bool WriteIfChanged(const std::string& path, const std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    if (in) {
        std::stringstream old;
        old << in.rdbuf();
        if (old.str() == text)
            return true;
    }
    std::ofstream out(path, std::ios::binary);
    out << text;
    return static_cast<bool>(out);
}

void Numbers(std::ostream& out, const std::vector<double>& values, int perLine)
{
    for (size_t i = 0; i < values.size(); ++i) {
        out << (i % perLine == 0 ? "    " : " ") << Float(values[i]) << ",";
        if (i % perLine == static_cast<size_t>(perLine - 1) || i + 1 == values.size())
            out << "\n";
    }
}

void Triple(std::ostream& out, const std::vector<double>& values, size_t count)
{
    out << "{";
    for (size_t i = 0; i < count; ++i)
        out << (i ? ", " : "") << Float(i < values.size() ? values[i] : 0.0);
    out << "}";
}

} // namespace

bool WriteFamily(const std::string& folder, const std::string& family, const std::vector<Model>& models,
                 std::string& error)
{
    std::ostringstream h, c;
    h << "#pragma once\n// Made by tools/modelgen from data/models; not to be edited.\n"
      << "#include \"models/geometry/MeshTypes.h\"\n\nnamespace geometry {\n\n";
    c << "// Made by tools/modelgen from data/models; not to be edited.\n"
      << "#include \"models/geometry/" << family << ".h\"\n\nnamespace geometry {\n\nnamespace {\n\n";
    std::ostringstream objects;
    for (const Model& m : models) {
        std::vector<double> positions, uvs, alt;
        std::ostringstream runs;
        int first = 0;
        for (const Group& g : m.groups)
            for (int block = 0; block < 2; ++block)
                for (const Run& run : block ? g.full : g.always) {
                    const std::vector<Vtx> laid = run.Lay();
                    if (static_cast<int>(laid.size()) != run.triangles + 2) {
                        error = m.name + ": a run laid the wrong number of vertices";
                        return false;
                    }
                    const double* box = g.uvBox;
                    auto u = [box](double value) { return box[0] + (box[2] - box[0]) * value; };
                    auto v = [box](double value) { return box[1] + (box[3] - box[1]) * value; };
                    for (const Vtx& p : laid) {
                        positions.insert(positions.end(), {p.x, p.y, p.z});
                        uvs.insert(uvs.end(), {u(p.u), v(p.v)});
                        alt.insert(alt.end(), {u(m.altSu * p.u + m.altDu), v(m.altSv * p.v + m.altDv)});
                    }
                    const char* kind = run.kind == RunKind::Fan     ? "Fan"
                                       : run.kind == RunKind::Strip ? "Strip"
                                                                    : "Triangle";
                    runs << "    {RunKind::" << kind << ", " << run.triangles << ", " << first << ", "
                         << g.slot << ", Phase::" << PhaseName(g.phase) << ", " << (block ? "true" : "false")
                         << ", " << run.trackSide << ", " << run.trackUpper << "},\n";
                    first += static_cast<int>(laid.size());
                }
        if (first > 65535) {
            error = m.name + ": more vertices than a run can address";
            return false;
        }
        c << "const float k" << m.name << "Positions[] = {\n";
        Numbers(c, positions, 9);
        c << "};\n\n";
        if (!m.noUvs) {
            c << "const float k" << m.name << "Uvs[] = {\n";
            Numbers(c, uvs, 8);
            c << "};\n\n";
        }
        if (m.alt) {
            c << "const float k" << m.name << "AltUvs[] = {\n";
            Numbers(c, alt, 8);
            c << "};\n\n";
        }
        c << "const MeshRun k" << m.name << "Runs[] = {\n" << runs.str() << "};\n\n";
        if (!m.hatches.empty()) {
            c << "const float k" << m.name << "Hatches[] = {\n";
            Numbers(c, m.hatches, 8);
            c << "};\n\n";
        }
        h << "extern MeshModel g" << m.name << ";\n";
        objects << "MeshModel g" << m.name << " = {\"" << m.name << "\", " << m.code << ", k" << m.name
                << "Positions, " << (m.noUvs ? "nullptr" : "k" + m.name + "Uvs") << ", "
                << (m.alt ? "k" + m.name + "AltUvs" : "nullptr") << ", " << first << ", k" << m.name
                << "Runs, "
                << "static_cast<int32_t>(sizeof k" << m.name << "Runs / sizeof k" << m.name << "Runs[0]), ";
        Triple(objects, m.footprint, 4);
        objects << ", ";
        Triple(objects, m.pivot, 3);
        objects << ", ";
        Triple(objects, m.muzzle, 3);
        objects << ", " << m.fireAfter << ", " << (m.hatches.empty() ? "nullptr" : "k" + m.name + "Hatches")
                << ", " << m.hatches.size() / 4 << "};\n";
    }
    h << "\n// Every model of the family, in recipe order.\nextern MeshModel* const g" << family << "All[];\n"
      << "extern const int g" << family << "AllCount;\n\n}  // namespace geometry\n";
    c << "}  // namespace\n\n" << objects.str() << "\nMeshModel* const g" << family << "All[] = {\n";
    for (const Model& m : models)
        c << "    &g" << m.name << ",\n";
    c << "};\nconst int g" << family << "AllCount = " << models.size() << ";\n\n}  // namespace geometry\n";
    if (!WriteIfChanged(folder + "/" + family + ".h", h.str()) ||
        !WriteIfChanged(folder + "/" + family + ".cpp", c.str())) {
        error = "cannot write " + folder + "/" + family;
        return false;
    }
    return true;
}

} // namespace modelgen
