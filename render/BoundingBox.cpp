#include "render/BoundingBox.h"

BoundingBox::~BoundingBox() = default;
