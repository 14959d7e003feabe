#pragma once
// The closed sphere: a triangulated globe whose triangles are partitioned into fans of the stated
// sizes, in their order, and a few single triangles, found by a small search.
#include <string>

#include "Mesh.h"

namespace modelgen {

// Fills the model's one group with the fans and the single triangles; false when no partition of
// any globe tried fits the sizes.
bool BuildSphere(Model& model, std::string& error);

} // namespace modelgen
