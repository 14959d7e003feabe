#pragma once
// One recipe's family of models, read, balanced and checked, ready to be written.
#include <string>
#include <vector>

#include "Mesh.h"
#include "TextureLayout.h"

namespace modelgen {

// Reads the recipe, brings each model to the counts it states, checks it and finds its texture
// regions in the layouts. False with a message naming the recipe (and, where it can, the line)
// when any of it fails.
bool BuildFamily(const std::string& recipe, const TextureLayouts& layouts, std::vector<Model>& models,
                 std::string& error);

} // namespace modelgen
