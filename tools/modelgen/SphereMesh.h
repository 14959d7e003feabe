#pragma once
// The closed sphere: a triangulated globe whose triangles are partitioned into fans of the stated
// sizes, in their order, and a few single triangles, found by a small search.
#include <string>

#include "Mesh.h"

namespace modelgen {

// The most triangles a sphere may have, its fans and single triangles together, and the most one
// fan may have: the globes tried and the search over them grow with the count, and a recipe asking
// for a million triangles kept the generator busy for half an hour.
constexpr int kMaxSphereTriangles = 2048;
constexpr int kMaxSphereFan = 64;

// Fills the model's one group with the fans and the single triangles; false when no partition of
// any globe tried fits the sizes.
bool BuildSphere(Model& model, std::string& error);

} // namespace modelgen
