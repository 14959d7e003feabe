#pragma once
// Reads a model recipe: models made of a few procedural shapes (boxes, prisms, cylinders, cones,
// bands over tubes and shells) in texture-slot groups, with the counts each must come to.
#include <string>
#include <vector>

#include "Mesh.h"

namespace modelgen {

// False with a message naming the line when the recipe cannot be read.
bool ReadRecipe(const std::string& path, std::vector<Model>& models, std::string& error);

} // namespace modelgen
