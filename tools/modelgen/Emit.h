#pragma once
// Writes a family of models as C++ tables: a header that declares them and a source that holds
// them, both deterministic text.
#include <string>
#include <vector>

#include "Mesh.h"

namespace modelgen {

// Lays each model's runs into vertices and writes <folder>/<family>.h and .cpp.
bool WriteFamily(const std::string& folder, const std::string& family, const std::vector<Model>& models,
                 std::string& error);

} // namespace modelgen
