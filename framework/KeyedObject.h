#pragma once
#include <cstdint>

#include "framework/RootObject.h"

// An item of the Application's keyed object list, found by its key. A picture whose number is
// the key of such an item is held back from loading.
class KeyedObject : public RootObject {
  public:
    explicit KeyedObject(uint32_t k) : key(k) {}

    uint32_t key = 0;
};
