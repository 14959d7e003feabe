#include "Balance.h"

namespace modelgen {

namespace {

constexpr int kLargestFan = 9;

struct Pick {
    std::vector<Run>* block = nullptr;
    size_t index = 0;
};

// The refinable fan that best meets the test, earlier runs winning ties.
template <typename Better> Pick Choose(const std::vector<std::vector<Run>*>& blocks, Better better)
{
    Pick pick;
    const Run* best = nullptr;
    for (std::vector<Run>* block : blocks)
        for (size_t i = 0; i < block->size(); ++i) {
            const Run& run = (*block)[i];
            if (!run.refinable || run.kind != RunKind::Fan || run.radial)
                continue;
            if (!best || better(run, *best)) {
                best = &run;
                pick = {block, i};
            }
        }
    return pick;
}

void Split(Pick pick)
{
    Run first = (*pick.block)[pick.index];
    Run second = first;
    const Patch whole = first.patch;
    if (first.SplitsAlongA()) {
        first.patch = [whole](double a, double b) { return whole(a * 0.5, b); };
        second.patch = [whole](double a, double b) { return whole(0.5 + a * 0.5, b); };
    } else {
        first.patch = [whole](double a, double b) { return whole(a, b * 0.5); };
        second.patch = [whole](double a, double b) { return whole(a, 0.5 + b * 0.5); };
    }
    first.triangles = std::max(2, first.triangles / 2);
    second.triangles = std::max(2, (*pick.block)[pick.index].triangles - first.triangles);
    (*pick.block)[pick.index] = first;
    pick.block->insert(pick.block->begin() + static_cast<long>(pick.index) + 1, second);
}

} // namespace

Counts Count(const std::vector<std::vector<Run>*>& blocks)
{
    Counts c;
    for (const std::vector<Run>* block : blocks)
        for (const Run& run : *block) {
            ++c.runs;
            c.triangles += run.triangles;
            c.singles += run.kind == RunKind::Triangle;
            c.vertices += run.triangles + 2;
        }
    return c;
}

bool Balance(const std::vector<std::vector<Run>*>& blocks, int wantRuns, int wantTriangles, int wantSingles,
             std::string& error)
{
    Counts c = Count(blocks);
    if (wantSingles >= 0 && c.singles != wantSingles) {
        error =
            "has " + std::to_string(c.singles) + " single triangles, wants " + std::to_string(wantSingles);
        return false;
    }
    if (wantRuns >= 0 && c.runs > wantRuns) {
        error = "has " + std::to_string(c.runs) + " runs already, wants " + std::to_string(wantRuns);
        return false;
    }
    while (wantRuns >= 0 && Count(blocks).runs < wantRuns) {
        Pick pick = Choose(blocks, [](const Run& a, const Run& b) {
            return a.triangles > b.triangles ||
                   (a.triangles == b.triangles && a.Size() > b.Size() * 1.0000001);
        });
        if (!pick.block) {
            error = "has no flat patch to halve for more runs";
            return false;
        }
        Split(pick);
    }
    if (wantTriangles < 0)
        return true;
    for (c = Count(blocks); c.triangles < wantTriangles; c = Count(blocks)) {
        Pick pick = Choose(blocks, [](const Run& a, const Run& b) {
            if (a.triangles >= kLargestFan)
                return false;
            if (b.triangles >= kLargestFan)
                return true;
            return a.triangles < b.triangles ||
                   (a.triangles == b.triangles && a.Size() > b.Size() * 1.0000001);
        });
        if (!pick.block || (*pick.block)[pick.index].triangles >= kLargestFan) {
            error = "cannot reach " + std::to_string(wantTriangles) + " triangles (has " +
                    std::to_string(c.triangles) + ")";
            return false;
        }
        ++(*pick.block)[pick.index].triangles;
    }
    for (c = Count(blocks); c.triangles > wantTriangles; c = Count(blocks)) {
        Pick pick = Choose(blocks, [](const Run& a, const Run& b) {
            return a.triangles > b.triangles ||
                   (a.triangles == b.triangles && a.Size() * 1.0000001 < b.Size());
        });
        if (!pick.block || (*pick.block)[pick.index].triangles <= 2) {
            error = "has " + std::to_string(c.triangles) + " triangles, more than the " +
                    std::to_string(wantTriangles) + " wanted";
            return false;
        }
        --(*pick.block)[pick.index].triangles;
    }
    return true;
}

} // namespace modelgen
