#pragma once
// Brings a set of runs to the counts a model must have: flat patches are halved to make more runs
// and tessellated finer or coarser (fans of 2 to 9 triangles) to reach the triangle count.
#include <string>
#include <vector>

#include "Mesh.h"

namespace modelgen {

struct Counts {
    int runs = 0, triangles = 0, singles = 0, vertices = 0;
};

Counts Count(const std::vector<std::vector<Run>*>& blocks);

// False with a message when the runs cannot reach the counts (more runs or single triangles than
// wanted, or too few patches to refine). A negative want leaves that count as it is.
bool Balance(const std::vector<std::vector<Run>*>& blocks, int wantRuns, int wantTriangles, int wantSingles,
             std::string& error);

} // namespace modelgen
