#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// One translucent record of the frame's deferred pool, while the pool is sorted and drawn.
class DeferredPrimitive : public RootObject {
  public:
    ~DeferredPrimitive() override;

    float depthKey = 0.0f; // the sum of the screen z of the record's first three vertices
    const uint8_t* record = nullptr;
    uint8_t alpha = 0xFF; // textured records: the alpha they were made with
};

// Larger depth key first: far to near.
int CompareDeferredDepth(RootObject* a, RootObject* b, void* context);
