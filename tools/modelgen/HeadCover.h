#pragma once
// Headgear must sit on the head: seen from above, every point of the head's crown lies under the
// headgear's surface, so that no part of the scalp pokes through a helmet or cap; and seen from
// in front, the face below the brow is not behind it, so that a helmet does not hide the face.
#include <string>

#include "Mesh.h"

namespace modelgen {

// For a model worn on the head: false, with the first uncovered point of the crown named, when
// any crown point is not under the model's placed surface or the face is hidden behind it. For the head's own
// surface: false when a placed vertex lies outside the declared head. True for every other model.
bool CheckHeadCover(const Model& m, std::string& error);

} // namespace modelgen
